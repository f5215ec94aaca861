// Every way an update ends, with the application's parts against the emulated pedal and the
// application's desktop signals on recording seams, in an unattended run and an interactive
// one: the end of the session is held off and the system kept awake, both with the reason,
// from the first firmware message on, and both are withdrawn exactly once at the ending (the
// verdict, or the end of a run that has none); the taskbar shows its states in order and
// flashes only at a verdict; the window's panel, given what the view was sent, announces each
// status text once. A run that writes nothing asks and shows nothing.
#include "RecordingSeams.h"

#include "controller/StatusText.h"
#include "message/UpdateStatus.h"
#include "midi/SysExProtocol.h"
#include "support/MessageLoop.h"
#include "support/SmallImage.h"
#include "support/UpdateRig.h"
#include "view/Updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace apptest;

namespace
{

using testsupport::UpdateRig;
using Settings = emulator::PedalSettings;
namespace statusText = controller::statusText;

constexpr int endingTimeoutMs = 60000;

enum class Mode
{
    automatic,
    interactive
};

enum class End
{
    /** The run goes on to its verdict. */
    verdict,
    /** The window's close is asked about, and "Close anyway" chosen, as the erase begins. */
    confirmedClose,
    /** The parts are deleted as the erase begins, as the application's shut-down does. */
    stopAtShutDown,
    /** Nothing is written: the unattended run ends by itself. */
    nothingWritten
};

struct Ending
{
    const char* name;
    std::function<void(Settings&)> pedal;
    End end;
    std::vector<Mode> modes;
    std::vector<std::string> taskbarStates;
    std::vector<juce::String> announced;
    int exitCode;
    bool pedalAttached = true;
};

const std::function<void(Settings&)> healthy = [](Settings&) {};
const std::vector<std::string> confirmedStates{"normal", "none"};
const std::vector<std::string> failedStates{"normal", "error"};
const std::vector<std::string> endedStates{"normal", "none"};
const juce::String erasing(statusText::erasing);
const juce::String writing(statusText::writing);
const juce::String failed(statusText::failed);

std::vector<Ending> endings()
{
    const auto both = std::vector<Mode>{Mode::automatic, Mode::interactive};
    return {
        {"success",
         healthy,
         End::verdict,
         both,
         confirmedStates,
         {erasing, writing, statusText::succeeded},
         0},
        {"failed read-back",
         [](Settings& p) { p.unansweredReads = Settings::always; },
         End::verdict,
         {Mode::automatic},
         failedStates,
         {erasing, writing, failed},
         -1},
        {"restart budget run out",
         [](Settings& p) { p.returnsAfterRestart = false; },
         End::verdict,
         {Mode::automatic},
         failedStates,
         {erasing, writing, failed},
         -1},
        {"lost port",
         [](Settings& p) { p.vanishAfterBlocks = 2; },
         End::verdict,
         {Mode::interactive},
         failedStates,
         {erasing, writing, failed},
         -1},
        {"confirmed close",
         healthy,
         End::confirmedClose,
         {Mode::interactive},
         endedStates,
         {erasing},
         -1},
        {"stop at shut-down", healthy, End::stopAtShutDown, both, endedStates, {erasing}, -1},
        {"pedal not in boot mode",
         [](Settings& p) { p.bootMode = false; },
         End::nothingWritten,
         {Mode::automatic},
         {},
         {statusText::notInBootMode},
         -1},
        {"no pedal",
         healthy,
         End::nothingWritten,
         {Mode::automatic},
         {},
         {"Device: Not found"},
         -1,
         false},
    };
}

int received(UpdateRig& rig, juce::uint8 command)
{
    const auto all = rig.pedal().getReceived();
    return (int)std::count_if(all.begin(), all.end(),
                              [command](const auto& m)
                              {
                                  return m.bytes.size() > 1 + midi::sysex::commandOffset &&
                                         m.bytes[1 + midi::sysex::commandOffset] == command;
                              });
}

UpdateRig::Options optionsFor(const Ending& ending, Mode mode)
{
    UpdateRig::Options options;
    options.automatic = mode == Mode::automatic;
    options.image = testsupport::SmallImage::shared();
    if (ending.pedalAttached)
    {
        auto settings = UpdateRig::healthyPedal();
        ending.pedal(settings);
        options.pedal = settings;
    }
    else
    {
        options.pedal.reset();
    }
    // The run is ended during the erase, which then lasts its documented 20 s: the ending
    // comes long before the phase would change.
    if (ending.end == End::confirmedClose || ending.end == End::stopAtShutDown)
        options.timing.erasePauseMs = midi::Timing().erasePauseMs;
    return options;
}

/** What the window's panel announces when it is sent what the view was sent. */
std::vector<juce::String>
announcedFor(const juce::ReferenceCountedArray<message::BaseMessage>& sent)
{
    std::vector<juce::String> announced;
    view::Updater panel(nullptr);
    panel.setAnnouncer([&](const juce::String& text) { announced.push_back(text); });
    for (const auto* m : sent)
        panel.onMessage(*m);
    return announced;
}

void expectHeldThroughTheSpan(const SeamLog& log, const Ending& ending, int releasesBeforeTheEnd)
{
    for (const auto* call : {"hold", "keepAwake", "allowSleep", "release"})
        EXPECT_EQ(log.count(call), 1) << call;
    for (const auto& asked : log.calls)
        EXPECT_EQ(asked.startsReceived, 1) << asked.call << ": nothing before the first message";

    const auto at = [&](const std::string& call)
    {
        return std::find_if(log.calls.begin(), log.calls.end(),
                            [&](const Asked& a) { return a.call == call; });
    };
    for (const auto* taken : {"hold", "keepAwake"})
    {
        ASSERT_NE(at(taken), log.calls.end());
        EXPECT_EQ(at(taken)->reason, app::DesktopSignals::reason) << taken;
        EXPECT_EQ(at(taken)->blocksReceived, 0) << taken << " at the first firmware message";
    }
    EXPECT_LT(at("keepAwake"), at("allowSleep"));
    if (ending.end == End::verdict)
    {
        EXPECT_EQ(releasesBeforeTheEnd, 1) << "released at the verdict";
        EXPECT_FALSE(at("allowSleep")->verdictShown) << "released before the verdict shows";
    }
    else
    {
        EXPECT_EQ(releasesBeforeTheEnd, 0) << "held until the run ended";
    }
}

void expectTaskbar(const SeamLog& log, const Ending& ending)
{
    EXPECT_EQ(log.namesOf({"normal", "error", "none"}), ending.taskbarStates);
    EXPECT_EQ(log.count("flash"), ending.end == End::verdict ? 1 : 0);
    if (ending.end == End::verdict)
    {
        EXPECT_EQ(log.calls.back().call, "flash");
    }
    double last = 0.0;
    for (const auto& asked : log.calls)
        if (asked.call == "progress")
        {
            EXPECT_GE(asked.share, last);
            EXPECT_LE(asked.share, 1.0);
            last = asked.share;
        }
    EXPECT_GE(log.count("progress"), 1);
}

} // namespace

TEST(UpdateEndings, HoldTheSessionAndSleepThroughTheWriteShowTheTaskbarAndAnnounceOnce)
{
    for (const auto& ending : endings())
        for (const auto mode : ending.modes)
        {
            SCOPED_TRACE(std::string(ending.name) +
                         (mode == Mode::automatic ? ", unattended" : ", interactive"));
            SeamLog log;
            const auto signals = recordedSignals(log);
            UpdateRig rig(optionsFor(ending, mode));
            log.moment = [&](Asked& asked)
            {
                if (ending.pedalAttached)
                {
                    asked.startsReceived = received(rig, midi::sysex::startUpdate);
                    asked.blocksReceived = received(rig, midi::sysex::dataBlock);
                }
                asked.verdictShown = rig.succeededShown() || rig.failedShown();
            };
            rig.watchWriting(*signals);

            bool erasing = false;
            rig.atMessage(message::UpdateStatus::typeId, 1,
                          [&]
                          {
                              erasing = true;
                              if (ending.end != End::confirmedClose)
                                  return;
                              EXPECT_EQ(rig.controller().decideClose(),
                                        controller::ControllerIF::Closing::afterAsking);
                              rig.close(); // what "Close anyway" posts
                          });
            rig.start();
            if (mode == Mode::interactive)
            {
                ASSERT_TRUE(
                    testsupport::pumpUntil([&] { return rig.updateEnabled(); }, endingTimeoutMs));
                rig.pressUpdate();
            }

            switch (ending.end)
            {
            case End::verdict:
                ASSERT_TRUE(rig.runToVerdict());
                break;
            case End::stopAtShutDown:
                ASSERT_TRUE(testsupport::pumpUntil([&] { return erasing; }, endingTimeoutMs));
                break;
            case End::confirmedClose:
            case End::nothingWritten:
                ASSERT_TRUE(
                    testsupport::pumpUntil([&] { return rig.quitRequested(); }, endingTimeoutMs));
                break;
            }
            testsupport::pumpPending();
            const auto sentToTheView = rig.viewMessages();
            const int releasesBeforeTheEnd = log.count("allowSleep");
            rig.deleteParts();

            EXPECT_EQ(rig.exitCode(), ending.exitCode);
            EXPECT_EQ(announcedFor(sentToTheView), ending.announced);
            if (ending.end == End::nothingWritten)
            {
                EXPECT_TRUE(log.calls.empty()) << log.calls.front().call;
                continue;
            }
            expectHeldThroughTheSpan(log, ending, releasesBeforeTheEnd);
            expectTaskbar(log, ending);
        }
}
