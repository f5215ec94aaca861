/*
 * Runs a real controller::Controller between recording parts, with messages travelling through the
 * live message loop, so queueing and delivery order are part of what is tested. A test starts the
 * controller, queues messages, pumps the loop until the quit callback has fired or the queue is
 * drained, and then compares the message types each part recorded. Pumping goes on after a quit,
 * so that a late message or a second quit would show.
 */
#include "ControllerParts.h"

#include "message/CloseRequest.h"
#include "message/DeviceFound.h"
#include "message/HelpResponse.h"
#include "message/MidiIdRequest.h"
#include "message/MidiIdResponse.h"
#include "message/NextPackageResponse.h"
#include "message/ProductInfoRequest.h"
#include "message/ProgressUpdate.h"
#include "message/SVNNumberRequest.h"
#include "message/SVNUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonDisable.h"
#include "message/UpdateRequest.h"
#include "message/UpdateStatus.h"

#include <memory>

using namespace message;
using namespace controllertest;

namespace
{

/** A controller wired to recording parts; everything goes through the real message queue. */
class ControllerRun : public testing::Test
{
protected:
    ControllerRun()
    {
        controller.setView(&view);
        controller.setModel(&model);
        controller.setDownloader(&worker);
    }

    // Handles nothing itself: the messages wait in the queue, in list order, until the test pumps
    // the loop.
    void post(std::initializer_list<BaseMessage*> messages)
    {
        for (auto* m : messages)
            controller.sendMessage(m);
    }

    // A message of another type, or null, gives a placeholder, so a wrong message fails as a text
    // mismatch instead of crashing the test.
    static juce::String textOf(const BaseMessage* m)
    {
        const auto* text = dynamic_cast<const TextMessage*>(m);
        return text != nullptr ? text->text : "(not a text)";
    }

    int quits = 0;
    /** What the view had received when the controller asked to quit. */
    std::vector<int> viewAtQuit;
    // Declared after the counters its callback writes and before the parts that take its address.
    // The callback may name view, which is constructed later, because it runs only when a quit is
    // asked for.
    controller::Controller controller{[this]
                                      {
                                          ++quits;
                                          viewAtQuit = view.types();
                                      }};
    RecordingView view{&controller};
    RecordingModel model{&controller};
    RecordingWorker worker{&controller};
};

} // namespace

TEST_F(ControllerRun, AutomaticRunConfirmsTheUpdateShowsItAndEnds)
{
    controller.start(controller::RunMode::automatic);
    post({new SVNUpdate(3, "268502092"), new DeviceFound("Pivlen boot"), new UpdateStatus(2),
          new UpdateStatus(3), new SVNUpdate(2, "-1")});
    // Drains the first batch before the matching number is posted: "-1" differs from "268502092",
    // so the run must still be open here.
    deliverQueued();
    ASSERT_EQ(worker.types(), (std::vector<int>{UpdateRequest::typeId, SVNNumberRequest::typeId}));

    post({new SVNUpdate(2, "268502092")});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return quits == 1; }));
    deliverQueued();

    // The first two requests reach the model directly from start(); MidiIdRequest goes through the
    // controller's own queue first.
    EXPECT_EQ(model.types(), (std::vector<int>{ProductInfoRequest::typeId, SVNNumberRequest::typeId,
                                               MidiIdRequest::typeId}));
    ASSERT_EQ(view.types(), (std::vector<int>{UpdateButtonDisable::typeId, DeviceFound::typeId,
                                              TextMessage::typeId, TextMessage::typeId,
                                              ProgressUpdate::typeId, TextMessage::typeId}));
    EXPECT_EQ(textOf(view.received[2]), "Erasing old FW");
    EXPECT_EQ(textOf(view.received[3]), "Updating to new FW");
    EXPECT_TRUE(*view.received[4] == ProgressUpdate(1.0));
    // The test posts no UpdateStatus(0): the matching number alone has to bring about the success
    // text and the quit.
    EXPECT_EQ(textOf(view.received[5]), "Firmware upgrade successful");
    EXPECT_EQ(worker.received.size(), 2);
    EXPECT_EQ(controller.getExitCode(), 0);
    EXPECT_EQ(quits, 1);
}

TEST_F(ControllerRun, AutomaticRunWithAPedalNotInBootModeEndsWithFailureOnceTheViewHasIt)
{
    controller.start(controller::RunMode::automatic);
    post({new DeviceFound("Pivlen")});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return quits == 1; }));
    deliverQueued();

    // The panel has the pedal's name, from which it shows that the pedal is not in boot
    // mode, before the run ends.
    const std::vector<int> shown{UpdateButtonDisable::typeId, DeviceFound::typeId};
    EXPECT_EQ(viewAtQuit, shown);
    // The snapshot proves what had arrived by the quit; this proves that nothing followed it.
    EXPECT_EQ(view.types(), shown);
    EXPECT_TRUE(worker.received.isEmpty()) << "an update was asked for";
    EXPECT_EQ(controller.getExitCode(), -1);
    EXPECT_EQ(quits, 1);
}

TEST_F(ControllerRun, AfterCloseNothingReachesThePartsAndAnotherCloseOnlyQuitsAgain)
{
    controller.start(controller::RunMode::interactive);
    post({new SVNUpdate(3, "268502092"), new CloseRequest(), new HelpResponse("help"),
          new ProgressUpdate(0.5), new NextPackageResponse(0, 458, {}), new MidiIdResponse(1),
          new DeviceFound("Pivlen boot"), new UpdateRequest(), new SVNUpdate(2, "1"),
          new SVNUpdate(2, "268502092"), new UpdateStatus(2), new CloseRequest()});
    // The second CloseRequest was posted last, so two quits mean that everything queued between
    // the two closes has been handled.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return quits == 2; }));
    deliverQueued();

    // Only what start() set going before the close arrives.
    EXPECT_EQ(view.types(), (std::vector<int>{UpdateButtonDisable::typeId}));
    EXPECT_EQ(model.types(), (std::vector<int>{ProductInfoRequest::typeId, SVNNumberRequest::typeId,
                                               MidiIdRequest::typeId}));
    EXPECT_TRUE(worker.received.isEmpty());
    EXPECT_EQ(quits, 2);
}

// The queue outlives the controller here: MidiIdRequest and CloseRequest are both pending when it
// is destroyed. Delivering the close would call the quit callback and fail the test.
TEST(ControllerDeleted, MessagesQueuedForItAreDropped)
{
    auto controller = std::make_unique<controller::Controller>(
        [] { ADD_FAILURE() << "a deleted controller asked to quit"; });
    RecordingView view{controller.get()};
    RecordingModel model{controller.get()};
    controller->setView(&view);
    controller->setModel(&model);
    controller->start(
        controller::RunMode::interactive); // its MidiIdRequest to itself is now queued
    controller->sendMessage(new CloseRequest());
    controller.reset();
    deliverQueued();

    // A live run also shows MidiIdRequest here; its absence shows that the queued message was
    // dropped.
    EXPECT_EQ(model.types(),
              (std::vector<int>{ProductInfoRequest::typeId, SVNNumberRequest::typeId}));
    EXPECT_EQ(view.types(), (std::vector<int>{UpdateButtonDisable::typeId}));
}
