/*
 * Checks the message classes by value and the delivery of messages through the queue. Equality is
 * tested directly on temporaries. The delivery tests hand a heap-allocated message to sendMessage,
 * which returns before the receiver has seen it, and then run the message loop with pumpUntil
 * until the expected count has arrived. What a receiver has recorded can therefore be judged only
 * after that call.
 */
#include "controller/ControllerIF.h"
#include "message/DeviceFound.h"
#include "message/HelpRequest.h"
#include "message/MidiIdResponse.h"
#include "message/NextPackageResponse.h"
#include "message/ProgressUpdate.h"
#include "message/SVNUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateStatus.h"
#include "support/MessageLoop.h"
#include "support/Recorder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace message;
using testsupport::Recorder;

namespace
{
juce::Array<juce::uint8> bytes(std::initializer_list<juce::uint8> list)
{
    juce::Array<juce::uint8> a;
    for (auto b : list)
        a.add(b);
    return a;
}
} // namespace

TEST(Message, EqualityComparesTypeAndPayload)
{
    EXPECT_TRUE(ProgressUpdate(0.5) == ProgressUpdate(0.5));
    EXPECT_FALSE(ProgressUpdate(0.5) == ProgressUpdate(0.25));
    // Both carry the same text, so only the differing type can make them unequal.
    EXPECT_FALSE(TextMessage("Pivlen boot") == DeviceFound("Pivlen boot"));
    EXPECT_TRUE(SVNUpdate(2, "268502092") == SVNUpdate(2, "268502092"));
    EXPECT_FALSE(SVNUpdate(2, "268502092") == SVNUpdate(3, "268502092"));
    EXPECT_TRUE(NextPackageResponse(1, 458, bytes({0xF0, 0x01, 0xF7})) ==
                NextPackageResponse(1, 458, bytes({0xF0, 0x01, 0xF7})));
    EXPECT_FALSE(NextPackageResponse(1, 458, bytes({0xF0, 0x01, 0xF7})) ==
                 NextPackageResponse(1, 458, bytes({0xF0, 0x02, 0xF7})));
    // The shorter array is a prefix of neither more nor less than its one byte, 0xF0 against 0xF7
    // in the last place; the lengths must count too.
    EXPECT_FALSE(NextPackageResponse(1, 458, bytes({0xF0})) ==
                 NextPackageResponse(1, 458, bytes({0xF0, 0xF7})));
    EXPECT_TRUE(HelpRequest() == HelpRequest());
    EXPECT_FALSE(UpdateStatus(1) == UpdateStatus(2));
    EXPECT_TRUE(MidiIdResponse(0x1234) == MidiIdResponse(0x1234));
}

TEST(Message, DeliveredOnTheMessageLoopInOrder)
{
    Recorder<controller::ControllerIF> receiver;
    receiver.sendMessage(new UpdateStatus(2));
    receiver.sendMessage(new TextMessage("x"));
    // Nothing has arrived yet, because sending queues the message instead of calling the receiver.
    EXPECT_TRUE(receiver.received.isEmpty());

    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.received.size() == 2; }));
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(receiver.types(), (std::vector<int>{UpdateStatus::typeId, TextMessage::typeId}));
}

namespace
{

/** A listener that logs what reaches it in a log that outlives it. */
struct LoggingListener final : controller::ControllerIF
{
    explicit LoggingListener(std::vector<int>& logToUse)
        : log(logToUse)
    {
    }
    void onMessage(const BaseMessage& m) override { log.push_back(m.getType()); }
    // Held by reference, so the vector must be declared before the listener and outlive it.
    std::vector<int>& log;
};

/** A message that says when the queue lets go of it. */
struct TrackedMessage final : BaseMessage
{
    // Borrows the type id of UpdateStatus, so the queue handles it as a message with an ordinary
    // id.
    explicit TrackedMessage(bool& releasedToUse)
        : BaseMessage(UpdateStatus::typeId)
        , released(releasedToUse)
    {
    }
    ~TrackedMessage() override { released = true; }
    // Written by the destructor, so the flag has to outlive the queue's hold on the message.
    bool& released;
};

} // namespace

TEST(Message, DroppedWhenRecipientIsDeletedBeforeDelivery)
{
    std::vector<int> deliveredToDeleted;
    bool deletedListenersMessageReleased = false;
    Recorder<controller::ControllerIF> survivor;
    {
        // The inner block destroys this listener while its message is still queued, as the loop
        // has not run since the send.
        LoggingListener doomed(deliveredToDeleted);
        doomed.sendMessage(new TrackedMessage(deletedListenersMessageReleased));
    }
    // Sent second, so its arrival proves that the queue has passed the first message.
    survivor.sendMessage(new UpdateStatus(0));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return survivor.received.size() == 1; }));

    // The queue delivers in order, so the deleted listener's message has had its turn: it
    // was taken from the queue and let go without reaching the listener. A delivery to the
    // deleted listener shows in the log, or, its object being gone, ends the test in a crash
    // (a sanitizer build names the freed memory).
    EXPECT_TRUE(deletedListenersMessageReleased) << "the message is still queued or was kept";
    EXPECT_TRUE(deliveredToDeleted.empty()) << deliveredToDeleted.size() << " deliveries";
    EXPECT_EQ(survivor.types(), std::vector<int>{UpdateStatus::typeId});
}

TEST(Message, ForwardingRepostsTheSameObject)
{
    Recorder<controller::ControllerIF> second;
    struct Forwarder final : controller::ControllerIF
    {
        message::Listener* next = nullptr;
        const BaseMessage* seen = nullptr;
        void onMessage(const BaseMessage& m) override
        {
            seen = &m;
            // sendMessage takes a non-const pointer. The received object itself goes back into the
            // queue, not a copy, so it has to live on after this handler returns.
            next->sendMessage(const_cast<BaseMessage*>(&m));
        }
    } first;
    first.next = &second;

    first.sendMessage(new DeviceFound("Pivlen boot"));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return second.received.size() == 1; }));
    // Compares addresses, not values: an equal copy would fail here.
    EXPECT_EQ(second.received.getObjectPointer(0), first.seen);
    EXPECT_EQ(dynamic_cast<const DeviceFound*>(second.received.getObjectPointer(0))->portName,
              "Pivlen boot");
}
