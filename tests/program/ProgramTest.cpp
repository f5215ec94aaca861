// Whole-program tests: the real updater and the emulated edition run as child processes on a
// private X server and are watched from outside, through their windows, their standard
// output and their exit status.
#include "ChildProgram.h"
#include "VirtualDisplay.h"
#include "XSession.h"

#include "controller/StatusText.h"
#include "lookandfeel/zt_LookAndFeel.h"
#include "message/DeviceNotFound.h"
#include "model/FirmwareClass.h"
#include "view/Updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace programtest;

namespace
{

namespace statusText = controller::statusText;
using Clock = std::chrono::steady_clock;

/** The panel's status line, as the emulated edition prints it. */
std::string status(const char* text)
{
    return std::string("Status: ") + text;
}

const std::string realUpdater = PIVLEN_UPDATER_PATH;
const std::string emulatedUpdater = PIVLEN_EMULATED_UPDATER_PATH;
const std::string startupProbe = PIVLEN_STARTUP_PROBE_PATH;

// The emulated edition runs at a tenth of the documented timing: a whole update then takes
// about five seconds instead of fifty.
const std::string testTimeScale = "0.1";

const std::string mainWindowTitle = "Firmware Updater";
const juce::Colour windowBackground{zt_LookAndFeel::Palette::darkBackground};

constexpr int failedExitStatus = 255; // -1 as the shell sees it
constexpr int shutdownPauseMs = 200;
constexpr int startTimeoutMs = 60000;
constexpr int updateTimeoutMs = 120000;
constexpr int secondInstanceTimeoutMs = 20000;
// Only a hung process takes this long; every wait ends as soon as its condition holds.
constexpr int windowPollMs = 20;
constexpr int nudgeIntervalMs = 50;

const std::vector<std::string> childFailurePatterns{"JUCE Assertion failure",
                                                    "Leaked objects detected"};

std::string describe(const std::optional<Ending>& ending)
{
    if (!ending)
        return "still running";
    if (!ending->exited)
        return "killed by signal " + std::to_string(ending->signal);
    return "exit status " + std::to_string(ending->status);
}

testing::AssertionResult endedWith(const std::optional<Ending>& ending, int status)
{
    if (ending && ending->exited && ending->status == status)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << describe(ending) << ", expected exit status " << status;
}

/** Where a control of the panel sits in the main window, whose content the panel fills. */
juce::Rectangle<int> panelControlBounds(const juce::String& id)
{
    view::Updater panel(nullptr);
    panel.setSize(650, 270);
    return panel.findChildWithID(id)->getBounds();
}

/** The device line as the panel draws it after being told no device was found. */
juce::Image expectedNotFoundLine()
{
    view::Updater panel(nullptr);
    panel.setSize(650, 270);
    panel.onMessage(message::DeviceNotFound());

    juce::Image image(juce::Image::RGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(windowBackground);
        panel.paintEntireComponent(g, true);
    }
    return image.getClippedImage(panel.findChildWithID("deviceLabel")->getBounds());
}

/** The lines that report the update button's state, in order. */
std::vector<std::string> buttonStates(const std::vector<std::string>& lines)
{
    std::vector<std::string> states;
    for (const auto& line : lines)
        if (line.rfind("Update button: ", 0) == 0)
            states.push_back(line);
    return states;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB())
                return false;
    return true;
}

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each edition takes a machine-wide single-instance lock, so tests that start the same
        // edition cannot run side by side, even from different test processes.
        ASSERT_TRUE(runAlone.enter(startTimeoutMs * 4)) << "another program test holds the lock";
        display = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display->getName().empty()) << "Xvfb did not start";
        screen = std::make_unique<XSession>(display->getName());
        ASSERT_TRUE(screen->isOpen());
    }

    void TearDown() override
    {
        for (auto& child : children)
            for (const auto& pattern : childFailurePatterns)
                EXPECT_EQ(child->getAllOutput().find(pattern), std::string::npos)
                    << child->getName() << ":\n"
                    << child->getAllOutput();
        children.clear();
        screen.reset();
        display.reset();
        runAlone.exit();
    }

    ChildProgram& start(const std::string& program, const std::vector<std::string>& arguments = {},
                        ChildProgram::Environment variables = {})
    {
        std::vector<std::string> commandLine{program};
        commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
        variables["DISPLAY"] = display->getName();
        if (program == emulatedUpdater && variables.count("PIVLEN_EMULATED_TIME_SCALE") == 0)
            variables["PIVLEN_EMULATED_TIME_SCALE"] = testTimeScale;
        children.push_back(std::make_unique<ChildProgram>(commandLine, variables,
                                                          std::vector<std::string>{"PIVLEN_"}));
        return *children.back();
    }

    /** The child's window with the given title once it is shown with its native title bar,
        or nothing if the child ends or times out first. The framework first shows the window
        with a title bar it draws itself and then replaces it with the finished one. */
    std::optional<XSession::WindowId> waitForWindow(ChildProgram& child,
                                                    const std::string& title = mainWindowTitle)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
        while (Clock::now() < deadline && child.isRunning())
        {
            for (auto window : screen->shownWindowsOf(child.getPid()))
                if (screen->titleOf(window) == title && screen->asksForTitleBar(window))
                    return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(windowPollMs));
        }
        return std::nullopt;
    }

    /** Whether the area of the window comes to show expected within the start timeout. */
    bool waitForPixels(XSession::WindowId window, juce::Rectangle<int> area,
                       const juce::Image& expected)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
        while (Clock::now() < deadline)
        {
            const auto pixels = screen->capture(window);
            if (!pixels)
                return false;
            if (samePixels(pixels->getClippedImage(area), expected))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(windowPollMs));
        }
        return false;
    }

    /** Runs the child to its end (within timeoutMs) and returns whether it showed a window
        since the last forgetShownWindows. The X server keeps the notice of a window shown,
        so a window that lived only briefly on a slow machine is not missed. */
    bool showedAWindowBeforeItEnded(ChildProgram& child, int timeoutMs)
    {
        child.waitForExit(timeoutMs);
        return screen->hasShownAWindow(child.getPid());
    }

    /** Asks the window to close, as a window manager's close button does, and returns how
        the child ended. */
    std::optional<Ending> closeAndWaitForExit(ChildProgram& child, XSession::WindowId window)
    {
        screen->requestClose(window);
        nudgeUntil(child, window, [&] { return child.waitForExit(0).has_value(); });
        return child.waitForExit(0);
    }

    /** Nudges the child's window (see XSession::nudge) until done() holds, the child ends or
        the start timeout has passed, and returns whether done() held. On this bare server
        only the nudges make the framework read events that Xlib pulled into its queue
        during another call; a window manager's traffic would. */
    bool nudgeUntil(ChildProgram& child, XSession::WindowId window,
                    const std::function<bool()>& done)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
        while (Clock::now() < deadline && child.isRunning())
        {
            if (done())
                return true;
            screen->nudge(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(nudgeIntervalMs));
        }
        return done();
    }

    /** Clicks the point of the child's window and returns whether the child then printed
        a line it had not printed before, the sign that it took the click. The window is
        nudged meanwhile: on this bare server a click that Xlib pulled into its queue during
        another call would otherwise wait there for good. */
    bool clickAt(ChildProgram& child, XSession::WindowId window, juce::Point<int> point)
    {
        const auto linesBefore = child.getOutputLines().size();
        auto& xdotool =
            start("xdotool", {"mousemove", "--window", std::to_string(window),
                              std::to_string(point.x), std::to_string(point.y), "click", "1"});
        if (!endedWith(xdotool.waitForExit(startTimeoutMs), 0))
        {
            ADD_FAILURE() << xdotool.getAllOutput();
            return false;
        }
        return nudgeUntil(child, window,
                          [&] { return child.getOutputLines().size() > linesBefore; });
    }

    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<XSession> screen;
    std::vector<std::unique_ptr<ChildProgram>> children;

private:
    juce::InterProcessLock runAlone{"pivlen-program-tests"};
};

TEST_F(ProgramTest, EmulatedAutomaticUpdateEndsByItselfConfirmed)
{
    auto& updater = start(emulatedUpdater, {"--autoupdate"});

    ASSERT_TRUE(endedWith(updater.waitForExit(updateTimeoutMs), 0)) << updater.getAllOutput();
    const auto lines = updater.getOutputLines();
    const std::vector<std::string> milestones{"Device: Pivlen boot",
                                              status(statusText::erasing),
                                              status(statusText::writing),
                                              "Progress: 100%",
                                              status(statusText::succeeded),
                                              "Emulated pedal: build " +
                                                  std::to_string(FirmwareClass().getSvnNumber()) +
                                                  ", normal mode, 1 restart(s)"};
    auto next = lines.begin();
    for (const auto& milestone : milestones)
    {
        next = std::find(next, lines.end(), milestone);
        ASSERT_NE(next, lines.end()) << "missing or out of order: " << milestone << "\n"
                                     << updater.getAllOutput();
    }
}

TEST_F(ProgramTest, EmulatedAutomaticRunEndsByItselfWithFailure)
{
    const std::string failed = status(statusText::failed);
    const std::string nothingWritten = "Emulated pedal: 0 message(s) received besides probes";
    const struct
    {
        std::string pedal;
        std::string lastWords;
        std::string pedalReport;
    } cases[] = {
        {"absent", "Device: Not found", ""},
        // Nobody is there to close the window: the run ends as soon as the panel shows why.
        {"normal", status(statusText::notInBootMode), nothingWritten},
        {"no-return", failed, ""},
        {"old-number", failed, ""},
        {"vanishing", failed, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("pedal " + c.pedal);
        auto& updater =
            start(emulatedUpdater, {"--autoupdate"}, {{"PIVLEN_EMULATED_PEDAL", c.pedal}});
        EXPECT_TRUE(endedWith(updater.waitForExit(updateTimeoutMs), failedExitStatus))
            << updater.getAllOutput();
        EXPECT_TRUE(updater.waitForLine(c.lastWords, 0)) << updater.getAllOutput();
        if (!c.pedalReport.empty())
        {
            EXPECT_TRUE(updater.waitForLine(c.pedalReport, 0)) << updater.getAllOutput();
        }
    }
}

TEST_F(ProgramTest, RealUpdaterInAutomaticModeWithoutPedalOpensItsWindowAndFails)
{
    auto& updater = start(realUpdater, {"--autoupdate"});

    EXPECT_TRUE(showedAWindowBeforeItEnded(updater, startTimeoutMs));
    EXPECT_TRUE(endedWith(updater.waitForExit(0), failedExitStatus)) << updater.getAllOutput();
}

TEST_F(ProgramTest, SecondInstanceEndsAtOnceWithoutAWindow)
{
    for (const auto& program : {realUpdater, emulatedUpdater})
    {
        SCOPED_TRACE(program);
        auto& first = start(program);
        const auto firstWindow = waitForWindow(first);
        ASSERT_TRUE(firstWindow) << first.getAllOutput();

        screen->forgetShownWindows();
        auto& second = start(program);
        EXPECT_FALSE(showedAWindowBeforeItEnded(second, secondInstanceTimeoutMs));
        EXPECT_TRUE(endedWith(second.waitForExit(0), failedExitStatus)) << second.getAllOutput();

        EXPECT_TRUE(first.isRunning());
        EXPECT_TRUE(endedWith(closeAndWaitForExit(first, *firstWindow), 0)) << first.getAllOutput();
    }
}

TEST_F(ProgramTest, TheTwoEditionsRunSideBySide)
{
    // One after the other: both windows open centred, and the second covers the first.
    auto& real = start(realUpdater);
    const auto realWindow = waitForWindow(real);
    ASSERT_TRUE(realWindow) << real.getAllOutput();
    auto& emulated = start(emulatedUpdater);
    const auto emulatedWindow = waitForWindow(emulated);
    ASSERT_TRUE(emulatedWindow) << emulated.getAllOutput();

    for (auto [child, window] :
         {std::pair{&real, *realWindow}, std::pair{&emulated, *emulatedWindow}})
    {
        EXPECT_TRUE(endedWith(closeAndWaitForExit(*child, window), 0)) << child->getAllOutput();
    }
}

TEST_F(ProgramTest, RealUpdaterWithoutPedalShowsNotFoundAndEndsAfterThePauseWhenClosed)
{
    auto& updater = start(realUpdater);
    const auto window = waitForWindow(updater);
    ASSERT_TRUE(window) << updater.getAllOutput();
    EXPECT_TRUE(waitForPixels(*window, panelControlBounds("deviceLabel"), expectedNotFoundLine()))
        << "the window never showed \"Device: Not found\"";

    const auto closedAt = Clock::now();
    EXPECT_TRUE(endedWith(closeAndWaitForExit(updater, *window), 0)) << updater.getAllOutput();
    EXPECT_GE(Clock::now() - closedAt, std::chrono::milliseconds(shutdownPauseMs));
}

TEST_F(ProgramTest, InteractiveUpdateThroughTheButtonIsConfirmedAndLeavesTheWindowOpen)
{
    auto& updater = start(emulatedUpdater);
    const auto window = waitForWindow(updater);
    ASSERT_TRUE(window) << updater.getAllOutput();
    ASSERT_TRUE(updater.waitForLine("Update button: enabled", startTimeoutMs))
        << updater.getAllOutput();

    ASSERT_TRUE(clickAt(updater, *window, panelControlBounds("updateButton").getCentre()))
        << "the update button's click was not taken\n"
        << updater.getAllOutput();

    EXPECT_TRUE(updater.waitForLine(status(statusText::succeeded), updateTimeoutMs))
        << updater.getAllOutput();
    EXPECT_TRUE(updater.waitForLine("Progress: 100%", 0)) << updater.getAllOutput();
    EXPECT_TRUE(updater.isRunning());
    // The button was enabled for the press and is disabled for good by the update: the last
    // word about it must be "disabled" (the start-up's own "disabled" came before "enabled").
    const auto states = buttonStates(updater.getOutputLines());
    ASSERT_GE(states.size(), 2u) << updater.getAllOutput();
    EXPECT_EQ(states[states.size() - 2], "Update button: enabled") << updater.getAllOutput();
    EXPECT_EQ(states.back(), "Update button: disabled") << updater.getAllOutput();

    EXPECT_TRUE(endedWith(closeAndWaitForExit(updater, *window), 0)) << updater.getAllOutput();
}

} // namespace

TEST_F(ProgramTest, TheUpdaterIsPastStartUpOnceItsWindowShows)
{
    // The framework counts a program as starting up until its initialise returns; on Windows
    // screen readers get nothing from a window while it does.
    auto& probe = start(startupProbe);
    const auto window = waitForWindow(probe);
    ASSERT_TRUE(window) << probe.getAllOutput();
    EXPECT_TRUE(probe.waitForLine("Starting up while the window shows: no", startTimeoutMs))
        << probe.getAllOutput();
    EXPECT_TRUE(endedWith(closeAndWaitForExit(probe, *window), 0)) << probe.getAllOutput();
}
