#pragma once

#include <functional>

namespace testsupport
{

/** Waits on the calling thread, which may be any thread, until condition holds or timeoutMs
    passes; returns whether the condition held. For state that other threads change; a test
    of posted messages waits with pumpUntil instead. A wait that times out lets the test fail
    with its own message instead of hanging until the test runner's time-out. */
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

} // namespace testsupport
