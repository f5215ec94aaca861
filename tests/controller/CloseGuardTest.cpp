// While the pedal's flash may be half-written (from the worker's first firmware message to
// the verdict) the controller says so: the window then asks before it closes (interactive
// runs only), and the application holds off a quit the system asks for, in both modes. A
// close or a quit decided otherwise ends the run at once: the worker may begin writing no
// more. The writing watch tells when that time begins and ends.
#include "ControllerParts.h"

#include "message/CloseRequest.h"
#include "message/DeviceFound.h"
#include "message/SVNUpdate.h"
#include "message/UpdateRequest.h"
#include "message/UpdateStatus.h"

#include <optional>

using namespace message;
using namespace controllertest;

namespace
{

/** One step of a run: a message handled, or the worker's first firmware message. */
struct Step
{
    MessagePtr delivered = nullptr;
};

Step handled(BaseMessage* m)
{
    return {m};
}

const Step firstFirmwareMessage{};

using Closing = controller::ControllerIF::Closing;

/** How the run is ended once its steps are done: not at all (what the controller says
    then), by the window's close button or by the end of the session, each followed by a
    try of the worker to begin writing. */
enum class Ending
{
    none,
    windowClosed,
    sessionEnded
};

std::string endingName(Ending ending)
{
    switch (ending)
    {
    case Ending::windowClosed:
        return ", window closed";
    case Ending::sessionEnded:
        return ", session ended";
    default:
        return "";
    }
}

/** Notes what the writing watch is told: true when writing began, false at the verdict. */
class WatchLog : public controller::WritingWatchInterface
{
public:
    void writingBegan() override { told.push_back(true); }
    void writingProgressed(double) override {}
    void writingEnded(bool) override { told.push_back(false); }

    std::vector<bool> told;
};

struct RunOfSteps
{
    const char* name;
    std::vector<Step> steps;
    bool beingWritten;
    /** What the writing watch was told, in order. */
    std::vector<bool> watched;
};

} // namespace

TEST(ControllerCloseGuard, AsksOnlyWhileThePedalMayBeHalfWritten)
{
    const auto boot = [] { return handled(new DeviceFound("Pivlen boot")); };
    const RunOfSteps runs[] = {
        {"pedal found", {boot()}, false, {}},
        {"update asked for, nothing sent yet", {boot(), handled(new UpdateRequest())}, false, {}},
        {"first firmware message sent", {boot(), firstFirmwareMessage}, true, {}},
        {"erasing", {firstFirmwareMessage, handled(new UpdateStatus(2))}, true, {true}},
        {"writing",
         {firstFirmwareMessage, handled(new UpdateStatus(2)), handled(new UpdateStatus(3))},
         true,
         {true}},
        {"pedal's number read, not yet the image's",
         {handled(new SVNUpdate(3, imageNumber)), firstFirmwareMessage,
          handled(new UpdateStatus(3)), handled(new SVNUpdate(2, "268500000"))},
         true,
         {true}},
        {"failed",
         {firstFirmwareMessage, handled(new UpdateStatus(3)), handled(new UpdateStatus(1))},
         false,
         {true, false}},
        {"number confirmed, success status not yet delivered",
         {handled(new SVNUpdate(3, imageNumber)), firstFirmwareMessage,
          handled(new UpdateStatus(3)), handled(new SVNUpdate(2, imageNumber))},
         false,
         {true, false}},
        {"succeeded",
         {handled(new SVNUpdate(3, imageNumber)), firstFirmwareMessage,
          handled(new UpdateStatus(3)), handled(new SVNUpdate(2, imageNumber)),
          handled(new UpdateStatus(0))},
         false,
         {true, false}},
        {"a failure before any write, then a write",
         {handled(new UpdateStatus(1)), firstFirmwareMessage, handled(new UpdateStatus(2))},
         true,
         {true}},
    };
    for (const auto& run : runs)
        for (const auto mode : {interactive, automatic})
            for (const auto ending : {Ending::none, Ending::windowClosed, Ending::sessionEnded})
            {
                SCOPED_TRACE(std::string(run.name) +
                             (mode == interactive ? ", interactive" : ", automatic") +
                             endingName(ending));
                Outbox outbox;
                CapturingController controller(outbox, [] {});
                WatchLog watch;
                controller.setWritingWatch(&watch);
                controller.start(mode);
                for (const auto& step : run.steps)
                {
                    if (step.delivered == nullptr)
                        ASSERT_TRUE(controller.admitFlashing());
                    else
                        controller.onMessage(*step.delivered);
                }

                EXPECT_EQ(controller.isPedalBeingWritten(), run.beingWritten);
                EXPECT_EQ(watch.told, run.watched);
                const bool asks = run.beingWritten && mode == interactive;
                if (ending == Ending::windowClosed)
                {
                    EXPECT_EQ(controller.decideClose() == Closing::afterAsking, asks)
                        << "an unattended run never asks";
                    EXPECT_EQ(controller.admitFlashing(), asks)
                        << "a close not asked about has ended the run";
                }
                if (ending == Ending::sessionEnded)
                {
                    EXPECT_EQ(controller.endRunUnlessPedalBeingWritten(), !run.beingWritten);
                    EXPECT_EQ(controller.admitFlashing(), run.beingWritten)
                        << "an end of the session agreed to has ended the run";
                }
            }
}

TEST(ControllerCloseGuard, AConfirmedCloseStillEndsTheRunAsAFailure)
{
    Outbox outbox;
    int quits = 0;
    CapturingController controller(outbox, [&] { ++quits; });
    controller.start(interactive);
    ASSERT_TRUE(controller.admitFlashing());
    controller.onMessage(UpdateStatus(3));
    ASSERT_EQ(controller.decideClose(), Closing::afterAsking);

    // The window posts this only once the user chose "Close anyway".
    controller.onMessage(CloseRequest());
    EXPECT_EQ(quits, 1) << "the controller's own end of the run is not held off";
    EXPECT_EQ(controller.getExitCode(), -1);
}
