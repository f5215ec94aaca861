// An update ended part-way, with the application's parts against the emulated pedal: once the
// first firmware message may have reached the pedal and until its new build number is
// confirmed, the run ends with -1 however it ends (the window closed, or a quit from the
// system, which passes the controller by and may leave messages undelivered), in both modes.
// Ended before anything was written, or after the confirmation, it ends with 0.
#include "firmware/ImageLayout.h"
#include "message/DeviceFound.h"
#include "message/NextPackageResponse.h"
#include "message/SVNUpdate.h"
#include "midi/SysExProtocol.h"
#include "support/MessageLoop.h"
#include "support/UpdateRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace soak
{
namespace
{

using testsupport::UpdateRig;
using State = downloader::Downloader::State;
using Settings = emulator::PedalSettings;

constexpr int phaseTimeoutMs = 60000;

enum class End
{
    windowClosed,
    quitBySystem
};

struct Moment
{
    const char* name;
    std::function<void(Settings&)> pedal;
    /** Holds once the run has reached the moment. */
    std::function<bool(UpdateRig&)> reached;
    int exitCode;
    /** The update is started (the button pressed in an interactive run). An automatic run
        starts it at once, so its moment before the update is a close as the pedal is found. */
    bool updates = true;
};

bool received(UpdateRig& rig, juce::uint8 command)
{
    for (const auto& m : rig.pedal().getReceived())
        if (m.bytes.size() > 1 + midi::sysex::commandOffset &&
            m.bytes[1 + midi::sysex::commandOffset] == command)
            return true;
    return false;
}

std::vector<Moment> moments()
{
    const auto healthy = [](Settings&) {};
    return {
        {"before the update", healthy, [](UpdateRig& rig) { return rig.deviceFound(); }, 0, false},
        {"erasing", healthy, [](UpdateRig& rig) { return rig.threadIn(State::Erasing); }, -1},
        {"writing", healthy, [](UpdateRig& rig) { return rig.threadIn(State::SendData); }, -1},
        {"waiting for the restart", [](Settings& p) { p.returnsAfterRestart = false; },
         [](UpdateRig& rig) { return rig.threadIn(State::Reconnect); }, -1},
        {"reading the number back", [](Settings& p) { p.unansweredReads = Settings::always; },
         [](UpdateRig& rig) { return rig.threadIn(State::ReadBack) && rig.readsReceived() > 0; },
         -1},
        {"after the confirmation", healthy, [](UpdateRig& rig) { return rig.succeededShown(); }, 0},
    };
}

/** Ends the run as the application would and returns the exit code its shut-down reads. */
int endRun(UpdateRig& rig, End end)
{
    if (end == End::windowClosed && !rig.quitRequested())
    {
        rig.close();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return rig.quitRequested(); }));
    }
    // The loop has stopped: nothing queued is delivered any more. The code is read, then
    // the parts are deleted, the worker first.
    rig.deleteParts();
    const int exitCode = rig.exitCode();
    testsupport::pumpPending();
    return exitCode;
}

UpdateRig::Options optionsFor(bool automatic, const std::function<void(Settings&)>& pedal)
{
    UpdateRig::Options options;
    options.automatic = automatic;
    auto settings = UpdateRig::healthyPedal();
    pedal(settings);
    options.pedal = settings;
    return options;
}

void startUpdate(UpdateRig& rig, bool automatic)
{
    rig.start();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rig.deviceFound(); }, phaseTimeoutMs));
    if (!automatic)
    {
        ASSERT_TRUE(testsupport::pumpUntil([&] { return rig.updateEnabled(); }));
    }
}

} // namespace

TEST(InterruptedRun, EndsWithFailureWhileThePedalMayBeHalfWritten)
{
    for (const bool automatic : {false, true})
        for (const auto end : {End::windowClosed, End::quitBySystem})
            for (const auto& moment : moments())
            {
                SCOPED_TRACE(
                    std::string(moment.name) + (automatic ? ", automatic" : ", interactive") +
                    (end == End::windowClosed ? ", window closed" : ", quit by the system"));
                if (automatic && !moment.updates && end == End::quitBySystem)
                    continue; // no moment to stop the loop at before the automatic start
                UpdateRig rig(optionsFor(automatic, moment.pedal));
                if (automatic && !moment.updates)
                    rig.closeAfter(message::DeviceFound::typeId, 1);
                startUpdate(rig, automatic);
                if (!automatic && moment.updates)
                    rig.pressUpdate();
                ASSERT_TRUE(
                    testsupport::pumpUntil([&] { return moment.reached(rig); }, phaseTimeoutMs))
                    << "never reached";

                EXPECT_EQ(endRun(rig, end), moment.exitCode);
            }
}

TEST(InterruptedRun, PedalNotInBootModeEndsWithNothingWritten)
{
    // Closed by the user, an interactive run ends with 0; an automatic one does not wait for
    // a close: it has ended by itself with -1, since the update it was started for never ran.
    for (const bool automatic : {false, true})
    {
        SCOPED_TRACE(automatic ? "automatic" : "interactive");
        UpdateRig rig(optionsFor(automatic, [](Settings& p) { p.bootMode = false; }));
        rig.start();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return rig.deviceFound(); }, phaseTimeoutMs));
        if (automatic)
        {
            ASSERT_TRUE(testsupport::pumpUntil([&] { return rig.quitRequested(); }));
        }
        testsupport::pumpPending();
        EXPECT_EQ(rig.quitRequested(), automatic);
        EXPECT_EQ(endRun(rig, End::windowClosed), automatic ? -1 : 0);
        EXPECT_FALSE(received(rig, midi::sysex::startUpdate));
    }
}

TEST(InterruptedRun, ClosedAsTheFirstFirmwareMessageGoesOutAgreesWithThePedal)
{
    // The window is closed right after the message that starts the worker's thread: the
    // close and the thread's first firmware message race. Either the pedal got nothing and
    // the run ends with 0, or it may be half-written and the run ends with -1.
    int written = 0;
    for (int round = 0; round < 12; ++round)
    {
        const bool automatic = round % 2 == 0;
        SCOPED_TRACE("round " + std::to_string(round));
        UpdateRig rig(optionsFor(automatic, [](Settings&) {}));
        rig.closeAfter(message::NextPackageResponse::typeId,
                       firmware::ImageLayout::messageCount + 1);
        startUpdate(rig, automatic);
        if (!automatic)
            rig.pressUpdate();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return rig.quitRequested(); }, phaseTimeoutMs));

        const int exitCode = endRun(rig, End::windowClosed);
        const bool erased = received(rig, midi::sysex::startUpdate);
        written += erased ? 1 : 0;
        EXPECT_EQ(exitCode, erased ? -1 : 0);
    }
    std::cout << "first firmware message sent before the close in " << written << " of 12 rounds"
              << std::endl;
}

} // namespace soak
