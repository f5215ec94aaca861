// The window's close and the end of the session, decided in the moment between the last
// package collected and the worker's first firmware message (the thread that sends it has
// just been started), with the application's parts against the emulated pedal; the close
// request or the quit is delivered only once the worker has tried to send. Whichever side
// wins the decision, the pedal never receives a firmware message after a close nobody was asked
// about or an end of the session the updater agreed to: decided first, they end the run with
// 0 and the pedal gets nothing; decided after the message was admitted, the window asks and
// the session's end is refused, and the pedal is being written.
//   PIVLEN_UNASKED_CLOSE_RUNS=<n>   rounds of each ending (default 6); on a loaded machine
//                                   either side wins more often
#include "Seeds.h"

#include "firmware/ImageLayout.h"
#include "message/NextPackageResponse.h"
#include "midi/SysExProtocol.h"
#include "support/MessageLoop.h"
#include "support/UpdateRig.h"
#include "support/WaitUntil.h"
#include "view/MainUI.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

namespace soak
{
namespace
{

using testsupport::UpdateRig;

constexpr int phaseTimeoutMs = 60000;
constexpr int defaultRounds = 6;

struct Ending
{
    const char* name;
    bool automatic;
    /** Windows ending the session (Application::systemRequestedQuit); else the window's
        close button. */
    bool bySession;
};

/** What one round came to. */
struct Round
{
    /** The close went ahead without a question, or the session's end was agreed to. */
    bool endedUnasked = false;
    bool erased = false;
    int exitCode = 0;
};

bool erased(UpdateRig& rig)
{
    for (const auto& m : rig.pedal().getReceived())
        if (m.bytes.size() > 1 + midi::sysex::commandOffset &&
            m.bytes[1 + midi::sysex::commandOffset] == midi::sysex::startUpdate)
            return true;
    return false;
}

/** The worker's thread has sent the first firmware message, or has been refused it. */
bool pastAdmission(UpdateRig& rig)
{
    return rig.worker().getState() != downloader::Downloader::SendStart;
}

juce::AlertWindow* openQuestion()
{
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0);
    return dynamic_cast<juce::AlertWindow*>(modal);
}

void dismissQuestion()
{
    if (auto* box = openQuestion())
        box->exitModalState(0);
    testsupport::pumpUntil([] { return openQuestion() == nullptr; });
}

/** Reaches the moment, ends the run there as the ending does, and ends it for good once
    the pedal is being written if that was refused. */
Round play(const Ending& ending)
{
    UpdateRig::Options options;
    options.automatic = ending.automatic;
    UpdateRig rig(options);
    view::MainUI window(&rig.controller());

    std::optional<bool> sessionEndAgreed;
    bool decided = false;
    rig.atMessage(
        message::NextPackageResponse::typeId, firmware::ImageLayout::messageCount + 1,
        [&]
        {
            // Queued behind the worker's copy of the last, empty response, whose
            // delivery starts the worker's thread.
            juce::MessageManager::callAsync(
                [&]
                {
                    if (ending.bySession)
                        sessionEndAgreed = rig.controller().endRunUnlessPedalBeingWritten();
                    else
                        window.closeButtonPressed();
                    decided = true;
                    // The worst case of the moment: the worker's thread tries its
                    // first firmware message before the close request or the quit
                    // is delivered.
                    EXPECT_TRUE(testsupport::waitUntil([&] { return pastAdmission(rig); }));
                });
        });

    Round round;
    rig.start();
    if (!testsupport::pumpUntil([&] { return rig.deviceFound(); }, phaseTimeoutMs))
    {
        ADD_FAILURE() << "no pedal found";
        return round;
    }
    if (!ending.automatic)
    {
        EXPECT_TRUE(testsupport::pumpUntil([&] { return rig.updateEnabled(); }));
        rig.pressUpdate();
    }
    EXPECT_TRUE(testsupport::pumpUntil([&] { return decided; }, phaseTimeoutMs));

    if (ending.bySession)
        round.endedUnasked = sessionEndAgreed.value_or(false);
    else
    {
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return rig.quitRequested() || openQuestion() != nullptr; }));
        round.endedUnasked = rig.quitRequested();
    }

    if (!round.endedUnasked)
    {
        EXPECT_TRUE(testsupport::pumpUntil([&] { return erased(rig); }, phaseTimeoutMs))
            << "asked, or refused, while nothing was being written";
        dismissQuestion();
    }
    // As the application's shut-down: the code is read, then the worker goes; whatever it
    // sent by then has reached the pedal.
    rig.deleteParts();
    round.exitCode = rig.exitCode();
    round.erased = erased(rig);
    testsupport::pumpPending();
    return round;
}

} // namespace

TEST(UnaskedClose, NoFirmwareMessageFollowsACloseOrEndOfSessionNobodyWasAskedAbout)
{
    const Ending endings[] = {
        {"window closed, interactive", false, false},
        {"session ended, interactive", false, true},
        {"session ended, automatic", true, true},
    };
    const auto rounds = (int)Seeds::fromEnvironment("PIVLEN_UNASKED_CLOSE", defaultRounds).size();
    for (const auto& ending : endings)
    {
        int unasked = 0;
        for (int i = 0; i < rounds; ++i)
        {
            SCOPED_TRACE(std::string(ending.name) + ", round " + std::to_string(i));
            const auto round = play(ending);
            unasked += round.endedUnasked ? 1 : 0;
            if (round.endedUnasked)
            {
                EXPECT_FALSE(round.erased) << "the pedal was erased after a close nobody asked";
                EXPECT_EQ(round.exitCode, 0);
            }
            else
            {
                EXPECT_TRUE(round.erased);
                EXPECT_EQ(round.exitCode, -1);
            }
        }
        std::cout << ending.name << ": ended unasked in " << unasked << " of " << rounds
                  << " rounds, asked or refused while written in " << rounds - unasked << std::endl;
    }
}

} // namespace soak
