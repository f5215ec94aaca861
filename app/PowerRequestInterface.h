#pragma once

#include <juce_core/juce_core.h>

namespace app
{

/** Where the application asks the system not to sleep while the pedal is being written, with
    a reason an administrator can read (`powercfg /requests` on Windows); app::PowerRequest
    is the system's, and a test's recorder sees what was asked and when. Message thread. */
class PowerRequestInterface
{
public:
    virtual ~PowerRequestInterface() = default;

    /** Asks the system to stay awake (the display may still go dark); false when it refused
        or there is nothing to ask. */
    virtual bool keepAwake(const juce::String& reason) = 0;
    /** Withdraws what keepAwake asked for; nothing when it was refused. */
    virtual void allowSleep() = 0;
};

} // namespace app
