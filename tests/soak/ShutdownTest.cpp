// Shut-down at a random moment of each phase of an update: deleting the parts in the
// application's order ends within the worker's stop time, leaves no thread running and
// raises no framework assertion (which fails the test through its output). The moments come
// from fixed seeds, 1 to 3, the same in every run of the suite (soak::Seeds):
//   PIVLEN_SHUTDOWN_SEED=<n>        replays the moment drawn from that seed (printed on
//                                   failure) in every phase
//   PIVLEN_SHUTDOWN_RUNS=<n>        draws n moments a phase, from seeds
//   PIVLEN_SHUTDOWN_FIRST_SEED=<n>  n on (1 otherwise): new moments, by hand
#include "Seeds.h"

#include "firmware/ImageLayout.h"
#include "message/NextPackageResponse.h"
#include "message/SVNUpdate.h"
#include "support/MessageLoop.h"
#include "support/UpdateRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

namespace soak
{
namespace
{

using testsupport::UpdateRig;
using State = downloader::Downloader::State;
using Settings = emulator::PedalSettings;

constexpr int momentsPerPhase = 3;
constexpr int phaseTimeoutMs = 60000;
/** Moments are drawn from the start of a phase, at most this far in. Every phase lasts many
    times longer, so that a loaded machine that notices the phase late still cuts inside it. */
constexpr int latestMomentMs = 3000;

/** The ids of the process's threads. Ids, not a count: a thread that was ending when the
    baseline was taken (the runtime helper below is joined before the kernel has reaped it)
    leaves the count later, and a count would take it for a thread of the parts that ended or
    hide a thread left running behind it. Linux hands out thread ids in ascending order, so
    no new thread takes an old one's id within a test. */
std::set<juce::String> threadIds()
{
    std::set<juce::String> ids;
#if JUCE_LINUX
    for (const auto& task :
         juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        ids.insert(task.getFileName());
#endif
    return ids;
}

int threadsStartedSince(const std::set<juce::String>& before)
{
    const auto now = threadIds();
    return static_cast<int>(std::count_if(now.begin(), now.end(),
                                          [&](const auto& id) { return before.count(id) == 0; }));
}

/** ThreadSanitizer's runtime starts a thread of its own when the process starts its first
    thread, and keeps it; one thread started and joined beforehand puts it in the baseline. */
void startRuntimeHelperThreads()
{
    static const bool started = []
    {
        std::thread([] {}).join();
        return true;
    }();
    juce::ignoreUnused(started);
}

/** A phase, and how a random moment of it is reached. The phase runs with the documented
    pauses, so that a wait that ignores the stop request outlasts the worker's stop time;
    the phases before it run shrunk twentyfold.

    Phases on the worker's thread are cut a random time after they begin, by deleting the
    parts at once (a quit from the system). A phase that is a chain of messages on the
    message thread is delivered by the loop in one go; it is cut by closing the window after
    a random link of the chain. */
struct Phase
{
    const char* name = "";
    std::function<void(Settings&)> fault = [](Settings&) {};
    std::function<void(midi::Timing&)> documentedPauses = [](midi::Timing&) {};

    // A phase on the worker's thread: its state.
    State state = State::Idle;

    // A chain of messages: close after the n-th message of this type, n drawn from the range.
    int closeAfterType = -1;
    juce::Range<int> closeAfterCount;

    /** Whether the run was still in the phase when the parts were deleted. */
    std::function<bool(UpdateRig&)> stillInPhase;
};

Phase onThread(
    const char* name, State state, std::function<void(midi::Timing&)> pauses,
    std::function<void(Settings&)> fault = [](Settings&) {})
{
    Phase phase;
    phase.name = name;
    phase.fault = std::move(fault);
    phase.documentedPauses = std::move(pauses);
    phase.state = state;
    phase.stillInPhase = [state](UpdateRig& rig) { return rig.threadIn(state); };
    return phase;
}

Phase collecting()
{
    Phase phase;
    phase.name = "collecting";
    phase.closeAfterType = message::NextPackageResponse::typeId;
    // The response after the last package starts the thread.
    phase.closeAfterCount = {1, firmware::ImageLayout::messageCount};
    phase.stillInPhase = [](UpdateRig& rig)
    { return rig.worker().getState() == State::SendStart && !rig.worker().isThreadRunning(); };
    return phase;
}

Phase rechecking()
{
    const midi::Timing documented;
    Phase phase;
    phase.name = "re-checking";
    phase.fault = [](Settings& pedal)
    {
        pedal.wrongNumberReads = Settings::always;
        pedal.wrongNumber = 7;
    };
    phase.documentedPauses = [documented](midi::Timing& t)
    {
        t.recheckPauseMs = documented.recheckPauseMs;
        t.pollMs = documented.pollMs;
    };
    // The image's number comes first, then the read-back's, then one per re-check.
    phase.closeAfterType = message::SVNUpdate::typeId;
    phase.closeAfterCount = {2, 2 + documented.readBackAttempts - 1};
    phase.stillInPhase = [](UpdateRig& rig)
    { return rig.threadIn(State::Recheck) && rig.readsReceived() >= 1 && !rig.failedShown(); };
    return phase;
}

std::vector<Phase> phases()
{
    const midi::Timing documented;
    return {
        collecting(),
        onThread("erasing", State::Erasing,
                 [documented](auto& t) { t.erasePauseMs = documented.erasePauseMs; }),
        onThread("sending", State::SendData,
                 [documented](auto& t) { t.autoDataPauseMs = documented.autoDataPauseMs; }),
        onThread(
            "reconnecting", State::Reconnect,
            [documented](auto& t) { t.reconnectPauseMs = documented.reconnectPauseMs; },
            [](auto& pedal) { pedal.returnsAfterRestart = false; }),
        onThread(
            "reading back", State::ReadBack,
            [documented](auto& t)
            {
                t.readBackPauseMs = documented.readBackPauseMs;
                t.pollMs = documented.pollMs;
                // Five reads last about 5 s; more make the phase outlast the latest moment
                // by far.
                t.readBackAttempts = 25;
            },
            [](auto& pedal) { pedal.unansweredReads = Settings::always; }),
        rechecking(),
    };
}

UpdateRig::Options optionsFor(const Phase& phase)
{
    UpdateRig::Options options;
    options.automatic = true;
    options.timing = midi::Timing().scaled(0.05);
    phase.documentedPauses(options.timing);
    phase.fault(*options.pedal);
    return options;
}

/** Runs the update up to a random moment of the phase. */
void runToMoment(UpdateRig& rig, const Phase& phase, juce::Random& random)
{
    if (phase.closeAfterType >= 0)
    {
        rig.closeAfter(phase.closeAfterType, phase.closeAfterCount.getStart() +
                                                 random.nextInt(phase.closeAfterCount.getLength()));
        rig.start();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return rig.quitRequested(); }, phaseTimeoutMs));
        return;
    }

    rig.start();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rig.threadIn(phase.state); }, phaseTimeoutMs))
        << "the run never reached the phase";
    const auto moment = juce::Time::getMillisecondCounterHiRes() + random.nextInt(latestMomentMs);
    testsupport::pumpUntil([&] { return juce::Time::getMillisecondCounterHiRes() >= moment; },
                           phaseTimeoutMs);
}

class Shutdown : public ::testing::TestWithParam<Phase>
{
};

TEST_P(Shutdown, EndsInTimeWithoutThreadsOrAssertions)
{
    const auto& phase = GetParam();
    for (const auto seed : Seeds::fromEnvironment("PIVLEN_SHUTDOWN", momentsPerPhase))
    {
        SCOPED_TRACE("PIVLEN_SHUTDOWN_SEED=" + juce::String(seed).toStdString());
        juce::Random random(Seeds::scatter(seed));
        startRuntimeHelperThreads();
        const auto threadsBefore = threadIds();
        {
            const auto options = optionsFor(phase);
            UpdateRig rig(options);
            runToMoment(rig, phase, random);
            EXPECT_TRUE(phase.stillInPhase(rig)) << "the moment fell outside the phase";
            EXPECT_LT(rig.deleteParts(), options.timing.stopTimeoutMs);
        }
        // Whatever the parts posted before they went is dropped on delivery.
        testsupport::pumpPending();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return threadsStartedSince(threadsBefore) == 0; }))
            << threadsStartedSince(threadsBefore) << " threads left running";
    }
}

void PrintTo(const Phase& phase, std::ostream* out)
{
    *out << phase.name;
}

INSTANTIATE_TEST_SUITE_P(
    Phases, Shutdown, ::testing::ValuesIn(phases()),
    [](const auto& info)
    { return juce::String(info.param.name).replaceCharacters(" -", "__").toStdString(); });

} // namespace
} // namespace soak
