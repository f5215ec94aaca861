// The link and the worker on the application's Windows MIDI path (midi::JuceMidiPorts, on
// JUCE's WinMM code and the project's own WinMM output) over the stand-in driver.
#include "controller/StatusText.h"
#include "midi/JuceMidiPorts.h"
#include "midi/Midi.h"
#include "midi/SysExProtocol.h"
#include "midi/WinMmOutputPort.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"
#include "support/MessageLoop.h"
#include "support/SmallImage.h"
#include "support/WaitUntil.h"
#include "winmm/DriverRig.h"
#include "winmm/StandInDriverTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
const juce::String successText = controller::statusText::succeeded;
// The pedal's output as the newer MIDI service names it, which pairs with its input by name.
constexpr const char* outputOnlyName = "Pivlen boot _ MIDI OUT";
constexpr int installedNumber = 268500000;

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

// What the run showed and what the pedals received, for the message of a failed check.
std::string describe(const DriverRig& rig)
{
    juce::String text = "shown: " + rig.texts().joinIntoString(" | ");
    for (const auto& pedal : StandInDriver::report().pedals)
        text << "; a pedal received " << (int)pedal.received.size() << " messages, last command "
             << (pedal.received.empty() ? -1 : pedal.received.back().command) << ", "
             << (int)pedal.flash.size() << " blocks, " << (pedal.present ? "present" : "gone")
             << (pedal.bootMode ? " in boot mode" : " in normal mode") << " after "
             << pedal.restarts << " restarts";
    return text.toStdString();
}

juce::String pedalOutputIdentifier(midi::JuceMidiPorts& ports)
{
    for (const auto& output : ports.getOutputs())
        if (output.name == "Pivlen boot")
            return output.identifier;
    return {};
}

std::unique_ptr<midi::MidiOutputPort> openPedalOutput(midi::JuceMidiPorts& ports)
{
    return ports.openOutput(pedalOutputIdentifier(ports));
}

juce::MidiMessage readNumberRequest()
{
    const auto midiId = imageMidiId();
    const auto bytes = sysex::frame(sysex::buildRequest(
        (juce::uint8)(midiId >> 8), (juce::uint8)(midiId & 0xFF), sysex::readNumber, false));
    return juce::MidiMessage(bytes.getRawDataPointer(), bytes.size());
}

class WindowsMidiPath : public winmmtest::StandInDriverTest
{
protected:
    // What the GS synth and the other device received, once the run is over: a search that
    // probes every output, theirs too, but sends them nothing else.
    static void expectNothingButProbesElsewhere(const winmmtest::DriverReport& report)
    {
        EXPECT_TRUE(onlyCommands(report.devices.at(gsSynthName), {sysex::probe}));
        EXPECT_TRUE(onlyCommands(report.devices.at(otherDeviceName), {sysex::probe}));
    }
};

} // namespace

TEST_F(WindowsMidiPath, UnattendedUpdateSucceedsAndReachesOnlyThePedal)
{
    DriverRig rig(settings(DriverRig::pedal()));
    ASSERT_TRUE(rig.runToVerdict()) << rig.texts().joinIntoString(" | ");
    EXPECT_EQ(rig.exitCode(), 0);
    EXPECT_TRUE(rig.texts().contains(successText)) << rig.texts().joinIntoString(" | ");

    const auto report = StandInDriver::report();
    ASSERT_EQ(report.pedals.size(), 1u);
    winmmtest::expectWholeImageWrittenInOrder(report.pedals[0], rig.image());
    EXPECT_EQ(report.pedals[0].installedNumber, rig.image().getSvnNumber());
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
            EXPECT_EQ(winmmtest::readNumber(link), juce::String(installedNumber));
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

    EXPECT_EQ(winmmtest::replyFromThePedalsDevice(link, wire), std::optional(data));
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

TEST_F(WindowsMidiPath, APedalVanishingMidTransferEndsInFailureWithinMomentsOfTheLostMessage)
{
    // Waiting for a restart would take longer than this before the first search: an end
    // sooner shows the lost message ended the update by itself.
    auto timing = DriverRig::timing();
    timing.reconnectPauseMs = 5000;
    timing.reconnectAttempts = 3;

    for (const auto* vanishedSend : {"neverDone", "doneWithError"})
    {
        SCOPED_TRACE(vanishedSend);
        DriverRig rig(settings(DriverRig::pedal("\"vanishAfterBlocks\": 100"),
                               "\"doneDelayMs\": 20, \"vanishedSend\": \"" +
                                   juce::String(vanishedSend) + "\""),
                      timing);
        rig.start();
        ASSERT_TRUE(testsupport::pumpUntil(
            []
            {
                const auto pedals = StandInDriver::report().pedals;
                return !pedals.empty() && !pedals[0].present;
            },
            60000));
        const double vanishedAt = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE(rig.waitForVerdict());
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - vanishedAt, timing.reconnectPauseMs);
        EXPECT_EQ(rig.exitCode(), -1);
        EXPECT_FALSE(rig.texts().contains(successText));

        const auto report = StandInDriver::report();
        EXPECT_FALSE(report.pedals.at(0).present);
        EXPECT_EQ(report.pedals.at(0).flash.size(), 100u);
        // The lost message is either refused at once or taken and never delivered, as the
        // device goes; nothing is offered after it.
        EXPECT_LE(report.sendsToGoneDevice, 1) << "messages after the lost one";
        EXPECT_EQ(report.freedHeaderWrites, 0);
        expectNothingButProbesElsewhere(report);
    }
}

TEST_F(WindowsMidiPath, APedalThatVanishesWithItsInputNeverLetGoEndsTheRunWithoutAHang)
{
    // The link's input is open when the pedal goes; its close then answers "still playing"
    // for good, as under Windows' newer MIDI service.
    DriverRig rig(settings(DriverRig::pedal("\"vanishAfterBlocks\": 100"),
                           "\"doneDelayMs\": 20, \"goneInputCloseBusy\": true"));
    ASSERT_TRUE(rig.runToVerdict()) << describe(rig);
    EXPECT_EQ(rig.exitCode(), -1);
    EXPECT_TRUE(rig.texts().contains(controller::statusText::failed)) << describe(rig);

    const auto report = StandInDriver::report();
    EXPECT_EQ(report.busyInputCloses, DriverRig::timing().closeAttempts)
        << "the pedal's input was closed while gone, each try answered busy";
    EXPECT_FALSE(report.pedals.at(0).present);
    EXPECT_EQ(report.freedHeaderWrites, 0);
    EXPECT_TRUE(rig.deleteWorker().endedByItself);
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

TEST_F(WindowsMidiPath, OfTwoIdenticalPedalsNeitherIsTakenForThePedalNorWritten)
{
    DriverRig rig(settings(DriverRig::pedal() + ", " + DriverRig::pedal()));
    ASSERT_TRUE(rig.runToVerdict());

    // Both answer the search: an update could not tell afterwards which of them it wrote,
    // so none starts.
    const auto report = StandInDriver::report();
    ASSERT_EQ(report.pedals.size(), 2u);
    for (const auto& pedal : report.pedals)
    {
        EXPECT_TRUE(onlyCommands(pedal.received, {sysex::probe}));
        EXPECT_TRUE(pedal.flash.empty());
    }
    EXPECT_EQ(rig.exitCode(), -1);
    expectNothingButProbesElsewhere(report);
}

TEST_F(WindowsMidiPath, ADriverSlowToFinishMessagesDelaysEachDataMessageByItsPauseAfterIt)
{
    constexpr int doneDelayMs = 10;
    DriverRig rig(settings(DriverRig::pedal(), "\"doneDelayMs\": " + juce::String(doneDelayMs)));
    ASSERT_TRUE(rig.runToVerdict());
    EXPECT_EQ(rig.exitCode(), 0);

    const auto report = StandInDriver::report();
    winmmtest::expectWholeImageWrittenInOrder(report.pedals.at(0), rig.image());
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

namespace
{

/** A fault of the driver's input, shown with every reply the pedal sends, and the count in
    the driver's report that tells it reached the program. */
struct InputFault
{
    const char* name;
    const char* driverKeys;
    int winmmtest::DriverReport::*shown;
};

// Small buffers spread one SysEx over several, so that what the driver puts between them
// lands inside it.
const InputFault inputFaults[] = {
    {"a damaged copy ahead of each reply", "\"damagedSysExEvery\": 1",
     &winmmtest::DriverReport::longErrors},
    {"a damaged copy over several buffers", "\"damagedSysExEvery\": 1, \"bufferFillBytes\": 5",
     &winmmtest::DriverReport::longErrors},
    {"clock and active sensing inside each reply", "\"realTimeEveryBytes\": 3",
     &winmmtest::DriverReport::realTimeBytes},
    {"real-time bytes between a reply's buffers",
     "\"realTimeEveryBytes\": 4, \"bufferFillBytes\": 5", &winmmtest::DriverReport::realTimeBytes},
    {"a bad short message ahead of each reply", "\"badShortEvery\": 1",
     &winmmtest::DriverReport::shortErrors},
    {"all of them at once",
     "\"damagedSysExEvery\": 1, \"badShortEvery\": 1, \"realTimeEveryBytes\": 2, "
     "\"bufferFillBytes\": 7",
     &winmmtest::DriverReport::longErrors},
};

} // namespace

TEST_F(WindowsMidiPath, TheLinkFindsAndReadsThePedalWhateverUnkindnessTheDriversInputShows)
{
    constexpr int reads = 5;
    for (const auto& fault : inputFaults)
    {
        SCOPED_TRACE(fault.name);
        StandInDriver::configure(settings(DriverRig::pedal(), fault.driverKeys));
        {
            midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                            DriverRig::timing());
            ASSERT_TRUE(link.open(imageMidiId()));
            // Each reply is read whole and only once: a read after a lost or doubled one
            // would take the wrong reply or none.
            for (int i = 0; i < reads; ++i)
                EXPECT_EQ(winmmtest::readNumber(link), juce::String(installedNumber))
                    << "read " << i;
        }
        const auto report = StandInDriver::report();
        EXPECT_GT(report.*fault.shown, 0) << "the fault never reached the program";
        EXPECT_EQ(report.droppedSysEx, 0);
        EXPECT_TRUE(onlyCommands(report.pedals.at(0).received, {sysex::probe, sysex::readNumber}));
        winmmtest::emptyDriver();
    }
}

TEST_F(WindowsMidiPath, TheUpdateGoesThroughWhateverUnkindnessTheDriversInputShows)
{
    for (const auto& fault : inputFaults)
    {
        SCOPED_TRACE(fault.name);
        {
            // The input carries only the replies of the search and the read-back: a small
            // image.
            DriverRig rig(settings(DriverRig::pedal(), fault.driverKeys),
                          testsupport::SmallImage::shared());
            ASSERT_TRUE(rig.runToVerdict()) << describe(rig);
            EXPECT_EQ(rig.exitCode(), 0) << describe(rig);
            EXPECT_TRUE(rig.texts().contains(successText));

            const auto report = StandInDriver::report();
            EXPECT_GT(report.*fault.shown, 0) << "the fault never reached the program";
            winmmtest::expectWholeImageWrittenInOrder(report.pedals.at(0), rig.image());
            EXPECT_EQ(report.pedals.at(0).installedNumber, rig.image().getSvnNumber());
            expectNothingButProbesElsewhere(report);
        }
        winmmtest::emptyDriver();
    }
}

TEST_F(WindowsMidiPath, APortAnotherProgramLetsGoIsTakenOnceItIsFree)
{
    // The output's opening retries for a few hundred milliseconds, the framework's input's
    // does not: a held input is taken at the next search.
    struct Row
    {
        const char* name;
        const char* heldPort;
        int heldForMs;
        bool firstSearchFinds, laterSearchFinds;
    };
    const Row rows[] = {
        {"the output, let go within its retries", outputOnlyName, 150, true, true},
        {"the output, held on", outputOnlyName, -1, false, false},
        {"both sides, let go", "Pivlen boot", 150, false, true},
        {"both sides, held on", "Pivlen boot", -1, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        StandInDriver::configure(settings(
            DriverRig::pedal("\"bootOutputName\": \"" + juce::String(outputOnlyName) + "\""),
            "\"heldPorts\": [\"" + juce::String(row.heldPort) +
                "\"], \"heldForMs\": " + juce::String(row.heldForMs)));
        {
            midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                            DriverRig::timing());
            EXPECT_EQ(link.open(imageMidiId()), row.firstSearchFinds);
            if (!row.firstSearchFinds)
            {
                // Searches again until the hold has surely ended, as the worker does.
                const auto deadline = juce::Time::getMillisecondCounter() + 2000;
                bool found = false;
                while (!found && juce::Time::getMillisecondCounter() < deadline)
                    found = link.open(imageMidiId());
                EXPECT_EQ(found, row.laterSearchFinds);
            }
            if (row.laterSearchFinds)
            {
                EXPECT_EQ(winmmtest::readNumber(link), juce::String(installedNumber));
            }
        }
        const auto report = StandInDriver::report();
        EXPECT_GT(report.refusedOpens, 0) << "the port was never found held";
        if (!row.laterSearchFinds)
        {
            EXPECT_TRUE(report.pedals.at(0).received.empty());
        }
        expectNothingButProbesElsewhere(report);
        winmmtest::emptyDriver();
    }
}

TEST_F(WindowsMidiPath, ADriverNotReadyToSendFailsTheSearchesUntilItIsReady)
{
    // Long enough that the first search surely falls within it, however slow the machine: it
    // takes about 0.3 s, and once took more than 1.5 s under Wine with three test runs beside it.
    constexpr int notReadyForMs = 5000;
    StandInDriver::configure(
        settings(DriverRig::pedal(), "\"notReadyForMs\": " + juce::String(notReadyForMs)));
    {
        midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                        DriverRig::timing());
        EXPECT_FALSE(link.open(imageMidiId()));
        EXPECT_TRUE(StandInDriver::report().pedals.at(0).received.empty());
        EXPECT_GT(StandInDriver::report().notReadyAnswers, 0);
        // The worker searches again; once the driver is ready a search finds the pedal.
        EXPECT_TRUE(testsupport::waitUntil([&] { return link.open(imageMidiId()); }, 20000));
        EXPECT_EQ(winmmtest::readNumber(link), juce::String(installedNumber));
    }
    const auto report = StandInDriver::report();
    EXPECT_TRUE(onlyCommands(report.pedals.at(0).received, {sysex::probe, sysex::readNumber}));
    expectNothingButProbesElsewhere(report);
}

namespace
{

/** How Windows lists the pedal's ports: its input and output in boot mode and in normal mode;
    an empty name is the pedal's own. */
struct NamingStyle
{
    const char* name;
    const char* bootInput;
    const char* bootOutput;
    const char* normalInput;
    const char* normalOutput;
    /** Two identical pedals under these names. */
    bool twins = false;
    /** What Windows adds alike to every device's input and output names (the stand-in's
        inputSuffix and outputSuffix): the other devices' ports carry it too. */
    const char* inputSuffix = "";
    const char* outputSuffix = "";
};

juce::String namedPedal(const NamingStyle& style)
{
    auto key = [](const char* key, const char* value)
    { return "\"" + juce::String(key) + "\": \"" + juce::String(value) + "\""; };
    return DriverRig::pedal(key("bootInputName", style.bootInput) + ", " +
                            key("bootOutputName", style.bootOutput) + ", " +
                            key("normalInputName", style.normalInput) + ", " +
                            key("normalOutputName", style.normalOutput));
}

juce::String pedalsNamed(const NamingStyle& style)
{
    return style.twins ? namedPedal(style) + ", " + namedPedal(style) : namedPedal(style);
}

juce::String settingsNamed(const NamingStyle& style)
{
    return settings(pedalsNamed(style), "\"inputSuffix\": \"" + juce::String(style.inputSuffix) +
                                            "\", \"outputSuffix\": \"" +
                                            juce::String(style.outputSuffix) + "\"");
}

int probesIn(const std::vector<winmmtest::DriverMessage>& messages)
{
    return (int)std::count_if(messages.begin(), messages.end(),
                              [](const auto& m) { return m.command == sysex::probe; });
}

// One search finds the pedal under the style's names, or, of two identical pedals, neither;
// every device gets nothing but probes.
void expectFoundInOneSearch(const NamingStyle& style)
{
    SCOPED_TRACE(style.name);
    StandInDriver::configure(settingsNamed(style));
    {
        midi::Midi link(std::make_unique<midi::JuceMidiPorts>(DriverRig::timing()), false,
                        DriverRig::timing());
        const bool found = link.open(imageMidiId());
        if (style.twins)
        {
            EXPECT_FALSE(found) << "one of two answering pedals was taken";
        }
        else
        {
            ASSERT_TRUE(found);
            juce::String name;
            link.getDeviceName(name);
            EXPECT_EQ(name, style.bootInput);
            EXPECT_EQ(winmmtest::readNumber(link), juce::String(installedNumber));
        }
    }
    const auto report = StandInDriver::report();
    for (const auto& pedal : report.pedals)
    {
        const auto probes = probesIn(pedal.received);
        EXPECT_TRUE(onlyCommands(pedal.received, {sysex::probe, sysex::readNumber}));
        // The probe to all, a few rounds of halving the outputs in question, two alone.
        EXPECT_LE(probes, 1 + 3 + 2);
    }
    EXPECT_EQ(report.devices.count(gsSynthName) + report.devices.count(otherDeviceName), 2u);
    for (const auto& [device, received] : report.devices)
    {
        EXPECT_LE(probesIn(received), 1 + 3) << device << " was probed in every round";
        EXPECT_TRUE(onlyCommands(received, {sysex::probe})) << device;
    }
}

// An unattended run updates the pedal under the style's names, reads the new build back from
// it and sends nothing but probes anywhere else. The names are the point, not the transfer:
// a small image.
void expectUpdated(const NamingStyle& style)
{
    SCOPED_TRACE(style.name);
    DriverRig rig(settingsNamed(style), testsupport::SmallImage::shared());
    ASSERT_TRUE(rig.runToVerdict()) << describe(rig);
    const auto report = StandInDriver::report();
    const auto updated = (size_t)std::count_if(report.pedals.begin(), report.pedals.end(),
                                               [](const auto& p) { return !p.flash.empty(); });
    if (style.twins)
    {
        // Two pedals answer: neither is taken for the pedal, and nothing is written.
        EXPECT_EQ(updated, 0u);
        EXPECT_EQ(rig.exitCode(), -1);
        for (const auto& pedal : report.pedals)
            EXPECT_TRUE(onlyCommands(pedal.received, {sysex::probe}));
        return;
    }
    ASSERT_EQ(updated, 1u) << "not exactly one pedal was written to";
    for (const auto& pedal : report.pedals)
    {
        if (!pedal.flash.empty())
        {
            winmmtest::expectWholeImageWrittenInOrder(pedal, rig.image());
            EXPECT_EQ(pedal.installedNumber, rig.image().getSvnNumber());
        }
        else
            EXPECT_TRUE(onlyCommands(pedal.received, {sysex::probe, sysex::readNumber}));
    }
    EXPECT_EQ(rig.exitCode(), 0) << describe(rig);
    EXPECT_TRUE(rig.texts().contains(successText));
    for (const auto& [device, received] : report.devices)
        EXPECT_TRUE(onlyCommands(received, {sysex::probe})) << device;
}

// Names the present rules pair: equal, or apart only by what Windows' MIDI service adds.
const NamingStyle namedAlike[] = {
    {"equal names", "Pivlen boot", "Pivlen boot", "Pivlen", "Pivlen"},
    {"the input named with its port", "Pivlen boot _ MIDI IN", "Pivlen boot", "Pivlen _ MIDI IN",
     "Pivlen", false, " _ MIDI IN"},
    {"the output named with its port", "Pivlen boot", "Pivlen boot _ MIDI OUT", "Pivlen",
     "Pivlen _ MIDI OUT", false, "", " _ MIDI OUT"},
    {"a group on the input", "Pivlen boot (1) Gr 1", "Pivlen boot", "Pivlen (1) Gr 1", "Pivlen",
     false, " (1) Gr 1"},
    {"a group on both", "Pivlen boot (1) Gr 1", "Pivlen boot (1) Gr 1", "Pivlen (1) Gr 1",
     "Pivlen (1) Gr 1", false, " (1) Gr 1", " (1) Gr 1"},
    {"a second instance on the input", "Pivlen boot (2)", "Pivlen boot", "Pivlen (2)", "Pivlen"},
};

// Names that share nothing a rule could pair: only the probe's answer tells the pair. In boot
// mode the pedal's device name says "boot", and a side the user did not rename keeps it.
const NamingStyle namedApart[] = {
    {"the device's jacks", "Pivlen boot MIDI 1", "Pivlen boot MIDI 2", "Pivlen MIDI 1",
     "Pivlen MIDI 2"},
    {"device and jack", "Pivlen boot IN", "Pivlen boot OUT", "Pivlen IN", "Pivlen OUT"},
    {"MIDI In and MIDI Out", "Pivlen boot MIDI In", "Pivlen boot MIDI Out", "Pivlen MIDI In",
     "Pivlen MIDI Out"},
    {"a suffix on the output only", "Pivlen boot", "Pivlen boot Output", "Pivlen", "Pivlen Output"},
    {"the output renamed by the user", "Pivlen boot", "Stage rig", "Pivlen", "Stage rig"},
    {"two identical pedals under jack names", "Pivlen boot MIDI 1", "Pivlen boot MIDI 2",
     "Pivlen MIDI 1", "Pivlen MIDI 2", true},
};

// Both sides renamed: the pair is found, but no name tells the boot mode any more, so an
// unattended run rightly starts nothing.
const NamingStyle renamedOnBothSides = {"both sides renamed by the user", "Left desk", "Stage rig",
                                        "Left desk", "Stage rig"};

} // namespace

TEST_F(WindowsMidiPath, PortsNamedAlikeOrWithWhatWindowsAddsAreFoundInOneSearch)
{
    for (const auto& style : namedAlike)
    {
        expectFoundInOneSearch(style);
        winmmtest::emptyDriver();
    }
}

TEST_F(WindowsMidiPath, PortsNamedAlikeOrWithWhatWindowsAddsAreUpdated)
{
    for (const auto& style : namedAlike)
    {
        expectUpdated(style);
        winmmtest::emptyDriver();
    }
}

TEST_F(WindowsMidiPath, PortsNamedApartAreFoundByTheProbeInOneSearch)
{
    for (const auto& style : namedApart)
    {
        expectFoundInOneSearch(style);
        winmmtest::emptyDriver();
    }
    expectFoundInOneSearch(renamedOnBothSides);
}

TEST_F(WindowsMidiPath, PortsNamedApartAreFoundByTheProbeAndUpdated)
{
    for (const auto& style : namedApart)
    {
        expectUpdated(style);
        winmmtest::emptyDriver();
    }
}

TEST_F(WindowsMidiPath, AHeaderWhoseUnprepareFailedIsNeverFreedWhileTheDriverHoldsIt)
{
    StandInDriver::configure(settings(DriverRig::pedal(), "\"unprepareFails\": true"));
    {
        midi::JuceMidiPorts ports(DriverRig::timing());
        auto output = openPedalOutput(ports);
        ASSERT_NE(output, nullptr);
        // Finished, so the device has it; but the driver keeps the header prepared, so the
        // port takes nothing more.
        EXPECT_TRUE(output->sendMessageNow(readNumberRequest()));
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
        EXPECT_EQ(winmmtest::readNumber(link), juce::String(installedNumber));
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
    // In this order: a port left held stays reported for the rest of the process.
    for (const auto& row :
         {Row{"the driver lets go on the last try", timing.closeAttempts - 1, true},
          Row{"the driver never lets go", -1, false}})
    {
        SCOPED_TRACE(row.name);
        StandInDriver::configure(settings(
            DriverRig::pedal(), "\"closeBusyTries\": " + juce::String(row.closeBusyTries)));
        juce::String identifier;
        {
            midi::JuceMidiPorts ports(timing);
            identifier = pedalOutputIdentifier(ports);
            auto output = ports.openOutput(identifier);
            ASSERT_NE(output, nullptr);
            EXPECT_TRUE(output->sendMessageNow(readNumberRequest()));
        }
        const auto report = StandInDriver::report();
        EXPECT_EQ(report.busyCloses, row.closed ? row.closeBusyTries : timing.closeAttempts);
        EXPECT_EQ(report.openHandles, row.closed ? 0 : 1);
        EXPECT_EQ(report.resets, 0);
        EXPECT_EQ(midi::WinMmOutputPort::wasLeftHeld(identifier), !row.closed);
        midi::JuceMidiPorts ports(timing);
        EXPECT_EQ(ports.openOutput(identifier) != nullptr, row.closed);
        StandInDriver::configure("{}");
    }
}

TEST_F(WindowsMidiPath, AStopRequestEndsTheRetriesOfABusyClose)
{
    const auto timing = DriverRig::timing();
    ASSERT_GT(timing.closeAttempts, 1);
    StandInDriver::configure(settings(DriverRig::pedal(), "\"closeBusyTries\": -1"));

    // The worker's thread, asked to stop while it holds the pedal's output.
    class StoppedWorker : public juce::Thread
    {
    public:
        explicit StoppedWorker(const midi::Timing& timingToUse)
            : juce::Thread("Downloader")
            , timing(timingToUse)
        {
        }
        ~StoppedWorker() override { stopThread(10000); }

        void run() override
        {
            midi::JuceMidiPorts ports(timing);
            identifier = pedalOutputIdentifier(ports);
            auto output = ports.openOutput(identifier);
            sent = output != nullptr && output->sendMessageNow(readNumberRequest());
            signalThreadShouldExit();
        }

        const midi::Timing timing;
        juce::String identifier;
        std::atomic<bool> sent{false};
    } worker(timing);

    worker.startThread();
    ASSERT_TRUE(worker.waitForThreadToExit(10000));
    EXPECT_TRUE(worker.sent);
    const auto report = StandInDriver::report();
    EXPECT_EQ(report.busyCloses, 1) << "closes tried after the stop request";
    EXPECT_EQ(report.openHandles, 1);
    EXPECT_FALSE(midi::WinMmOutputPort::wasLeftHeld(worker.identifier))
        << "a close cut short is no proof that the driver keeps the port";
}

TEST_F(WindowsMidiPath, TheReplugAdviceIsGivenOnlyForThePedalsOwnPortLeftBusy)
{
    struct Row
    {
        const char* name;
        juce::String pedalKeys;
        juce::String driverKeys;
        bool advised;
    };
    const juce::String neverLetGo = "\"closeBusyTries\": -1, \"closeBusyPorts\": ";
    // The driver stops finishing messages part-way through the image, so the update ends on
    // a port that no longer takes them; or the pedal vanishes with its port.
    const juce::String stall = "\"stallAtLongMessage\": 40, ";
    for (const auto& row : {
             Row{"the pedal's own port", {}, stall + neverLetGo + "[\"Pivlen boot\"]", true},
             Row{"another device's port, probed by the search",
                 {},
                 stall + neverLetGo + "[\"" + otherDeviceName + "\"]",
                 false},
             Row{"the pedal's port, its device vanished", "\"vanishAfterBlocks\": 100",
                 "\"doneDelayMs\": 20, " + neverLetGo + "[\"Pivlen boot\"]", false},
         })
    {
        SCOPED_TRACE(row.name);
        DriverRig rig(settings(DriverRig::pedal(row.pedalKeys), row.driverKeys));
        ASSERT_TRUE(rig.runToVerdict());
        EXPECT_EQ(rig.exitCode(), -1);
        const auto texts = rig.texts();
        EXPECT_TRUE(texts.contains(row.advised ? controller::statusText::failedWithReplugAdvice()
                                               : juce::String(controller::statusText::failed)))
            << describe(rig);
        const bool advised =
            std::any_of(texts.begin(), texts.end(),
                        [](const juce::String& text)
                        { return text.contains(controller::statusText::replugAdvice); });
        EXPECT_EQ(advised, row.advised) << describe(rig);

        const auto report = StandInDriver::report();
        // Handles left held by earlier rows stay open in the driver: only this row's closes
        // are counted.
        EXPECT_GT(report.busyCloses, 0) << "the port never let go was not closed";
        EXPECT_LE(report.pedals.at(0).flash.size(), 100u);
        EXPECT_EQ(report.freedHeaderWrites, 0);
    }
}

namespace
{

/** Windows shows a window whose thread has not taken a message for this long as "Not
    Responding" and offers to end the program. */
constexpr double notRespondingMs = 5000.0;

/** The longest time the message thread went without running this watch's timer, while it
    lives: how long the window could not have painted. */
class MessageThreadWatch : private juce::Timer
{
public:
    MessageThreadWatch() { startTimer(10); }
    ~MessageThreadWatch() override { stopTimer(); }
    double longestGapMs() const { return longest; }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longest = std::max(longest, now - last);
        last = now;
    }

    double last = juce::Time::getMillisecondCounterHiRes();
    double longest = 0.0;
};

juce::String blockedForGood(const juce::String& port, const char* call, int from = 1)
{
    return "\"blockedCalls\": [{\"port\": \"" + port + "\", \"call\": \"" + call +
           "\", \"from\": " + juce::String(from) + ", \"ms\": -1}]";
}

} // namespace

TEST_F(WindowsMidiPath, APortWhoseCallsNeverReturnIsLeftAloneAndThePedalIsUpdated)
{
    struct Row
    {
        juce::String port;
        const char* call;
        /** Whether the device's output is what got stuck: then no probe ever reached it. */
        bool output;
    };
    // The synth is listed before the pedal, the other device after it; the search probes every
    // output and listens on every input.
    for (const auto& row :
         {Row{gsSynthName, "midiOutLongMsg", true}, Row{gsSynthName, "midiOutOpen", true},
          Row{otherDeviceName, "midiInOpen", false}, Row{otherDeviceName, "midiInClose", false}})
    {
        SCOPED_TRACE(row.port + " " + row.call);
        MessageThreadWatch watch;
        // Only the searches call the other devices' ports: a small image.
        DriverRig rig(settings(DriverRig::pedal(), blockedForGood(row.port, row.call)),
                      testsupport::SmallImage::shared());
        ASSERT_TRUE(rig.runToVerdict()) << describe(rig);
        EXPECT_EQ(rig.exitCode(), 0);
        EXPECT_TRUE(rig.texts().contains(successText)) << describe(rig);

        const auto report = StandInDriver::report();
        // Never called again once it did not return: not by the searches after the restart.
        EXPECT_EQ(report.blockedCalls, 1);
        winmmtest::expectWholeImageWrittenInOrder(report.pedals.at(0), rig.image());
        if (row.output)
        {
            EXPECT_TRUE(report.devices.at(row.port).empty());
        }
        EXPECT_LT(watch.longestGapMs(), notRespondingMs);
    }
}

TEST_F(WindowsMidiPath, APedalOutputThatStopsReturningEndsTheUpdateAtItsBound)
{
    // A search takes three probes or a few more (one to every output, two or more to the
    // pedal's own): the pedal's output then stops returning some messages into the transfer.
    const int stuckMessage = 3 + 10;
    for (const auto* call : {"midiOutLongMsg", "midiOutPrepareHeader"})
    {
        SCOPED_TRACE(call);
        DriverRig rig(
            settings(DriverRig::pedal(), blockedForGood("Pivlen boot", call, stuckMessage)));
        rig.start();
        ASSERT_TRUE(
            testsupport::pumpUntil([] { return StandInDriver::report().blockedCalls > 0; }, 60000))
            << describe(rig);
        const double stuckAt = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE(rig.waitForVerdict()) << describe(rig);
        // A few seconds at most: many times the bound, far less than any wait for a restart.
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - stuckAt, midi::Timing().stopTimeoutMs);
        EXPECT_EQ(rig.exitCode(), -1);
        EXPECT_TRUE(rig.texts().contains(controller::statusText::failed)) << describe(rig);

        const auto report = StandInDriver::report();
        EXPECT_EQ(report.blockedCalls, 1) << "the stuck port was called again";
        const auto& pedal = report.pedals.at(0);
        EXPECT_EQ(pedal.received.size(), (size_t)(stuckMessage - 1))
            << "every message before the stuck one, and none after it";
        EXPECT_FALSE(pedal.flash.empty()) << "stuck before the transfer";
        EXPECT_EQ(pedal.restarts, 0);
        EXPECT_EQ(report.freedHeaderWrites, 0);
        const auto closing = rig.deleteWorker();
        EXPECT_TRUE(closing.endedByItself);
    }
}

TEST_F(WindowsMidiPath, AnUpdateOverADriverThatFinishesHeadersWhenBufferedArrivesWholeAndInOrder)
{
    // Messages reach the pedal up to 10 ms late, unevenly; the pause after each data message
    // keeps its documented length, so that a late one still arrives before the next, as on a
    // real machine. Shrunk below the lateness, two blocks would reach the pedal at once.
    auto timing = DriverRig::timing();
    timing.autoDataPauseMs = midi::Timing().autoDataPauseMs;
    DriverRig rig(
        settings(DriverRig::pedal(), "\"doneWhenBuffered\": true, \"deliveryJitterMs\": 10"),
        timing);
    ASSERT_TRUE(rig.runToVerdict());
    EXPECT_EQ(rig.exitCode(), 0);

    const auto report = StandInDriver::report();
    winmmtest::expectWholeImageWrittenInOrder(report.pedals.at(0), rig.image());
    EXPECT_EQ(report.pedals.at(0).installedNumber, rig.image().getSvnNumber());
    EXPECT_EQ(report.resets, 0);
    EXPECT_EQ(report.freedHeaderWrites, 0);
    expectNothingButProbesElsewhere(report);
}
