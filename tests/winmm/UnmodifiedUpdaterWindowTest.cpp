// The real updater executable, unmodified, started as a user starts it, against the stand-in
// driver's emulated pedal, and seen from outside as Windows and a screen reader see its main
// window: its answer to the end of the session while the pedal is written and after, its
// answer to UI Automation, and how soon it answers at all while a device's driver never
// returns.
#include "midi/SysExProtocol.h"
#include "midi/Timing.h"
#include "model/FirmwareClass.h"
#include "view/Updater.h"
#include "winmm/AutomationElement.h"
#include "winmm/UpdaterRun.h"
#include "winmm/UpdaterWindow.h"
#include "winmm/WineNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

namespace
{

using winmmtest::closeTimeoutMs;
using winmmtest::DriverReport;
using winmmtest::gsSynth;
using winmmtest::searchTimeoutMs;
using winmmtest::UpdaterRun;
using winmmtest::UpdaterWindow;
using winmmtest::updateTimeoutMs;

constexpr int windowTimeoutMs = 30000;
constexpr int answerTimeoutMs = 30000;

bool hasReceived(const DriverReport& report, int command)
{
    if (report.pedals.empty())
        return false;
    const auto commands = report.pedals.front().commands();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

bool wasProbed(const DriverReport& report)
{
    return hasReceived(report, midi::sysex::probe);
}

// The driver's report once it names the pedal. The driver replaces its file whole, and under
// Wine the old one is gone for a moment before the new one is in place: a read then finds
// nothing.
DriverReport reportWithThePedal(const UpdaterRun& run)
{
    DriverReport found;
    run.waitForReport(
        [&found](const DriverReport& report)
        {
            found = report;
            return report.pedals.size() == 1;
        },
        searchTimeoutMs);
    return found;
}

// Where the update button sits in the window: the panel's own layout at the size of the
// window's client area, which the panel fills.
std::optional<juce::Point<int>> updateButtonCentre(const UpdaterWindow& window)
{
    const auto area = window.clientArea();
    if (!area)
        return std::nullopt;
    view::Updater panel(nullptr);
    panel.setSize(area->getWidth(), area->getHeight());
    const auto* button = panel.findChildWithID("updateButton");
    if (button == nullptr)
        return std::nullopt;
    return area->getPosition() + button->getBounds().getCentre();
}

// Presses "update" as the user does until the pedal is told to erase. A press before the
// search has found the pedal meets a disabled button and does nothing. A press after the one
// that started the update meets a disabled button too: the first firmware package disables
// it, and the messages that carry the start of the update are taken from the queue before
// any further input is. Each press is given a probe pause to show its effect.
bool pressUpdate(const UpdaterRun& run, const UpdaterWindow& window)
{
    const auto centre = updateButtonCentre(window);
    if (!centre)
        return false;
    const auto erasing = [](const DriverReport& report)
    { return hasReceived(report, midi::sysex::startUpdate); };
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)searchTimeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (!window.click(*centre))
            return false;
        if (run.waitForReport(erasing, midi::Timing().probePauseMs))
            return true;
    }
    return false;
}

} // namespace

TEST(UnmodifiedUpdater,
     InteractiveUpdateHoldsOffTheEndOfTheSessionWithItsReasonFromTheEraseToTheVerdict)
{
    UpdaterRun run("end-session", "{\"devicesBefore\": [" + gsSynth + "], \"pedals\": [{}]}");
    run.setWineDebug(winmmtest::WineNotes::channels);
    ASSERT_TRUE(run.start({}));
    const UpdaterWindow window(run.getProcessId());

    ASSERT_TRUE(run.waitForReport(wasProbed, searchTimeoutMs))
        << "the pedal was never probed: " << run.describe();
    ASSERT_NE(window.find(windowTimeoutMs), nullptr) << run.describe();
    ASSERT_TRUE(pressUpdate(run, window)) << "no update started: " << run.describe();

    // While the pedal erases its old firmware, and while the new one is sent: no. A yes ends
    // the run at once.
    ASSERT_EQ(window.queryEndSession(answerTimeoutMs), std::optional<bool>(false))
        << run.describe();
    ASSERT_TRUE(run.waitForReport([](const DriverReport& report)
                                  { return hasReceived(report, midi::sysex::dataBlock); },
                                  updateTimeoutMs))
        << run.describe();
    EXPECT_EQ(window.queryEndSession(answerTimeoutMs), std::optional<bool>(false));
    // Both answers came before the verdict: the pedal had not restarted yet.
    const auto duringTransfer = reportWithThePedal(run);
    ASSERT_EQ(duringTransfer.pedals.size(), 1u) << run.describe();
    EXPECT_EQ(duringTransfer.pedals.front().restarts, 0);

    // The pedal's state is taken once it is back with the new firmware, while the updater
    // runs: the driver writes its report from a thread of the updater's, so a report read
    // after the updater ended may be one it was cut off writing.
    const auto imageNumber = FirmwareClass().getSvnNumber();
    DriverReport backWithTheImage;
    ASSERT_TRUE(run.waitForReport(
        [imageNumber, &backWithTheImage](const DriverReport& report)
        {
            backWithTheImage = report;
            return report.pedals.size() == 1 && report.pedals.front().restarts == 1 &&
                   report.pedals.front().installedNumber == imageNumber;
        },
        updateTimeoutMs))
        << run.describe();
    const auto pedal = backWithTheImage.pedals.front();
    winmmtest::expectWholeImageWrittenInOrder(pedal);
    const auto commands = pedal.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), midi::sysex::startUpdate), 1);

    // Asked again and again, it says yes once the verdict is shown, and that yes ends the run.
    // A run ended before the new build number was confirmed ends with -1, so the zero shows
    // that no yes came before the verdict.
    std::optional<bool> answer;
    int refusals = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)updateTimeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        answer = window.queryEndSession(answerTimeoutMs);
        if (!answer || *answer)
            break;
        ++refusals;
        juce::Thread::sleep(midi::Timing().probePauseMs);
    }
    ASSERT_EQ(answer, std::optional<bool>(true))
        << "refused " << refusals << " times: " << run.describe();
    const auto exitCode = run.waitForExit(closeTimeoutMs);
    ASSERT_TRUE(exitCode.has_value()) << "the updater did not end: " << run.describe();
    EXPECT_EQ(*exitCode, 0);
    // The reason Windows shows for the refusals, given once as the erase began.
    winmmtest::expectDesktopCallsOfAConfirmedUpdate(
        winmmtest::WineNotes(UpdaterRun::wineLog(), run.getProcessId()));
}

TEST(UnmodifiedUpdater, WindowAnswersUiAutomationOnceTheRunIsPastStartUp)
{
    UpdaterRun run("automation",
                   "{\"devicesBefore\": [" + gsSynth + R"(], "pedals": [{"bootMode": false}]})");
    ASSERT_TRUE(run.start({}));
    const UpdaterWindow window(run.getProcessId());

    // The pedal is looked for from the framework's loop, once start-up is over.
    ASSERT_TRUE(run.waitForReport(wasProbed, searchTimeoutMs))
        << "the pedal was never probed: " << run.describe();
    const auto handle = window.find(windowTimeoutMs);
    ASSERT_NE(handle, nullptr) << run.describe();

    // Wine gives a window no name of its own (its default window provider is unfinished):
    // the name is the framework's answer to WM_GETOBJECT, the window's title.
    const auto element = winmmtest::AutomationElement::ofWindow(handle);
    ASSERT_TRUE(element.has_value()) << run.describe();
    EXPECT_FALSE(window.title().isEmpty());
    EXPECT_EQ(element->name, window.title());
    EXPECT_EQ(element->controlType, winmmtest::AutomationElement::windowControlType);
    EXPECT_TRUE(element->enabled);

    ASSERT_TRUE(run.closeWindow());
    const auto exitCode = run.waitForExit(closeTimeoutMs);
    ASSERT_TRUE(exitCode.has_value()) << "the updater did not close: " << run.describe();
    EXPECT_EQ(*exitCode, 0);
}

namespace
{

// How long Windows lets a window go without answering before it calls the program "Not
// Responding" and offers to end it.
constexpr int notRespondingMs = 5000;

/** Asks the updater's message thread, over and over from a thread of the test's own, how
    soon it answers, as Windows does to tell a program that still responds. */
class AnswerWatch
{
public:
    explicit AnswerWatch(unsigned long processId)
        : window(processId)
        , asker([this] { askUntilStopped(); })
    {
    }

    ~AnswerWatch()
    {
        stopped = true;
        asker.join();
    }

    int answers() const { return answered; }
    int longestAnswerMs() const { return longest; }

private:
    void askUntilStopped()
    {
        while (!stopped)
        {
            if (const auto answerMs = window.answerTimeMs(notRespondingMs))
            {
                longest = std::max(longest.load(), *answerMs);
                ++answered;
            }
            juce::Thread::sleep(20);
        }
    }

    const UpdaterWindow window;
    std::atomic<bool> stopped{false};
    std::atomic<int> answered{0}, longest{0};
    std::thread asker;
};

} // namespace

TEST(UnmodifiedUpdater, UnattendedUpdatePastADeviceWhoseSendNeverReturnsKeepsTheWindowAnswering)
{
    // The synth, listed before the pedal, never returns from its first long send: the first
    // search's probe.
    UpdaterRun run("stuck-synth", "{\"devicesBefore\": [" + gsSynth +
                                      R"(], "pedals": [{}], "blockedCalls": [)" + R"({"port": ")" +
                                      winmmtest::gsSynthName +
                                      R"(", "call": "midiOutLongMsg", "from": 1, "ms": -1}]})");
    ASSERT_TRUE(run.start("--autoupdate"));
    std::optional<int> exitCode;
    int answers = 0, longestAnswerMs = 0;
    {
        const AnswerWatch watch(run.getProcessId());
        exitCode = run.waitForExit(updateTimeoutMs);
        answers = watch.answers();
        longestAnswerMs = watch.longestAnswerMs();
    }
    ASSERT_TRUE(exitCode.has_value()) << "the updater did not end: " << run.describe();
    EXPECT_EQ(*exitCode, 0);

    const auto report = run.report();
    // Called once, and never again by the searches after the restart.
    EXPECT_EQ(report.blockedCalls, 1);
    EXPECT_TRUE(report.devices.at(winmmtest::gsSynthName).empty());
    ASSERT_EQ(report.pedals.size(), 1u);
    winmmtest::expectWholeImageWrittenInOrder(report.pedals.front());
    EXPECT_EQ(report.pedals.front().installedNumber, FirmwareClass().getSvnNumber());

    // Asked every few tens of milliseconds from the start to the end of a run of about 45 s,
    // the window answered throughout and never went as long without an answer as Windows
    // waits before it calls a program hung. A search holds the message thread for about one
    // probe pause (300 ms), and the stuck call adds its bound to the first search
    // only; a window shown before its title bar was set held start-up for ten seconds here.
    EXPECT_GT(answers, 100);
    EXPECT_LT(longestAnswerMs, notRespondingMs);
    ::testing::Test::RecordProperty("longestAnswerMs", longestAnswerMs);
    std::cout << "longest answer: " << longestAnswerMs << " ms, of " << answers << "\n";
}
