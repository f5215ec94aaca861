// A driver that is slow but works, on the application's Windows MIDI path over the stand-in
// driver: a message finished late, but within Timing::sendDoneTimeoutMs, is taken; a call that
// returns late, but within Timing::driverCallTimeoutMs, leaves its port in use; one past it
// costs the search it was made in, not the run. Each bound is the one the documentation gives,
// not a shorter wait of the port's own.
#include "controller/StatusText.h"
#include "midi/JuceMidiPorts.h"
#include "midi/Midi.h"
#include "midi/SysExProtocol.h"
#include "midi/WinMmInputPort.h"
#include "midi/WinMmOutputPort.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"
#include "support/MessageLoop.h"
#include "winmm/DriverRig.h"
#include "winmm/StandInDriverTest.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using winmmtest::DriverRig;
using winmmtest::StandInDriver;
namespace sysex = midi::sysex;

constexpr const char* pedalPort = "Pivlen boot";

juce::uint16 imageMidiId()
{
    return model::Model::readMidiId(FirmwareClass());
}

juce::MidiMessage readNumberRequest()
{
    const auto midiId = imageMidiId();
    const auto bytes = sysex::frame(sysex::buildRequest(
        sysex::highByte(midiId), sysex::lowByte(midiId), sysex::readNumber, false));
    return juce::MidiMessage(bytes.getRawDataPointer(), bytes.size());
}

juce::String identifierOf(const juce::Array<juce::MidiDeviceInfo>& ports)
{
    for (const auto& port : ports)
        if (port.name == pedalPort)
            return port.identifier;
    return {};
}

class SlowDriver : public winmmtest::StandInDriverTest
{
};

} // namespace

TEST_F(SlowDriver, AMessageFinishedLateButWithinTheSendBoundIsTakenWithoutAReset)
{
    const auto timing = DriverRig::timing();
    // Far past the 100 ms the port gives a driver after a reset, far inside the send bound.
    constexpr int doneDelayMs = 300;
    ASSERT_GE(timing.sendDoneTimeoutMs, 3 * doneDelayMs);
    StandInDriver::configure("{\"pedals\": [" + DriverRig::pedal() +
                             "], \"doneDelayMs\": " + juce::String(doneDelayMs) + "}");
    {
        midi::JuceMidiPorts ports(timing);
        auto output = ports.openOutput(identifierOf(ports.getOutputs()));
        ASSERT_NE(output, nullptr);
        EXPECT_TRUE(output->sendMessageNow(readNumberRequest()));
        EXPECT_TRUE(output->sendMessageNow(readNumberRequest()))
            << "the port took the slow driver for a gone device";
    }
    const auto report = StandInDriver::report();
    EXPECT_EQ(report.resets, 0);
    EXPECT_EQ(report.pedals.at(0).commands(),
              (std::vector<int>{sysex::readNumber, sysex::readNumber}));
    EXPECT_EQ(report.freedHeaderWrites, 0);
}

TEST_F(SlowDriver, PortsWhoseCallsReturnLateButWithinTheCallBoundFindAndReadThePedal)
{
    // Each of these calls on the pedal's ports returns only after this long: many times what a
    // working driver takes, far inside the bound of a driver call.
    constexpr int callMs = 100;
    ASSERT_GE(DriverRig::timing().driverCallTimeoutMs, 3 * callMs);
    juce::StringArray slow;
    for (const auto* call : {"midiInOpen", "midiInStart", "midiOutOpen", "midiOutLongMsg"})
        slow.add("{\"port\": \"" + juce::String(pedalPort) + "\", \"call\": \"" + call +
                 "\", \"from\": 1, \"ms\": " + juce::String(callMs) + "}");
    StandInDriver::configure("{\"pedals\": [" + DriverRig::pedal() + "], \"blockedCalls\": [" +
                             slow.joinIntoString(", ") + "]}");

    juce::String input, output;
    {
        auto ports = std::make_unique<midi::JuceMidiPorts>(DriverRig::timing());
        input = identifierOf(ports->getInputs());
        output = identifierOf(ports->getOutputs());
        midi::Midi link(std::move(ports), false, DriverRig::timing());
        ASSERT_TRUE(link.open(imageMidiId())) << "the pedal behind a slow driver was not found";
        const auto installed = StandInDriver::report().pedals.at(0).installedNumber;
        EXPECT_EQ(winmmtest::readNumber(link), juce::String(installed));
    }
    EXPECT_GT(StandInDriver::report().blockedCalls, 0) << "no call was slow";
    EXPECT_FALSE(midi::WinMmInputPort::isStuck(input)) << "a slow input was left alone";
    EXPECT_FALSE(midi::WinMmOutputPort::isStuck(output)) << "a slow output was left alone";
}

TEST_F(SlowDriver, AnOpenPastTheCallBoundCostsOneSearchNotTheRun)
{
    // Half as long again as the bound: given up on, then back. The late open's handle is
    // closed on the port's own thread, and a later search tries the port again.
    const auto timing = DriverRig::timing();
    const int slowMs = timing.driverCallTimeoutMs * 3 / 2;
    struct Row
    {
        const char* name;
        /** The port as the pedal names it: "Pivlen boot" at start-up, "Pivlen" once back. */
        const char* port;
        const char* call;
        int expectedExitCode;
    };
    for (const auto& row : {
             Row{"the restarted pedal's first output open", "Pivlen", "midiOutOpen", 0},
             Row{"the restarted pedal's first input open", "Pivlen", "midiInOpen", 0},
             // Looked for once: that search finds nothing, and nothing is written.
             Row{"the pedal's first output open at start-up", pedalPort, "midiOutOpen", -1},
         })
    {
        SCOPED_TRACE(row.name);
        const juce::String blocked =
            "\"blockedCalls\": [{\"port\": \"" + juce::String(row.port) + "\", \"call\": \"" +
            row.call + "\", \"from\": 1, \"to\": 1, \"ms\": " + juce::String(slowMs) + "}]";
        DriverRig rig("{\"pedals\": [" + DriverRig::pedal() + "], " + blocked + "}", timing);
        // Handles an earlier test in this process left with the driver stay open.
        const int leftBefore = StandInDriver::report().openHandles;
        ASSERT_TRUE(rig.runToVerdict());
        EXPECT_EQ(rig.exitCode(), row.expectedExitCode);

        const auto report = StandInDriver::report();
        EXPECT_EQ(report.blockedCalls, 1);
        const auto& pedal = report.pedals.at(0);
        if (row.expectedExitCode == 0)
        {
            EXPECT_TRUE(rig.texts().contains(controller::statusText::succeeded));
            winmmtest::expectWholeImageWrittenInOrder(pedal, rig.image());
            EXPECT_EQ(pedal.installedNumber, rig.image().getSvnNumber());
        }
        else
        {
            EXPECT_TRUE(pedal.received.empty()) << "the search reached a port it gave up on";
        }
        EXPECT_TRUE(rig.deleteWorker().endedByItself);
        // The pedal's pair, once read back, stays with the link until the program ends.
        const int expectedOpen = leftBefore + (row.expectedExitCode == 0 ? 2 : 0);
        EXPECT_TRUE(testsupport::pumpUntil(
            [expectedOpen] { return StandInDriver::report().openHandles == expectedOpen; },
            10 * slowMs))
            << "the late open's handle was never closed: " << StandInDriver::report().openHandles
            << " open, " << expectedOpen << " expected";
    }
}
