// The Windows input (midi::WinMmInputPort) on the application's Windows MIDI path over the
// stand-in driver, where the driver's other tests do not reach:
// - its buffers over a long session: the port has 32 and gives each back to the driver once it
//   has read it, so that a driver that puts a few bytes in each buffer (as drivers that return
//   a buffer for every USB packet do) is heard for as long as the port is open, not only until
//   the first 32 buffers are spent;
// - real-time bytes (MIDI clock, active sensing) inside a SysEx buffer: the stand-in's own
//   real-time faults come as short messages of their own, but a driver may leave them in the
//   buffer where they came on the wire, between any two bytes of a reply.
#include "midi/JuceMidiPorts.h"
#include "midi/Midi.h"
#include "midi/SysExProtocol.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"
#include "winmm/DriverRig.h"
#include "winmm/StandInDriverTest.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using winmmtest::DriverRig;
using winmmtest::StandInDriver;
namespace sysex = midi::sysex;

// The port's own count of buffers (midi/WinMmInputPort.cpp), and the bytes on the wire of the
// shortest reply that carries a number: F0, the maker's three bytes, the pedal's two, the
// command, at least one byte of the number, F7.
constexpr int inputBuffers = 32;
constexpr int shortestReplyBytes = 9;

// A reply of a byte a buffer is one driver callback a byte: polls enough for a loaded machine.
constexpr int byteAtATimePolls = 500;

class WindowsInput : public winmmtest::StandInDriverTest
{
};

} // namespace

TEST_F(WindowsInput, EveryReplyOfALongSessionIsHeardWhenTheDriverPutsAByteInEachBuffer)
{
    StandInDriver::configure("{\"pedals\": [" + DriverRig::pedal() + "], \"bufferFillBytes\": 1}");
    // A buffer a byte: these reads need several times the port's buffers.
    constexpr int reads = 12;
    static_assert(reads * shortestReplyBytes > 3 * inputBuffers);
    {
        midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                        DriverRig::timing());
        ASSERT_TRUE(link.open(model::Model::readMidiId(FirmwareClass())));
        const auto installed = juce::String(StandInDriver::report().pedals.at(0).installedNumber);
        for (int i = 0; i < reads; ++i)
            ASSERT_EQ(winmmtest::readNumber(link, byteAtATimePolls), installed) << "read " << i;
    }
    const auto report = StandInDriver::report();
    EXPECT_EQ(report.droppedSysEx, 0) << "the driver had no buffer for a reply";
}

TEST_F(WindowsInput, RealTimeBytesInsideAReplysBufferAreLeftOutAndTheReplyArrivesWhole)
{
    // The pedal reads the request but leaves the answer to this test.
    StandInDriver::configure("{\"pedals\": [" + DriverRig::pedal("\"unansweredReads\": 1000000") +
                             "]}");
    midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                    DriverRig::timing());
    ASSERT_TRUE(link.open(model::Model::readMidiId(FirmwareClass())));

    auto data = sysex::header(link.getMidiIdHigh(), link.getMidiIdLow());
    data.add(0x04);
    for (int i = 0; i < 20; ++i)
        data.add((juce::uint8)(i * 5 % 0x80));
    // A clock byte and an active-sensing byte among the reply's bytes, where the wire put them.
    auto wire = sysex::frame(data);
    wire.insert(wire.size() - 1, 0xFE);
    wire.insert(wire.size() / 2, 0xF8);
    wire.insert(1, 0xF8);

    EXPECT_EQ(winmmtest::replyFromThePedalsDevice(link, wire), std::optional(data))
        << "the reply was broken by the real-time bytes inside it";
}
