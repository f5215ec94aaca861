#pragma once

#include <juce_core/juce_core.h>

namespace app
{

/** Where the application asks Windows to hold off the end of the session (a restart for
    updates, a log-off) with a reason it shows the user; app::EndSessionBlock is the
    system's, and a test's recorder sees what was asked and when. Message thread. */
class EndSessionBlockInterface
{
public:
    virtual ~EndSessionBlockInterface() = default;

    /** Gives the reason; false when the system did not take it (always false where there
        is nothing to ask). */
    virtual bool hold(const juce::String& reason) = 0;
    /** Withdraws the reason given by hold; nothing when none was taken. */
    virtual void release() = 0;
};

} // namespace app
