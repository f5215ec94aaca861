// Many complete updates against the emulated pedal, each with faults drawn from a seed: the
// updater's verdict must agree with what the pedal really holds, every run must end within
// a bound worked out from the timing, and nothing may crash.
//   PIVLEN_SOAK_SEED=<n>   runs just that seed
//   PIVLEN_SOAK_RUNS=<n>   number of runs (default 20), seeds PIVLEN_SOAK_FIRST_SEED (1) on
#include "PedalTruth.h"
#include "RunDraw.h"
#include "Seeds.h"

#include "firmware/ImageLayout.h"
#include "support/MessageLoop.h"
#include "support/UpdateRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>

namespace soak
{
namespace
{

using testsupport::UpdateRig;

constexpr int defaultRuns = 20;

/** The documented timing shrunk a hundredfold, except where the pedal's answer has to cross
    threads within a time: the probe's pause and the polls of a request stay long enough that
    a loaded machine does not turn a good update into a failed one. */
midi::Timing soakTiming()
{
    auto timing = midi::Timing().scaled(0.01);
    timing.probePauseMs = 50;
    timing.pollMs = 10;
    timing.requestPolls = 50;
    timing.blockAckTimeoutMs = 100;
    // Above the pedal's 1 ms block write: the same margin as the real 40 ms over 15 ms.
    timing.dataPauseMs = 2;
    timing.autoDataPauseMs = 2;
    return timing;
}

emulator::PedalTimes soakPedalTimes()
{
    return emulator::PedalTimes().scaled(0.01);
}

/** The longest a run can take with this timing when every wait runs to its end, with room
    for a loaded machine. */
int runBoundMs(const midi::Timing& t, int packages)
{
    // The probe to all, the rounds that find each answering input's output, and slack.
    const int search = 8 * t.probePauseMs;
    const int erase = juce::jmax(t.eraseTicks, t.ackEraseTicks) * t.erasePauseMs;
    const int data =
        packages * (juce::jmax(t.dataPauseMs, t.autoDataPauseMs) + t.blockAckTimeoutMs);
    const int request = t.requestPolls * t.pollMs;
    const int reconnect =
        2 * (t.reconnectPauseMs + t.reconnectAttempts * (t.reconnectPauseMs + search));
    // After a failed read the pedal is searched for again before the next.
    const int readBack = t.readBackAttempts * (request + t.readBackPauseMs + search);
    const int recheck = (t.readBackAttempts + 1) * (t.recheckPauseMs + request + search);
    return 3 * (search + erase + data + reconnect + readBack + recheck) + 10000;
}

/** Delivers everything queued so far, and what that posts in turn, a few hops deep. */
void deliverQueued()
{
    for (int hop = 0; hop < 4; ++hop)
    {
        testsupport::Recorder<controller::ControllerIF> marker;
        marker.sendMessage(new message::BaseMessage(99));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return marker.received.size() == 1; }));
    }
}

struct Verdict
{
    bool ended = false;
    bool started = false;
    bool succeeded = false;
    bool failed = false;
    int exitCode = 0;
    /** When the end of the run was seen. */
    std::chrono::steady_clock::time_point endedAt;
};

/** Drives one run as the user (or the automatic mode) would, up to the end. */
Verdict drive(UpdateRig& rig, int boundMs)
{
    Verdict verdict;
    rig.start();
    if (!testsupport::pumpUntil([&] { return rig.deviceAnswered(); }, boundMs))
        return verdict;
    deliverQueued();

    const bool automatic = rig.getOptions().automatic;
    if (!automatic && rig.updateEnabled())
    {
        rig.pressUpdate();
        deliverQueued();
    }
    verdict.started = rig.worker().getState() != downloader::Downloader::Idle;

    const auto finished = [&]
    { return automatic ? rig.quitRequested() : rig.succeededShown() || rig.failedShown(); };
    verdict.ended = !verdict.started || testsupport::pumpUntil(finished, boundMs);
    verdict.endedAt = std::chrono::steady_clock::now();
    verdict.succeeded = rig.succeededShown();
    verdict.failed = rig.failedShown();
    verdict.exitCode = rig.exitCode();

    // The user closes the window; an automatic run has closed it already.
    if (!rig.quitRequested())
        rig.close();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rig.quitRequested(); }));
    return verdict;
}

/** Checks one run; returns its outcome for the tally: 0 confirmed, 1 failed, 2 no start. */
int checkRun(const RunDraw& draw, const FirmwareBaseClass& image)
{
    const auto timing = soakTiming();
    UpdateRig::Options options;
    options.timing = timing;
    options.pedal = draw.pedal;
    options.automatic = draw.autoUpdate;
    options.acknowledged = draw.waitForAcks;
    UpdateRig rig(options);
    if (draw.secondPedal && draw.secondPedalFromStart)
        rig.connectPedal(*draw.secondPedal);
    else if (draw.secondPedal)
        // Once the update began: after the search right before the erase, the second one.
        rig.observedLink().afterSearch = [&rig, &draw](int search, bool)
        {
            if (search == 2)
                rig.connectPedal(*draw.secondPedal);
        };

    const int boundMs = runBoundMs(timing, firmware::ImageLayout::messageCount);
    const auto verdict = drive(rig, boundMs);
    const double deletionMs = rig.deleteParts();

    const auto truth = PedalTruth::of(rig.pedal(), draw.pedal, image.getData(), image.getSize(),
                                      image.getSvnNumber());
    SCOPED_TRACE(truth.describe().toStdString());

    EXPECT_TRUE(verdict.ended) << "no verdict within " << boundMs << " ms";
    EXPECT_LT(deletionMs, timing.stopTimeoutMs) << "shut-down outlasted the worker's stop";
    EXPECT_TRUE(truth.receivedImageInOrder);

    const bool success = verdict.succeeded && verdict.exitCode == 0;
    // With a second pedal answering none is taken for the written one, whatever it holds.
    const bool successExpected = truth.holdsImage() && !draw.secondPedal;
    EXPECT_EQ(success, successExpected) << "the verdict disagrees with the pedal";
    // A pedal that holds the image and was back long enough before the end to be found and
    // read must have been asked: an updater that reads only through ports gone by then, and
    // so fails, is wrong even though the pedal never told it anything. Long enough: one try
    // of a read after a failure (pause, search, polls), with room for a loaded machine.
    const auto oneTry = std::chrono::milliseconds(timing.readBackPauseMs + timing.recheckPauseMs +
                                                  4 * timing.probePauseMs +
                                                  timing.requestPolls * timing.pollMs + 1000);
    if (!success && !draw.secondPedal && truth.flashComplete && truth.runsImage &&
        truth.returnedAt && *truth.returnedAt + oneTry < verdict.endedAt)
    {
        EXPECT_TRUE(truth.readAfterReturn)
            << "failure on an updated pedal that was back and never asked";
    }
    if (verdict.started)
    {
        EXPECT_NE(verdict.succeeded, verdict.failed) << "one final text, and only one";
        EXPECT_EQ(verdict.exitCode, verdict.succeeded ? 0 : -1);
    }
    else
    {
        EXPECT_FALSE(truth.startedUpdate) << "the pedal was written without an update";
        EXPECT_FALSE(verdict.succeeded);
    }
    return !verdict.started ? 2 : success ? 0 : 1;
}

TEST(Soak, EveryVerdictAgreesWithThePedal)
{
    const FirmwareClass image;
    const auto seeds = Seeds::fromEnvironment("PIVLEN_SOAK", defaultRuns);
    std::cout << "soak: " << seeds.size() << " runs from seed " << seeds.front() << std::endl;

    int tally[3] = {};
    std::map<juce::String, int> faultsDrawn;
    for (const auto seed : seeds)
    {
        const auto draw = RunDraw::draw(seed, UpdateRig::imageMidiId(), image.getSvnNumber(),
                                        soakPedalTimes(), soakTiming());
        SCOPED_TRACE(draw.describe().toStdString());
        ++tally[checkRun(draw, image)];
        for (const auto& fault : draw.drawn)
            ++faultsDrawn[fault];
        if (HasFailure())
        {
            std::cout << "soak: failed at " << draw.describe() << std::endl;
            return;
        }
    }
    std::cout << "soak: every verdict agreed with the pedal: " << tally[0] << " confirmed, "
              << tally[1] << " failed, " << tally[2] << " not started" << std::endl;
    for (const auto& [fault, runs] : faultsDrawn)
        std::cout << "soak:   " << runs << " runs with: " << fault << std::endl;
}

} // namespace
} // namespace soak
