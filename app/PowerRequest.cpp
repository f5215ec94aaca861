/*
 * Asks Windows for wakefulness in one of two ways and remembers which one took, in request or
 * executionStateSet. At most one is set at a time, and allowSleep undoes whichever it finds, so a
 * second call or the destructor after it does nothing.
 */
#include "app/PowerRequest.h"

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace app
{

PowerRequest::~PowerRequest()
{
    allowSleep();
}

bool PowerRequest::keepAwake(const juce::String& reason)
{
    if (request != nullptr || executionStateSet)
        return true;
    // The fallback runs only when the power request fails.
    return requestSystemRequired(reason) || setExecutionState();
}

bool PowerRequest::requestSystemRequired(const juce::String& reason)
{
#if JUCE_WINDOWS
    // The context points into this member's text, so it must not be a temporary.
    reasonText = reason;
    REASON_CONTEXT context{};
    context.Version = POWER_REQUEST_CONTEXT_VERSION;
    context.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    context.Reason.SimpleReasonString = const_cast<LPWSTR>(reasonText.toWideCharPointer());
    const auto handle = PowerCreateRequest(&context);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return false;
    if (!PowerSetRequest(handle, PowerRequestSystemRequired))
    {
        CloseHandle(handle);
        return false;
    }
    // Stored only once set, so allowSleep never clears a request that was not.
    request = handle;
    return true;
#else
    juce::ignoreUnused(reason);
    return false;
#endif
}

bool PowerRequest::setExecutionState()
{
#if JUCE_WINDOWS
    // Zero is the call's only failure.
    executionStateSet = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
#endif
    return executionStateSet;
}

void PowerRequest::allowSleep()
{
#if JUCE_WINDOWS
    if (request != nullptr)
    {
        PowerClearRequest(static_cast<HANDLE>(request), PowerRequestSystemRequired);
        CloseHandle(static_cast<HANDLE>(request));
    }
    // ES_CONTINUOUS alone drops the system-required flag set earlier.
    if (executionStateSet)
        SetThreadExecutionState(ES_CONTINUOUS);
#endif
    request = nullptr;
    executionStateSet = false;
}

} // namespace app
