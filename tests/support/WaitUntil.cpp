#include "support/WaitUntil.h"

#include <chrono>
#include <thread>

namespace testsupport
{

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        // Short naps rather than a spin: on a loaded machine the threads waited for need the
        // cores.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace testsupport
