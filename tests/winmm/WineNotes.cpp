#include "winmm/WineNotes.h"

#include "app/DesktopSignals.h"

#include <gtest/gtest.h>

namespace winmmtest
{

WineNotes::WineNotes(const juce::String& log, unsigned long processId)
{
    // "0120:0124:fixme:...": the process id, then the thread's, in at least four hex digits.
    const auto prefix = juce::String::toHexString((int)processId).paddedLeft('0', 4) + ":";
    juce::StringArray lines;
    lines.addLines(log);
    for (const auto& line : lines)
        if (line.startsWithIgnoreCase(prefix) && line.contains(":fixme:"))
            notes.add(line);
}

bool WineNotes::isOf(const juce::String& line, const juce::String& function,
                     const juce::String& text)
{
    // "0024:fixme:powermgnt:PowerCreateRequest (...)": the function follows the channel.
    return line.fromFirstOccurrenceOf(":fixme:", false, false)
               .fromFirstOccurrenceOf(":", false, false)
               .startsWith(function + " ") &&
           line.contains(text);
}

juce::StringArray WineNotes::of(const juce::String& function) const
{
    juce::StringArray result;
    for (const auto& note : notes)
        if (isOf(note, function, {}))
            result.add(note);
    return result;
}

int WineNotes::count(const juce::String& function, const juce::String& text) const
{
    int n = 0;
    for (const auto& note : notes)
        n += isOf(note, function, text) ? 1 : 0;
    return n;
}

int WineNotes::firstIndex(const juce::String& function, const juce::String& text) const
{
    for (int i = 0; i < notes.size(); ++i)
        if (isOf(notes[i], function, text))
            return i;
    return -1;
}

int WineNotes::lastIndex(const juce::String& function, const juce::String& text) const
{
    for (int i = notes.size(); --i >= 0;)
        if (isOf(notes[i], function, text))
            return i;
    return -1;
}

void expectDesktopCallsOfAConfirmedUpdate(const WineNotes& notes)
{
    ASSERT_FALSE(notes.all().isEmpty()) << "Wine noted nothing of the updater's";
    SCOPED_TRACE(notes.all().joinIntoString("\n").toStdString());

    // DWMWA_USE_IMMERSIVE_DARK_MODE, 20, as Wine prints it.
    const auto darkTitleBar = notes.firstIndex("DwmSetWindowAttribute", ", 14, ");
    EXPECT_GE(darkTitleBar, 0) << "the title bar was never asked to be dark";

    const juce::String reason = juce::String("L\"") + app::DesktopSignals::reason + "\"";
    EXPECT_EQ(notes.count("ShutdownBlockReasonCreate"), 1);
    EXPECT_EQ(notes.count("ShutdownBlockReasonCreate", reason), 1) << "not with the reason";
    EXPECT_LE(notes.count("ShutdownBlockReasonDestroy"), 1);
    EXPECT_EQ(notes.count("PowerCreateRequest"), 1);
    // A request Wine refused is neither set nor cleared; one it took is both, once.
    EXPECT_LE(notes.count("PowerSetRequest"), 1);
    EXPECT_EQ(notes.count("PowerSetRequest"), notes.count("PowerClearRequest"));

    // Wine notes the taskbar's stubs at their first call only: the normal state, then the
    // bar at 0 of its thousand steps, as writing begins, after the holds.
    const auto* state = "taskbar_list_SetProgressState";
    const auto* value = "taskbar_list_SetProgressValue";
    ASSERT_EQ(notes.count(state), 1);
    ASSERT_EQ(notes.count(value), 1);
    EXPECT_EQ(notes.count(state, "flags 2 "), 1) << "not the normal state first";
    EXPECT_EQ(notes.count(value, "ullCompleted 0, ullTotal 3e8 "), 1);

    const auto held = notes.firstIndex("ShutdownBlockReasonCreate");
    const auto awake = notes.firstIndex("PowerCreateRequest");
    const auto normal = notes.firstIndex(state);
    EXPECT_LT(darkTitleBar, held) << "the title bar is made dark at start-up";
    EXPECT_LT(held, awake);
    EXPECT_LT(awake, normal);
    EXPECT_LT(normal, notes.firstIndex(value));
}

} // namespace winmmtest
