// The computer's ports (midi::JuceMidiPorts) on a real ALSA sequencer: inputs closed, stopped,
// opened and started in any order go on being heard. The framework serves every input from
// one thread that ends when no input is started and cannot be started again until it has
// ended, so without AlsaInputThreadKeeper an input started within that thread's last poll is
// never heard. These tests need the sequencer's "Midi Through" port (snd-seq-dummy), which
// echoes what is written to it: the real USB-MIDI stack's guest has it
// (tools/real-stack); elsewhere they are skipped.
#include "midi/JuceMidiPorts.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace
{

const juce::String throughPortName = "Midi Through Port-0";
constexpr int deliveryTimeoutMs = 2000;

bool hasSequencer()
{
    return juce::File("/dev/snd/seq").exists();
}

class CountingCallback final : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        if (message.isSysEx())
            ++sysExCount;
    }

    std::atomic<int> sysExCount{0};
};

juce::String identifierOf(const juce::Array<juce::MidiDeviceInfo>& ports)
{
    for (const auto& port : ports)
        if (port.name == throughPortName)
            return port.identifier;
    return {};
}

class AlsaInputThread : public testing::Test
{
public:
    std::unique_ptr<midi::MidiInputPort> openStarted()
    {
        auto input = ports.openInput(inputId, &callback);
        if (input != nullptr)
            input->start();
        return input;
    }

protected:
    void SetUp() override
    {
        if (!hasSequencer())
            GTEST_SKIP() << "no ALSA sequencer on this machine";
        inputId = identifierOf(ports.getInputs());
        const auto outputId = identifierOf(ports.getOutputs());
        ASSERT_TRUE(inputId.isNotEmpty() && outputId.isNotEmpty())
            << "the sequencer lists no " << throughPortName;
        // An output stays open throughout, as the pedal's does in a search, so the framework's
        // client lives on between the inputs' closes and opens.
        output = ports.openOutput(outputId);
        ASSERT_NE(output, nullptr);
    }

    /** Whether a SysEx written to the through port now comes back to the started input. */
    bool isHeard()
    {
        const int before = callback.sysExCount;
        const juce::uint8 data[] = {0x7D, 0x01, 0x02};
        output->sendMessageNow(juce::MidiMessage::createSysExMessage(data, (int)sizeof(data)));
        return testsupport::waitUntil([&] { return callback.sysExCount > before; },
                                      deliveryTimeoutMs);
    }

    midi::JuceMidiPorts ports;
    juce::String inputId;
    std::unique_ptr<midi::MidiOutputPort> output;
    CountingCallback callback;
};

struct Order
{
    const char* name;
    // Leaves one input open and started.
    std::function<std::unique_ptr<midi::MidiInputPort>(AlsaInputThread&)> run;
};

TEST_F(AlsaInputThread, AnInputIsHeardWhateverOrderInputsWereClosedAndOpenedIn)
{
    const std::vector<Order> orders{
        {"the only input closed, another opened at once",
         [](AlsaInputThread& t)
         {
             auto first = t.openStarted();
             first.reset();
             return t.openStarted();
         }},
        {"the only input stopped and started again at once",
         [](AlsaInputThread& t)
         {
             auto input = t.openStarted();
             input->stop();
             input->start();
             return input;
         }},
        {"a new input opened before the old one is closed",
         [](AlsaInputThread& t)
         {
             auto first = t.openStarted();
             auto second = t.openStarted();
             first.reset();
             return second;
         }},
        {"ten closes and opens in a row",
         [](AlsaInputThread& t)
         {
             auto input = t.openStarted();
             for (int i = 0; i < 10; ++i)
             {
                 input.reset();
                 input = t.openStarted();
             }
             return input;
         }},
    };
    for (const auto& order : orders)
    {
        SCOPED_TRACE(order.name);
        auto input = order.run(*this);
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(isHeard());
    }
}

TEST_F(AlsaInputThread, TheKeepersOwnPortIsNotListedAsAnOutput)
{
    auto input = openStarted();
    ASSERT_NE(input, nullptr);
    for (const auto& port : ports.getOutputs())
        EXPECT_FALSE(port.name.containsIgnoreCase("keeper")) << port.name;
    // Every other program sees it: the sequencer lists it, but not through these ports.
    bool listedByFramework = false;
    for (const auto& port : juce::MidiOutput::getAvailableDevices())
        listedByFramework = listedByFramework || port.name.containsIgnoreCase("keeper");
    EXPECT_TRUE(listedByFramework);
}

} // namespace
