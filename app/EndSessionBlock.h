#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace app
{

/** While the pedal is being written, Windows is told why this program holds off the end of
    the session (a restart for updates, a log-off): the reason it shows beside the program in
    its "apps are preventing shutdown" screen. The refusal itself is the application's answer
    to the end-session query (Application::systemRequestedQuit); this only gives it words.
    Nothing happens on other systems. Message thread, as Windows asks: the window's own. */
class EndSessionBlock
{
public:
    static constexpr const char* reason =
        "The Pivlen pedal is being updated. It will not work until the update has finished.";

    EndSessionBlock() = default;
    ~EndSessionBlock();

    /** Gives the reason on behalf of this window, once; false when Windows did not take it
        (always false elsewhere). */
    bool hold(juce::Component& window);
    /** Withdraws the reason given by hold; nothing when none was given. */
    void release();

    bool isHeld() const noexcept { return heldFor != nullptr; }

private:
    void* heldFor = nullptr;

    JUCE_DECLARE_NON_COPYABLE(EndSessionBlock)
};

} // namespace app
