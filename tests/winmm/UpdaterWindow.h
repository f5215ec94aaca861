#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace winmmtest
{

/** The main window of a running updater, as another program on the same desktop sees it
    and reaches it: through the window manager's messages and real input, never through
    hooks inside the updater.

    The framework builds the native window twice at start-up: first without the native
    title bar, never shown, then again with it; the first one is destroyed. A message or a
    click sent to it is lost. This window is the one with the native title bar, which lives
    for the rest of the run; it is looked up again at every use, so a handle that has gone
    is never used. A dialog it owns (DialogWindow) is never taken for it. */
class UpdaterWindow
{
public:
    explicit UpdaterWindow(unsigned long processIdToUse)
        : processId(processIdToUse)
    {
    }

    /** The window's handle (an HWND), waiting up to timeoutMs for it to appear; null when it
        did not, or the process has no such window. */
    void* find(int timeoutMs) const;

    /** Windows' end-session query (WM_QUERYENDSESSION, as for a restart), sent as Windows
        sends it, waiting up to timeoutMs for the answer: whether the program lets the
        session end; nothing when the window was not found or did not answer in time. */
    std::optional<bool> queryEndSession(int timeoutMs) const;

    /** A click with the left mouse button at a point of the window's client area, as the
        user makes it: the pointer is moved there and the button pressed and released through
        the system's input queue. The framework's buttons look at where the pointer really
        is, so messages posted to the window alone do not press them. */
    bool click(juce::Point<int> clientPoint) const;

    /** The size of the window's client area: where the framework lays out its content. */
    std::optional<juce::Rectangle<int>> clientArea() const;

    /** The text of the window's native title bar. */
    juce::String title() const;

    /** Whether the window takes input: a dialog it owns disables it while it is shown. */
    bool isEnabled() const;

    /** Asks the window to close, as its close button does. */
    bool close() const;

    /** How long the program's message thread took to answer a message sent to one of its
        windows (WM_NULL, as Windows itself asks whether a program still responds): the time
        in milliseconds, timeoutMs when no answer came within it, or nothing when the program
        had no window to ask (before start-up made one, or one went away while it was asked).
        Any of its windows will do: the framework's windows all belong to that one thread,
        and its hidden message window is there from start-up, before the main window. */
    std::optional<int> answerTimeMs(int timeoutMs) const;

private:
    unsigned long processId;
};

} // namespace winmmtest
