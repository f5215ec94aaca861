#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace view
{

/** The question the main window asks before it closes while the pedal's flash may be
    half-written: the pedal will not work until it is updated again. "Keep updating" is the
    default (Return, and Escape on the framework's own box); "Close anyway" closes.

    On Windows it is the system's own dialog (a task dialog owned by the window, which it
    disables meanwhile); elsewhere the framework's alert window. Either way it is shown
    asynchronously: the update goes on while the question is open. Message thread. */
class CloseQuestion
{
public:
    static constexpr const char* title = "Close the updater?";
    static constexpr const char* text =
        "The pedal is being updated. If you close the updater now, the pedal will not work "
        "until it is updated again.";
    static constexpr const char* keepUpdating = "Keep updating";
    static constexpr const char* closeAnyway = "Close anyway";

    /** True for "Close anyway". */
    using Answer = std::function<void(bool closeAnyway)>;

    /** Shows the question over the window; answer is called once, on the message thread,
        when the user has answered, unless the window is gone by then. */
    static void ask(juce::Component& window, Answer answer);
};

} // namespace view
