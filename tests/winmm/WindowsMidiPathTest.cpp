// The link and the worker on the application's Windows MIDI path (midi::JuceMidiPorts, on
// JUCE's WinMM code and the project's own WinMM output) over the stand-in driver.
#include "midi/JuceMidiPorts.h"
#include "midi/Midi.h"
#include "midi/SysExProtocol.h"
#include "midi/WinMmOutputPort.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"
#include "support/MessageLoop.h"
#include "winmm/DriverRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{

using winmmtest::DriverRig;
using winmmtest::StandInDriver;
namespace sysex = midi::sysex;

const juce::String gsSynthName = "Microsoft GS Wavetable Synth";
const juce::String gsSynth = "{\"name\": \"" + gsSynthName + "\", \"hasInput\": false}";
const juce::String otherDeviceName = "Other Maker Keys";
const juce::String otherDevice = "{\"name\": \"" + otherDeviceName + "\"}";
const juce::String successText = "Firmware upgrade successful";
constexpr int installedNumber = 268500000;
constexpr int reportTimeoutMs = 10000;

juce::uint16 imageMidiId()
{
    return model::Model::readMidiId(FirmwareClass());
}

juce::String settings(const juce::String& pedals, const juce::String& more = {})
{
    return "{\"devicesBefore\": [" + gsSynth + "], \"devicesAfter\": [" + otherDevice +
           "], \"pedals\": [" + pedals + "]" + (more.isEmpty() ? juce::String() : ", " + more) +
           "}";
}

bool onlyCommands(const std::vector<winmmtest::DriverMessage>& messages, std::vector<int> allowed)
{
    return std::all_of(
        messages.begin(), messages.end(),
        [&](const auto& m)
        { return std::find(allowed.begin(), allowed.end(), m.command) != allowed.end(); });
}

std::optional<juce::String> readNumber(midi::Midi& link)
{
    juce::Array<juce::uint8> reply;
    const auto request =
        sysex::buildRequest(link.getMidiIdHigh(), link.getMidiIdLow(), sysex::readNumber, false);
    if (!link.sendRequest(request, reply, DriverRig::timing().requestPolls))
        return std::nullopt;
    return sysex::readNumberReply(reply, true);
}

std::unique_ptr<midi::MidiOutputPort> openPedalOutput(midi::JuceMidiPorts& ports)
{
    for (const auto& output : ports.getOutputs())
        if (output.name == "Pivlen boot")
            return ports.openOutput(output.identifier);
    return nullptr;
}

juce::MidiMessage readNumberRequest()
{
    const auto midiId = imageMidiId();
    const auto bytes = sysex::frame(sysex::buildRequest(
        (juce::uint8)(midiId >> 8), (juce::uint8)(midiId & 0xFF), sysex::readNumber, false));
    return juce::MidiMessage(bytes.getRawDataPointer(), bytes.size());
}

class WindowsMidiPath : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StandInDriver::isLoaded())
            << "the stand-in winmm.dll is not loaded: run with WINEDLLOVERRIDES=winmm=n beside it";
    }

    void TearDown() override { winmmtest::emptyDriver(); }

    // What the pedal, the GS synth and the other device received, once the run is over.
    static void expectNothingButProbesElsewhere(const winmmtest::DriverReport& report)
    {
        EXPECT_TRUE(report.devices.at(gsSynthName).empty()) << "the GS synth got a message";
        EXPECT_TRUE(onlyCommands(report.devices.at(otherDeviceName), {sysex::probe}));
    }
};

} // namespace

TEST_F(WindowsMidiPath, UnattendedUpdateSucceedsAndReachesOnlyThePedal)
{
    DriverRig rig(settings(DriverRig::pedal()));
    ASSERT_TRUE(rig.runToVerdict());
    EXPECT_EQ(rig.exitCode(), 0);
    EXPECT_TRUE(rig.texts().contains(successText));

    const auto report = StandInDriver::report();
    ASSERT_EQ(report.pedals.size(), 1u);
    winmmtest::expectWholeImageWrittenInOrder(report.pedals[0]);
    EXPECT_EQ(report.pedals[0].installedNumber, FirmwareClass().getSvnNumber());
    expectNothingButProbesElsewhere(report);
}

TEST_F(WindowsMidiPath, ThePedalIsFoundAndReadHoweverTheDriverFillsBuffersAndNamesIdentifiers)
{
    struct Row
    {
        const char* name;
        int bufferFillBytes;
        bool interfacePaths;
    };
    for (const auto& row :
         {Row{"whole buffers", 0, true}, Row{"five bytes a buffer", 5, true},
          Row{"one byte a buffer", 1, true}, Row{"names for identifiers", 0, false}})
    {
        SCOPED_TRACE(row.name);
        StandInDriver::configure(
            settings(DriverRig::pedal(),
                     "\"bufferFillBytes\": " + juce::String(row.bufferFillBytes) +
                         ", \"interfacePaths\": " + (row.interfacePaths ? "true" : "false")));
        {
            midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                            DriverRig::timing());
            ASSERT_TRUE(link.open(imageMidiId()));
            juce::String name;
            link.getDeviceName(name);
            EXPECT_EQ(name, "Pivlen boot");
            EXPECT_EQ(readNumber(link), juce::String(installedNumber));
        }
        EXPECT_EQ(StandInDriver::report().droppedSysEx, 0);
        winmmtest::emptyDriver();
    }
}

TEST_F(WindowsMidiPath, AReplyLongerThanAnInputBufferArrivesWhole)
{
    StandInDriver::configure(settings(DriverRig::pedal("\"unansweredReads\": 1000000")));
    midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                    DriverRig::timing());
    ASSERT_TRUE(link.open(imageMidiId()));

    // A data reply of 302 bytes on the wire, more than one of the framework's 256-byte buffers.
    auto data = sysex::header(link.getMidiIdHigh(), link.getMidiIdLow());
    data.add(0x04);
    for (int i = 0; i < 294; ++i)
        data.add((juce::uint8)(i % 0x80));
    const auto wire = sysex::frame(data);
    ASSERT_GT(wire.size(), 256);

    juce::Array<juce::uint8> reply;
    bool answered = false;
    std::thread requester(
        [&]
        {
            const auto request = sysex::buildRequest(link.getMidiIdHigh(), link.getMidiIdLow(),
                                                     sysex::readNumber, false);
            answered = link.sendRequest(request, reply, 1000);
        });
    const bool asked = testsupport::pumpUntil(
        []
        {
            const auto pedals = StandInDriver::report().pedals;
            return !pedals.empty() && pedals[0].commands().back() == sysex::readNumber;
        },
        reportTimeoutMs);
    EXPECT_TRUE(asked && StandInDriver::sendFromDevice("Pivlen boot", wire));
    requester.join();

    EXPECT_TRUE(answered);
    EXPECT_EQ(reply, data);
}

TEST_F(WindowsMidiPath, APortHeldByAnotherProgramIsNotTheLinksAndGetsNothing)
{
    StandInDriver::configure(settings(DriverRig::pedal(), "\"heldPorts\": [\"Pivlen boot\"]"));
    {
        midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                        DriverRig::timing());
        EXPECT_FALSE(link.open(imageMidiId()));
    }
    const auto report = StandInDriver::report();
    EXPECT_TRUE(report.pedals.at(0).received.empty());
    expectNothingButProbesElsewhere(report);
}

TEST_F(WindowsMidiPath, AnOutputWhoseIdentifierIsGoneOpensNothing)
{
    StandInDriver::configure(settings(DriverRig::pedal()));
    midi::JuceMidiPorts ports(DriverRig::timing());
    juce::String pedalOutput;
    for (const auto& output : ports.getOutputs())
        if (output.name == "Pivlen boot")
            pedalOutput = output.identifier;
    ASSERT_TRUE(pedalOutput.isNotEmpty());

    // The pedal's ports go away, as at its restart.
    StandInDriver::configure("{\"devicesBefore\": [" + gsSynth + "]}");
    EXPECT_EQ(ports.openOutput(pedalOutput), nullptr);
    // The framework's own output would have opened the GS synth in its place.
    EXPECT_NE(juce::MidiOutput::openDevice(pedalOutput), nullptr);
}

TEST_F(WindowsMidiPath, APedalVanishingMidTransferEndsInFailureWithoutHanging)
{
    // The pedal does not come back: a few searches show it as well as the thirty.
    auto timing = DriverRig::timing();
    timing.reconnectAttempts = 3;

    for (const auto* vanishedSend : {"neverDone", "doneWithError"})
    {
        SCOPED_TRACE(vanishedSend);
        DriverRig rig(settings(DriverRig::pedal("\"vanishAfterBlocks\": 100"),
                               "\"doneDelayMs\": 20, \"vanishedSend\": \"" +
                                   juce::String(vanishedSend) + "\""),
                      timing);
        ASSERT_TRUE(rig.runToVerdict());
        EXPECT_EQ(rig.exitCode(), -1);
        EXPECT_FALSE(rig.texts().contains(successText));

        const auto report = StandInDriver::report();
        EXPECT_FALSE(report.pedals.at(0).present);
        EXPECT_EQ(report.pedals.at(0).flash.size(), 100u);
        expectNothingButProbesElsewhere(report);
    }
}

TEST_F(WindowsMidiPath, ClosingRightAfterThePedalVanishedEndsWithinTheWorkersTime)
{
    for (const auto* vanishedSend : {"neverDone", "doneWithError"})
    {
        SCOPED_TRACE(vanishedSend);
        DriverRig rig(settings(DriverRig::pedal("\"vanishAfterBlocks\": 100"),
                               "\"doneDelayMs\": 20, \"vanishedSend\": \"" +
                                   juce::String(vanishedSend) + "\""));
        rig.start();
        ASSERT_TRUE(testsupport::pumpUntil(
            []
            {
                const auto pedals = StandInDriver::report().pedals;
                return !pedals.empty() && !pedals[0].present;
            },
            60000));
        const auto closing = rig.deleteWorker();
        EXPECT_TRUE(closing.endedByItself);
        EXPECT_LT(closing.milliseconds, DriverRig::timing().stopTimeoutMs);
    }
}

TEST_F(WindowsMidiPath, OfTwoIdenticalPedalsOnlyTheOneWhosePortsWereKeptGetsTheFirmware)
{
    DriverRig rig(settings(DriverRig::pedal() + ", " + DriverRig::pedal()));
    ASSERT_TRUE(rig.runToVerdict());

    const auto report = StandInDriver::report();
    ASSERT_EQ(report.pedals.size(), 2u);
    winmmtest::expectWholeImageWrittenInOrder(report.pedals[0]);
    EXPECT_TRUE(onlyCommands(report.pedals[1].received, {sysex::probe, sysex::readNumber}));
    EXPECT_TRUE(report.pedals[1].flash.empty());
    // After its restart the updated pedal is listed after the other one, still in boot mode,
    // which answers the search first and reports its old number: the run fails rather than
    // taking another pedal's word for success.
    EXPECT_EQ(rig.exitCode(), -1);
    expectNothingButProbesElsewhere(report);
}

TEST_F(WindowsMidiPath, PortsNamedTheWayTheNewerMidiServiceNamesThemAreFound)
{
    const struct
    {
        const char* name;
        const char* inputSuffix;
        const char* outputSuffix;
    } cases[] = {
        {"the input named with its port", " _ MIDI IN", ""},
        {"the output named with its port", "", " _ MIDI OUT"},
        {"a group on both", " (1) Gr 1", " (1) Gr 1"},
        {"a group on the input", " (1) Gr 1", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StandInDriver::configure(
            settings(DriverRig::pedal(), "\"inputSuffix\": \"" + juce::String(c.inputSuffix) +
                                             "\", \"outputSuffix\": \"" +
                                             juce::String(c.outputSuffix) + "\""));
        {
            midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                            DriverRig::timing());
            ASSERT_TRUE(link.open(imageMidiId()));
            juce::String name;
            link.getDeviceName(name);
            EXPECT_EQ(name, "Pivlen boot" + juce::String(c.inputSuffix));
            EXPECT_EQ(readNumber(link), juce::String(installedNumber));
        }
        expectNothingButProbesElsewhere(StandInDriver::report());
        winmmtest::emptyDriver();
    }
}

TEST_F(WindowsMidiPath, ADriverSlowToFinishMessagesDelaysEachDataMessageByItsPauseAfterIt)
{
    constexpr int doneDelayMs = 10;
    DriverRig rig(settings(DriverRig::pedal(), "\"doneDelayMs\": " + juce::String(doneDelayMs)));
    ASSERT_TRUE(rig.runToVerdict());
    EXPECT_EQ(rig.exitCode(), 0);

    const auto report = StandInDriver::report();
    winmmtest::expectWholeImageWrittenInOrder(report.pedals.at(0));
    std::vector<double> arrivals;
    for (const auto& message : report.pedals.at(0).received)
        if (message.command == sysex::dataBlock)
            arrivals.push_back(message.ms);
    ASSERT_GT(arrivals.size(), 1u);
    double shortest = 1e9;
    for (size_t i = 1; i < arrivals.size(); ++i)
        shortest = std::min(shortest, arrivals[i] - arrivals[i - 1]);
    EXPECT_GE(shortest, DriverRig::timing().autoDataPauseMs + doneDelayMs);
}

TEST_F(WindowsMidiPath, AHeaderWhoseUnprepareFailedIsNeverFreedWhileTheDriverHoldsIt)
{
    StandInDriver::configure(settings(DriverRig::pedal(), "\"unprepareFails\": true"));
    {
        midi::JuceMidiPorts ports(DriverRig::timing());
        auto output = openPedalOutput(ports);
        ASSERT_NE(output, nullptr);
        // Finished, but the driver keeps it prepared: the message counts as failed.
        EXPECT_FALSE(output->sendMessageNow(readNumberRequest()));
        EXPECT_FALSE(output->sendMessageNow(readNumberRequest()));
    }
    // Closing the handle, the driver cleared the prepared flag of the header it still held.
    const auto report = StandInDriver::report();
    EXPECT_EQ(report.openHandles, 0);
    EXPECT_EQ(report.freedHeaderWrites, 0);
    EXPECT_EQ(report.pedals.at(0).commands(), std::vector<int>{sysex::readNumber});
}

TEST_F(WindowsMidiPath, ClosingProbedPortsResetsNothingAndSendsNoNoteOffs)
{
    StandInDriver::configure(settings(DriverRig::pedal()));
    {
        midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                        DriverRig::timing());
        ASSERT_TRUE(link.open(imageMidiId()));
        EXPECT_EQ(readNumber(link), juce::String(installedNumber));
    }
    // The link's outputs are closed by now; the framework closes its inputs later.
    const auto report = StandInDriver::report();
    EXPECT_EQ(report.resets, 0);
    // Only SysEx reached the devices probed: a reset would have sent note-offs to each.
    EXPECT_TRUE(onlyCommands(report.pedals.at(0).received, {sysex::probe, sysex::readNumber}));
    expectNothingButProbesElsewhere(report);
}

TEST_F(WindowsMidiPath, ASysExCutShortByAResetIsEndedWithALoneEndOfExclusive)
{
    StandInDriver::configure(settings(DriverRig::pedal(), "\"stallAtLongMessage\": 1"));
    auto timing = DriverRig::timing();
    timing.sendDoneTimeoutMs = 50;
    const auto request = readNumberRequest();
    {
        midi::JuceMidiPorts ports(timing);
        auto output = openPedalOutput(ports);
        ASSERT_NE(output, nullptr);
        EXPECT_FALSE(output->sendMessageNow(request));
        EXPECT_FALSE(output->sendMessageNow(request)) << "a port that failed sends nothing more";
    }
    const auto report = StandInDriver::report();
    EXPECT_EQ(report.resets, 1);
    // The first half of the message, the driver's note-offs of its reset, the lone byte.
    const auto& received = report.pedals.at(0).received;
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received.front().size, request.getRawDataSize() / 2);
    EXPECT_EQ(received.front().first, 0xF0);
    EXPECT_NE(received.front().last, 0xF7);
    for (size_t i = 1; i + 1 < received.size(); ++i)
        EXPECT_EQ(received[i].first & 0xF0, 0xB0) << "message " << i;
    EXPECT_EQ(received.back().size, 1);
    EXPECT_EQ(received.back().first, 0xF7);
    EXPECT_EQ(report.freedHeaderWrites, 0);
}

TEST_F(WindowsMidiPath, ABusyCloseIsTriedAgainAndAPortNeverLetGoOfIsReported)
{
    const auto timing = DriverRig::timing();
    struct Row
    {
        const char* name;
        int closeBusyTries;
        bool closed;
    };
    // In this order: the port left held is reported for the rest of the process.
    for (const auto& row :
         {Row{"the driver lets go on the last try", timing.closeAttempts - 1, true},
          Row{"the driver never lets go", -1, false}})
    {
        SCOPED_TRACE(row.name);
        StandInDriver::configure(settings(
            DriverRig::pedal(), "\"closeBusyTries\": " + juce::String(row.closeBusyTries)));
        {
            midi::JuceMidiPorts ports(timing);
            auto output = openPedalOutput(ports);
            ASSERT_NE(output, nullptr);
            EXPECT_TRUE(output->sendMessageNow(readNumberRequest()));
        }
        const auto report = StandInDriver::report();
        EXPECT_EQ(report.openHandles, row.closed ? 0 : 1);
        EXPECT_EQ(report.resets, 0);
        EXPECT_EQ(midi::WinMmOutputPort::wasAPortLeftHeld(), !row.closed);
        midi::JuceMidiPorts ports(timing);
        EXPECT_EQ(openPedalOutput(ports) != nullptr, row.closed);
        StandInDriver::configure("{}");
    }
}

TEST_F(WindowsMidiPath, AnUpdateOverADriverThatFinishesHeadersWhenBufferedArrivesWholeAndInOrder)
{
    DriverRig rig(
        settings(DriverRig::pedal(), "\"doneWhenBuffered\": true, \"deliveryJitterMs\": 4"));
    ASSERT_TRUE(rig.runToVerdict());
    EXPECT_EQ(rig.exitCode(), 0);

    const auto report = StandInDriver::report();
    winmmtest::expectWholeImageWrittenInOrder(report.pedals.at(0));
    EXPECT_EQ(report.pedals.at(0).installedNumber, FirmwareClass().getSvnNumber());
    EXPECT_EQ(report.resets, 0);
    EXPECT_EQ(report.freedHeaderWrites, 0);
    expectNothingButProbesElsewhere(report);
}
