#pragma once

#include <juce_core/juce_core.h>

namespace winmmtest
{

/** A dialog box that a running updater shows over its main window, such as the system's task
    dialog that asks before the window closes, as another program on the same desktop sees it
    and answers it: a top-level window of the process with this title, its controls read and
    pressed through their own windows and messages, never through hooks inside the updater.

    Wine 8.0's task dialog (comctl32's TaskDialogIndirect) is a dialog box of the system's
    dialog class, owned by the window it was given (which it disables while it is shown), with
    a child window of class "Button" for each button, holding the button's text, and a "Static"
    one for the message; its default button is the dialog's default (DM_GETDEFID). Its buttons
    take BM_CLICK as a click: the button tells the dialog it was clicked, and the dialog ends
    with that button's id. The window is looked up again at every use: a second question with
    the same title is another window. */
class DialogWindow
{
public:
    DialogWindow(unsigned long processIdToUse, const juce::String& titleToFind)
        : processId(processIdToUse)
        , title(titleToFind)
    {
    }

    /** The dialog's handle (an HWND), waiting up to timeoutMs for it to be shown; null when it
        was not. */
    void* find(int timeoutMs) const;

    /** Waits up to timeoutMs until the process shows no such dialog; whether it went. */
    bool waitUntilGone(int timeoutMs) const;

    /** The window that owns the dialog (an HWND); null when there is no dialog, or it has no
        owner. */
    void* owner() const;

    /** The texts of its shown buttons, in the order they stand (row by row, left to right). */
    juce::StringArray buttons() const;

    /** The text of its default button (the one Return presses), waiting up to timeoutMs for
        the dialog to tell it; empty when there is none or no answer came in time. */
    juce::String defaultButton(int timeoutMs) const;

    /** The texts of its shown labels (its message among them), in the order they stand. */
    juce::StringArray labels() const;

    /** Presses the shown button with this text as a click does: BM_CLICK, posted to the
        button, so that the dialog's own loop takes it from the queue as it takes a click;
        false when there is no such button. The dialog goes once it has taken it
        (waitUntilGone).

        Not sent: under Wine 8.0 a dialog ended while its thread handles a message sent from
        another thread drops the next posted message its loop takes. For the framework that
        message is the one that wakes its queue (it posts one only while its queue is
        empty), and the updater's own messages were never handled again. */
    bool press(const juce::String& buttonText) const;

private:
    unsigned long processId;
    juce::String title;
};

} // namespace winmmtest
