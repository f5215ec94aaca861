#pragma once

#include "app/PowerRequestInterface.h"

namespace app
{

/** Keeps Windows from sleeping: a power request of the system-required kind with the reason
    (PowerCreateRequest, PowerSetRequest), withdrawn and closed by allowSleep. Where the
    system refuses the request, the older per-thread execution state (ES_SYSTEM_REQUIRED)
    stands in for it, without a reason; that state belongs to the thread that set it, so
    keepAwake and allowSleep are called on one thread, the message thread. Nothing happens
    on other systems: a refusal never changes the update, it only leaves the computer's
    sleep timer as it was. */
class PowerRequest : public PowerRequestInterface
{
public:
    PowerRequest() = default;
    ~PowerRequest() override;

    bool keepAwake(const juce::String& reason) override;
    void allowSleep() override;

private:
    bool requestSystemRequired(const juce::String& reason);
    bool setExecutionState();

    /** The power request (a HANDLE), while one is set. */
    void* request = nullptr;
    bool executionStateSet = false;
    /** The reason's text, kept for as long as the request lives. */
    juce::String reasonText;

    JUCE_DECLARE_NON_COPYABLE(PowerRequest)
};

} // namespace app
