/*
 * Exercises VirtualMidiPorts from both ends: a test adds ports, opens them by the ids it got back,
 * and sends from either side. Messages to an input reach the callback on another thread, so the
 * tests wait for delivery or poll before they look at the record; messages to an output go to the
 * receiver given when the port was added. Ports are also removed, added again and destroyed while
 * opened ones are still held.
 */
#include "tools/emulator/VirtualMidiPorts.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using Bytes = juce::Array<juce::uint8>;

// The middle byte tells messages apart; RecordingCallback reads it back from index 1. As a SysEx
// data byte it has to stay below 0x80.
juce::MidiMessage sysExMessage(juce::uint8 value)
{
    const juce::uint8 bytes[] = {0xF0, value, 0xF7};
    return juce::MidiMessage(bytes, 3);
}

/** Records what an opened input delivers and on which thread. */
class RecordingCallback : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage(juce::MidiInput* source,
                                   const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        sources.push_back(source);
        threads.push_back(std::this_thread::get_id());
        values.push_back(message.getRawData()[1]);
    }

    // Returns a copy made under the lock, so a test can poll it while messages still arrive.
    std::vector<int> getValues() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return values;
    }

    // Guards the three vectors, which grow together: entry i of each belongs to the same message.
    // It is mutable so that the const getValues can take it.
    mutable std::mutex lock;
    std::vector<juce::MidiInput*> sources;
    std::vector<std::thread::id> threads;
    std::vector<int> values;
};

juce::StringArray namesOf(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const auto& d : devices)
        names.add(d.name);
    return names;
}

} // namespace

TEST(VirtualMidiPorts, PortsAppearInOrderAndVanish)
{
    emulator::VirtualMidiPorts ports;
    const auto first = ports.addInput("A");
    const auto second = ports.addInput("B");
    ports.addOutput("A", nullptr);

    EXPECT_EQ(namesOf(ports.getInputs()), juce::StringArray({"A", "B"}));
    EXPECT_EQ(namesOf(ports.getOutputs()), juce::StringArray({"A"}));

    ports.removePort(first);
    // The new A goes to the end of the list under an id of its own, so the old id opens nothing
    // although the name is back.
    const auto again = ports.addInput("A");
    EXPECT_EQ(namesOf(ports.getInputs()), juce::StringArray({"B", "A"}));
    EXPECT_NE(again, first);
    EXPECT_EQ(ports.openInput(first, nullptr), nullptr);
    EXPECT_NE(ports.openInput(second, nullptr), nullptr);
}

TEST(VirtualMidiPorts, PortsThatFailToOpenStayListed)
{
    emulator::VirtualMidiPorts ports;
    // True as the last argument gives a port that is listed but yields null when opened.
    const auto in = ports.addInput("Pedal", true);
    const auto out = ports.addOutput("Pedal", nullptr, true);

    EXPECT_EQ(ports.getInputs().size(), 1);
    EXPECT_EQ(ports.openInput(in, nullptr), nullptr);
    EXPECT_EQ(ports.openOutput(out), nullptr);
    EXPECT_EQ(ports.openOutput(in), nullptr);
    EXPECT_EQ(ports.openInput(out, nullptr), nullptr);
}

TEST(VirtualMidiPorts, InputDeliversOnItsOwnThreadOnlyWhileStarted)
{
    emulator::VirtualMidiPorts ports;
    const auto id = ports.addInput("Pedal");
    // Declared before the input, and so destroyed after it, because the input is given its
    // address.
    RecordingCallback callback;
    auto input = ports.openInput(id, &callback);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->getName(), "Pedal");

    // The input is not started yet, so 1 is dropped rather than kept for later.
    ports.sendToInput(id, sysExMessage(1));
    input->start();
    ports.sendToInput(id, sysExMessage(2));
    ports.sendToInput(id, sysExMessage(3));
    // Without this wait, stop could come before the other thread has delivered 2 and 3.
    ASSERT_TRUE(ports.waitUntilDelivered(id, 10000));
    input->stop();
    ports.sendToInput(id, sysExMessage(4));
    // Gives a 4 delivered in spite of the stop the time to show up before the record is checked.
    ASSERT_TRUE(ports.waitUntilDelivered(id, 10000));

    EXPECT_EQ(callback.getValues(), std::vector<int>({2, 3}));
    // The callback is expected to get a null source both times. The vector is read without the
    // lock, which relies on delivery having ended.
    EXPECT_EQ(callback.sources, std::vector<juce::MidiInput*>(2, nullptr));
    EXPECT_NE(callback.threads.front(), std::this_thread::get_id());
}

TEST(VirtualMidiPorts, VanishedPortsDeliverAndTakeNothing)
{
    emulator::VirtualMidiPorts ports;
    std::atomic<int> taken{0};
    const auto in = ports.addInput("Pedal");
    const auto out = ports.addOutput("Pedal", [&](const juce::MidiMessage&) { ++taken; });
    RecordingCallback callback;
    auto input = ports.openInput(in, &callback);
    auto output = ports.openOutput(out);
    ASSERT_NE(output, nullptr);
    input->start();

    output->sendMessageNow(sysExMessage(1));
    ports.sendToInput(in, sysExMessage(1));
    ports.waitUntilDelivered(in, 10000);

    ports.removePort(in);
    ports.removePort(out);
    // Same names, new ids: what was opened or addressed through the old ids must not reach these
    // ports, so both counts stay at 1.
    ports.addInput("Pedal");
    ports.addOutput("Pedal", [&](const juce::MidiMessage&) { ++taken; });

    output->sendMessageNow(sysExMessage(2));
    EXPECT_FALSE(ports.sendToInput(in, sysExMessage(2)));
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(callback.getValues(), std::vector<int>({1}));
}

TEST(VirtualMidiPorts, OpenedPortsOutliveTheirHandle)
{
    auto device = std::make_unique<emulator::VirtualMidiPorts>();
    std::atomic<int> taken{0};
    const auto out = device->addOutput("Pedal", [&](const juce::MidiMessage&) { ++taken; });

    // The copy opens an id handed out by the original, so both work on the same ports. The opened
    // output must then go on after first the copy and then the original is gone.
    auto handle = std::make_unique<emulator::VirtualMidiPorts>(*device);
    auto output = handle->openOutput(out);
    handle.reset();
    output->sendMessageNow(sysExMessage(1));
    device.reset();
    output->sendMessageNow(sysExMessage(2));
    EXPECT_EQ(taken, 2);
}

TEST(VirtualMidiPorts, DestroyingPortsWhileMessagesFlowIsClean)
{
    // Opened inputs and their callbacks, the output's receiver and its port are destroyed
    // while two threads keep sending; the sanitizers see any late call.
    emulator::VirtualMidiPorts ports;
    for (int round = 0; round < 20; ++round)
    {
        const auto in = ports.addInput("Pedal");
        // The receiver holds its own share of the counter through the captured copy, so the
        // counter lives as long as either side needs it.
        auto taken = std::make_shared<std::atomic<int>>(0);
        const auto out = ports.addOutput("Pedal", [taken](const juce::MidiMessage&) { ++*taken; });
        auto callback = std::make_unique<RecordingCallback>();
        auto input = ports.openInput(in, callback.get());
        auto output = ports.openOutput(out);
        input->start();

        std::atomic<bool> sending{true};
        std::atomic<int> deviceSends{0};
        std::atomic<int> sends{0};
        std::thread device(
            [&]
            {
                for (; sending; ++deviceSends)
                    ports.sendToInput(in, sysExMessage(1));
            });
        std::thread application(
            [&]
            {
                for (; sending; ++sends)
                    output->sendMessageNow(sysExMessage(2));
            });

        // Kept in a flag and asserted after the joins: a failed ASSERT leaves the test at once,
        // and destroying a std::thread that is still joinable terminates the program.
        const bool flowing =
            testsupport::waitUntil([&] { return callback->getValues().size() >= 3; });
        // Delivery has to be over when this returns: the count is taken right after it, and the
        // callback is destroyed further down while the device thread is still sending.
        input.reset();
        const auto delivered = callback->getValues().size();
        // A late delivery needs a chance to show. If 250 sends were counted here, the wait lasts
        // until 350.
        const int deviceSendsAtClose = deviceSends;
        const bool sentAfterClose =
            testsupport::waitUntil([&] { return deviceSends >= deviceSendsAtClose + 100; });
        const auto deliveredAfterClose = callback->getValues().size();
        callback.reset();
        ports.removePort(out);
        const int takenAtRemoval = *taken;
        // Read after the receiver's count, so the 100 further sends waited for all come after that
        // count was taken.
        const int sendsAtRemoval = sends;

        const bool sentAfterRemoval =
            testsupport::waitUntil([&] { return sends >= sendsAtRemoval + 100; });
        sending = false;
        device.join();
        application.join();

        ASSERT_TRUE(flowing) << "round " << round << ": nothing reached the opened input";
        ASSERT_TRUE(sentAfterClose && sentAfterRemoval) << "round " << round << ": sending stalled";
        EXPECT_EQ(deliveredAfterClose, delivered) << "delivered after the input was closed";
        EXPECT_EQ(*taken, takenAtRemoval) << "taken after the output was removed";
        ports.removePort(in);
    }
}

TEST(VirtualMidiPorts, AnOutputReportsWhetherItsPortTookTheMessage)
{
    emulator::VirtualMidiPorts ports;
    std::atomic<int> taken{0};
    const auto out = ports.addOutput("Pedal", [&](const juce::MidiMessage&) { ++taken; });
    // A null receiver still makes a port that takes messages; they just go nowhere.
    const auto deaf = ports.addOutput("Deaf", nullptr);
    auto output = ports.openOutput(out);
    auto deafOutput = ports.openOutput(deaf);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(deafOutput, nullptr);

    EXPECT_TRUE(output->sendMessageNow(sysExMessage(1)));
    EXPECT_TRUE(deafOutput->sendMessageNow(sysExMessage(1))) << "a port without a receiver";

    ports.removePort(out);
    EXPECT_FALSE(output->sendMessageNow(sysExMessage(2))) << "vanished";
    ports.addOutput("Pedal", [&](const juce::MidiMessage&) { ++taken; });
    EXPECT_FALSE(output->sendMessageNow(sysExMessage(3))) << "a new port of the same name";
    EXPECT_EQ(taken, 1);
}
