// The real updater executable, unmodified, started as a user starts it with "--autoupdate",
// against emulated devices that sit where Windows' MIDI driver sits.
#include "midi/SysExProtocol.h"
#include "model/FirmwareClass.h"
#include "winmm/UpdaterRun.h"
#include "winmm/WineNotes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using winmmtest::gsSynth;
using winmmtest::searchTimeoutMs;
using winmmtest::UpdaterRun;
using winmmtest::updateTimeoutMs;

// How soon a run whose pedal output stopped returning from the driver ends: the link's bound
// on the call (0.4 s), the failure and the shut-down take about a second; a run that waited
// for the call, or for the pedal's restart, would take far longer.
constexpr int stuckExitTimeoutMs = 10000;
// The documented pause between data messages of an automatic update.
constexpr double autoDataPauseMs = 40.0;

// A search probes every output at once and some again, so the devices that are not the pedal
// may get probes, but nothing else.
void expectOnlyProbes(const winmmtest::DriverReport& report, const juce::String& device)
{
    for (const auto& message : report.devices.at(device))
        EXPECT_EQ(message.command, midi::sysex::probe) << device;
}

// Starts an unattended update that must end with zero, having written the whole image into
// the one pedal, which then has the new firmware; report is the driver's at the end. A fatal
// failure ends only this function: call it through ASSERT_NO_FATAL_FAILURE.
void runWholeUpdate(UpdaterRun& run, winmmtest::DriverReport& report)
{
    ASSERT_TRUE(run.start("--autoupdate"));

    const auto exitCode = run.waitForExit(updateTimeoutMs);
    ASSERT_TRUE(exitCode.has_value()) << "the updater did not end: " << run.describe();
    EXPECT_EQ(*exitCode, 0);

    report = run.report();
    ASSERT_EQ(report.pedals.size(), 1u);
    winmmtest::expectWholeImageWrittenInOrder(report.pedals.front());
    EXPECT_EQ(report.pedals.front().installedNumber, FirmwareClass().getSvnNumber());
}

} // namespace

TEST(UnmodifiedUpdater, UnattendedUpdateOfABootModePedalWritesTheWholeImageAndEndsWithZero)
{
    UpdaterRun run("boot-pedal", "{\"devicesBefore\": [" + gsSynth + "], \"pedals\": [{}]}");
    // Wine has the desktop's calls (the power request, the end of the session's reason, the
    // taskbar, the title bar) as stubs, most of which refuse: the update goes on the same.
    run.setWineDebug(winmmtest::WineNotes::channels);
    winmmtest::DriverReport report;
    ASSERT_NO_FATAL_FAILURE(runWholeUpdate(run, report));
    winmmtest::expectDesktopCallsOfAConfirmedUpdate(
        winmmtest::WineNotes(UpdaterRun::wineLog(), run.getProcessId()));

    const auto& pedal = report.pedals.front();
    EXPECT_FALSE(pedal.bootMode);
    EXPECT_EQ(pedal.restarts, 1);
    EXPECT_EQ(pedal.lost, 0);
    EXPECT_EQ(report.openHandles, 0);
    expectOnlyProbes(report, winmmtest::gsSynthName);

    // Between data messages, on the driver's clock, never less than the documented pause.
    std::vector<double> dataArrivals;
    for (const auto& message : pedal.received)
        if (message.command == midi::sysex::dataBlock)
            dataArrivals.push_back(message.ms);
    ASSERT_GT(dataArrivals.size(), 1u);
    double shortest = 1e9;
    for (size_t i = 1; i < dataArrivals.size(); ++i)
        shortest = std::min(shortest, dataArrivals[i] - dataArrivals[i - 1]);
    EXPECT_GE(shortest, autoDataPauseMs);
}

TEST(UnmodifiedUpdater, UnattendedRunWithoutAPedalEndsWithMinusOneAndSendsNoFirmware)
{
    UpdaterRun run("no-pedal",
                   "{\"devicesBefore\": [" + gsSynth + R"(, {"name": "Other Maker Keys"}]})");
    ASSERT_TRUE(run.start("--autoupdate"));

    const auto exitCode = run.waitForExit(searchTimeoutMs);
    ASSERT_TRUE(exitCode.has_value()) << "the updater did not end: " << run.describe();
    EXPECT_EQ(*exitCode, -1);

    const auto report = run.report();
    expectOnlyProbes(report, winmmtest::gsSynthName);
    expectOnlyProbes(report, "Other Maker Keys");
}

TEST(UnmodifiedUpdater, UnattendedRunWithAPedalNotInBootModeEndsWithMinusOneAndSendsNoFirmware)
{
    UpdaterRun run("normal-pedal",
                   "{\"devicesBefore\": [" + gsSynth + R"(], "pedals": [{"bootMode": false}]})");
    ASSERT_TRUE(run.start("--autoupdate"));

    // Nobody closes the window: the run ends by itself.
    const auto exitCode = run.waitForExit(searchTimeoutMs);
    ASSERT_TRUE(exitCode.has_value()) << "the updater did not end: " << run.describe();
    EXPECT_EQ(*exitCode, -1);

    const auto report = run.report();
    ASSERT_EQ(report.pedals.size(), 1u);
    EXPECT_FALSE(report.pedals[0].received.empty()) << "the pedal was never probed";
    for (const auto command : report.pedals[0].commands())
        EXPECT_EQ(command, midi::sysex::probe);
    EXPECT_TRUE(report.pedals[0].flash.empty());
    EXPECT_EQ(report.openHandles, 0);
}

TEST(UnmodifiedUpdater, UnattendedUpdateThroughPortsRenamedApartAndTheUnkindestInputEndsWithZero)
{
    // The output renamed by the user in both modes, to a name that has nothing in common with
    // the input's, which alone still tells the boot mode; every reply comes with a damaged
    // copy, a bad short message and real-time bytes, spread over small buffers; an input
    // closed after its device went away (the pedal at its restart) stays busy for good.
    const juce::String pedal =
        R"({"bootOutputName": "Stage rig", "normalOutputName": "Stage rig"})";
    UpdaterRun run("renamed-unkind",
                   "{\"devicesBefore\": [" + gsSynth + R"(, {"name": "Other Maker Keys"}])" +
                       ", \"pedals\": [" + pedal + "]" +
                       R"(, "damagedSysExEvery": 1, "badShortEvery": 1, "realTimeEveryBytes": 2,)"
                       R"( "bufferFillBytes": 5, "goneInputCloseBusy": true})");
    winmmtest::DriverReport report;
    ASSERT_NO_FATAL_FAILURE(runWholeUpdate(run, report));

    EXPECT_GT(report.longErrors, 0);
    EXPECT_GT(report.realTimeBytes, 0);
    // Only the pedal's input, if its device went away while it was open, stays with the
    // driver.
    EXPECT_EQ(report.openHandles, report.busyInputCloses > 0 ? 1 : 0);
    for (const auto& [device, received] : report.devices)
        expectOnlyProbes(report, device);
}

TEST(UnmodifiedUpdater, UnattendedRunWithASecondPedalAtTheNewBuildWritesNeitherAndEndsWithMinusOne)
{
    // The second pedal, in normal mode and already at the image's build, is listed first;
    // the pedal in boot mode after it writes its blocks too slowly for an update to succeed.
    const auto imageNumber = juce::String(FirmwareClass().getSvnNumber());
    UpdaterRun run("second-pedal", R"({"pedals": [{"bootMode": false, "installedNumber": )" +
                                       imageNumber + R"(}, {"blockWriteMs": 200}]})");
    ASSERT_TRUE(run.start("--autoupdate"));

    const auto exitCode = run.waitForExit(searchTimeoutMs);
    ASSERT_TRUE(exitCode.has_value()) << "the updater did not end: " << run.describe();
    EXPECT_EQ(*exitCode, -1);

    const auto report = run.report();
    ASSERT_EQ(report.pedals.size(), 2u);
    for (const auto& pedal : report.pedals)
    {
        for (const auto command : pedal.commands())
            EXPECT_EQ(command, midi::sysex::probe);
        EXPECT_TRUE(pedal.flash.empty());
    }
    EXPECT_TRUE(report.pedals[1].bootMode);
    EXPECT_EQ(report.openHandles, 0);
}

TEST(UnmodifiedUpdater, UnattendedUpdateWhosePedalOutputStopsReturningEndsWithMinusOneAtOnce)
{
    // A search takes three probes or a few more; some messages into the transfer, the driver
    // never returns from a send on the pedal's output again.
    const int stuckMessage = 3 + 10;
    UpdaterRun run("stuck-output",
                   "{\"devicesBefore\": [" + gsSynth + R"(], "pedals": [{}], "blockedCalls": [)" +
                       R"({"port": "Pivlen boot", "call": "midiOutLongMsg", "from": )" +
                       juce::String(stuckMessage) + R"(, "ms": -1}]})");
    ASSERT_TRUE(run.start("--autoupdate"));

    ASSERT_TRUE(run.waitForReport(
        [](const winmmtest::DriverReport& r) { return r.blockedCalls > 0; }, updateTimeoutMs))
        << "the send never blocked: " << run.describe();
    // The link gives up on the call within its bound, the update fails, and the program ends
    // with a thread still stuck in the driver: within seconds, not after any wait for the
    // pedal.
    const auto exitCode = run.waitForExit(stuckExitTimeoutMs);
    ASSERT_TRUE(exitCode.has_value()) << "the updater did not end: " << run.describe();
    EXPECT_EQ(*exitCode, -1);

    const auto report = run.report();
    ASSERT_EQ(report.pedals.size(), 1u);
    EXPECT_EQ(report.blockedCalls, 1);
    EXPECT_EQ(report.pedals[0].received.size(), (size_t)(stuckMessage - 1));
    EXPECT_FALSE(report.pedals[0].flash.empty());
    EXPECT_TRUE(report.pedals[0].bootMode);
}
