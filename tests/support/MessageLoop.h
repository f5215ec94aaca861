#pragma once

#include <functional>

namespace testsupport
{

/** Runs the JUCE message loop until condition holds or timeoutMs passes; returns whether
    the condition held. Tests of posted messages wait with this, never with a fixed sleep. */
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

/** Delivers everything already queued (and whatever that posts) until the queue has been
    quiet for quietMs. */
void pumpPending(int quietMs = 20);

} // namespace testsupport
