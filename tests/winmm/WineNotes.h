#pragma once

#include <juce_core/juce_core.h>

namespace winmmtest
{

/** What Wine noted of the calls a program made into the parts of Windows it has only as stubs
    (its "fixme:" lines), read from Wine's log (UpdaterRun::wineLog): the only witness of such
    a call from outside the program. Wine 8.0 notes a stub each time it is called, with its
    arguments, except the taskbar's, which it notes at their first call only; with "+pid"
    each line begins with the process id, which tells the program's
    notes from those of the test that started it.

    The channels are the ones that note the desktop calls of the updater: the power request
    (powermgnt), the end-of-session reason (graphics: user32's), the taskbar button
    (explorerframe), the window's flash (win) and the title bar's attribute (dwmapi). */
class WineNotes
{
public:
    /** For WINEDEBUG: the output the tests keep (Windows debug output) and these notes. */
    static constexpr const char* channels =
        "-all,+pid,warn+debugstr,fixme+powermgnt,fixme+graphics,fixme+explorerframe,fixme+win,"
        "fixme+dwmapi";

    /** The notes of the process with this (Windows) id in Wine's log. */
    WineNotes(const juce::String& log, unsigned long processId);

    /** The notes of this function, in order (each a whole line). */
    juce::StringArray of(const juce::String& function) const;
    /** The notes of this function that contain text. */
    int count(const juce::String& function, const juce::String& text = {}) const;
    /** Where the first note of this function that contains text is among all the notes;
        -1 when there is none. */
    int firstIndex(const juce::String& function, const juce::String& text = {}) const;
    /** Where the last one is; -1 when there is none. */
    int lastIndex(const juce::String& function, const juce::String& text = {}) const;

    /** Every note, in order. */
    const juce::StringArray& all() const noexcept { return notes; }

private:
    static bool isOf(const juce::String& line, const juce::String& function,
                     const juce::String& text);

    juce::StringArray notes;
};

/** Checks what Wine noted of a run that wrote the pedal and confirmed its new build: the dark
    title bar asked for at start-up; then, once, the end of the session held off with the
    program's reason, word for word, and the power request, each released as often as Wine
    took it; then the taskbar button in the normal state with its bar at 0. (What the button
    shows later is not noted by Wine: the tests of app::DesktopSignals show it.) */
void expectDesktopCallsOfAConfirmedUpdate(const WineNotes& notes);

} // namespace winmmtest
