// The real updater executable, unmodified, started as a user starts it, against the stand-in
// driver's emulated pedal, and seen from outside as Windows and a screen reader see its main
// window: its answer to the end of the session while the pedal is written and after, the
// question it asks when closed while the pedal is written and what each answer does, its
// answer to UI Automation, and how soon it answers at all while a device's driver never
// returns.
#include "midi/SysExProtocol.h"
#include "midi/Timing.h"
#include "model/FirmwareClass.h"
#include "view/CloseQuestion.h"
#include "view/Updater.h"
#include "winmm/AutomationElement.h"
#include "winmm/DialogWindow.h"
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

int blocksReceived(const DriverReport& report)
{
    return report.pedals.empty() ? 0 : (int)report.pedals.front().blocks().size();
}

// Waits until the pedal has received more data blocks than count.
bool waitForBlocksBeyond(const UpdaterRun& run, int count)
{
    return run.waitForReport([count](const DriverReport& report)
                             { return blocksReceived(report) > count; },
                             updateTimeoutMs);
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

TEST(UnmodifiedUpdater, ClosedWhileThePedalIsWrittenAsksAndDoesWhatEachAnswerSays)
{
    using view::CloseQuestion;
    UpdaterRun run("close-question", "{\"devicesBefore\": [" + gsSynth + "], \"pedals\": [{}]}");
    ASSERT_TRUE(run.start({}));
    const UpdaterWindow window(run.getProcessId());
    const winmmtest::DialogWindow question(run.getProcessId(), CloseQuestion::title);

    ASSERT_TRUE(run.waitForReport(wasProbed, searchTimeoutMs))
        << "the pedal was never probed: " << run.describe();
    const auto mainWindow = window.find(windowTimeoutMs);
    ASSERT_NE(mainWindow, nullptr) << run.describe();
    ASSERT_TRUE(pressUpdate(run, window)) << "no update started: " << run.describe();
    ASSERT_TRUE(waitForBlocksBeyond(run, 0)) << run.describe();

    // Closed while the pedal is written, the window asks first: the system's dialog over it,
    // with the message, both answers and "Keep updating" as the default.
    EXPECT_EQ(question.find(0), nullptr);
    ASSERT_TRUE(window.close());
    ASSERT_NE(question.find(windowTimeoutMs), nullptr) << run.describe();
    EXPECT_EQ(question.owner(), mainWindow);
    EXPECT_FALSE(window.isEnabled());
    EXPECT_TRUE(question.labels().contains(CloseQuestion::text))
        << question.labels().joinIntoString("|");
    EXPECT_EQ(question.buttons(),
              juce::StringArray(CloseQuestion::keepUpdating, CloseQuestion::closeAnyway));
    EXPECT_EQ(question.defaultButton(answerTimeoutMs), CloseQuestion::keepUpdating);
    // The update goes on while the question is open.
    ASSERT_TRUE(waitForBlocksBeyond(run, blocksReceived(run.report()) + 1)) << run.describe();

    // "Keep updating": the question goes, the window takes input again, and the pedal is
    // still written, by an updater that runs on and asks again at the next close. (After
    // "Close anyway" the worker sends on until the updater's end stops it, so the blocks
    // alone would not tell the answers apart: the second question does.)
    ASSERT_TRUE(question.press(CloseQuestion::keepUpdating)) << run.describe();
    ASSERT_TRUE(question.waitUntilGone(answerTimeoutMs)) << run.describe();
    EXPECT_TRUE(window.isEnabled());
    ASSERT_TRUE(waitForBlocksBeyond(run, blocksReceived(run.report()) + 1)) << run.describe();
    ASSERT_FALSE(run.waitForExit(0).has_value()) << run.describe();

    // Asked again, "Close anyway": the updater ends, the pedal without its whole image, never
    // told to finish and never restarted; a run ended after the writing began and before the
    // new build number was confirmed ends with -1.
    ASSERT_TRUE(window.close());
    ASSERT_NE(question.find(windowTimeoutMs), nullptr)
        << "the second close did not ask: " << run.describe();
    ASSERT_TRUE(question.press(CloseQuestion::closeAnyway)) << run.describe();
    const auto exitCode = run.waitForExit(closeTimeoutMs);
    ASSERT_TRUE(exitCode.has_value()) << "the updater did not end: " << run.describe();
    EXPECT_EQ(*exitCode, -1);
    // The driver writes its report at each close of a port: with none open, the report was
    // written after the updater's last send, and holds all that the pedal received.
    const auto report = run.report();
    EXPECT_EQ(report.openHandles, 0);
    ASSERT_EQ(report.pedals.size(), 1u) << run.describe();
    const auto& pedal = report.pedals.front();
    EXPECT_LT(pedal.flash.size(), winmmtest::imageBlockDigests().size());
    EXPECT_FALSE(hasReceived(report, midi::sysex::finish));
    EXPECT_EQ(pedal.restarts, 0);
    EXPECT_NE(pedal.installedNumber, FirmwareClass().getSvnNumber());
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
