#include "PrintBytes.h"
#include "ScriptedDevice.h"

#include "midi/Midi.h"
#include "midi/SysExProtocol.h"
#include "support/WaitUntil.h"
#include "tools/emulator/VirtualMidiPorts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

namespace sysex = midi::sysex;
using testsupport::ScriptedDevice;

namespace
{

using Bytes = juce::Array<juce::uint8>;
using Clock = std::chrono::steady_clock;

constexpr juce::uint16 pedalId = 0x1234;
const juce::String pedalName = "Pivlen boot";

Bytes dataBytes(juce::uint8 command, const Bytes& payload = {}, juce::uint16 id = pedalId)
{
    auto data = sysex::header(sysex::highByte(id), sysex::lowByte(id));
    data.add(command);
    data.addArray(payload);
    return data;
}

Bytes fromPedal(juce::uint8 command, const Bytes& payload = {}, juce::uint16 id = pedalId)
{
    return sysex::frame(dataBytes(command, payload, id));
}

Bytes request(sysex::Command command)
{
    return sysex::buildRequest(sysex::highByte(pedalId), sysex::lowByte(pedalId), command, false);
}

/** Answers each received command with the listed messages. */
ScriptedDevice::Script answers(std::map<int, std::vector<Bytes>> byCommand)
{
    return [byCommand](const Bytes& received) -> std::vector<Bytes>
    {
        constexpr int commandIndex = 1 + sysex::commandOffset;
        if (received.size() <= commandIndex)
            return {};
        const auto found = byCommand.find(received[commandIndex]);
        return found == byCommand.end() ? std::vector<Bytes>{} : found->second;
    };
}

ScriptedDevice::Script pedalScript(std::map<int, std::vector<Bytes>> more = {})
{
    more[sysex::probe] = {fromPedal(sysex::probeReply)};
    return answers(std::move(more));
}

// A platform sleep may end up to a clock tick before the steady clock says it should.
constexpr int clockSlackMs = 1;

long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class MidiLink : public ::testing::Test
{
protected:
    std::unique_ptr<midi::Midi> makeLink(bool longForm = false)
    {
        return std::make_unique<midi::Midi>(std::make_unique<emulator::VirtualMidiPorts>(ports),
                                            longForm, timing);
    }

    juce::String deviceName()
    {
        juce::String name = "unchanged";
        link->getDeviceName(name);
        return name;
    }

    emulator::VirtualMidiPorts ports;
    midi::Timing timing = midi::Timing().scaled(0.05);
    std::unique_ptr<midi::Midi> link = makeLink();
};

} // namespace

TEST_F(MidiLink, WithoutPortsOpenFailsAtOnce)
{
    timing.probePauseMs = 60000;
    link = makeLink();

    const auto start = Clock::now();
    EXPECT_FALSE(link->open(pedalId));
    EXPECT_LT(millisecondsSince(start), timing.probePauseMs / 2);
    EXPECT_EQ(deviceName(), "");
}

TEST_F(MidiLink, SecondOfTwoEqualPairsAnswersAndStaysOpen)
{
    ScriptedDevice silent(ports, pedalName, pedalName);
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());

    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(deviceName(), pedalName);
    EXPECT_EQ(link->getMidiIdHigh(), 0x12);
    EXPECT_EQ(link->getMidiIdLow(), 0x34);

    // Every pairing of the equally named ports is tried, in list order: the silent input
    // with both outputs, then the pedal's input with the silent output and its own.
    const auto probe = sysex::buildProbe(0x12, 0x34, false);
    EXPECT_EQ(silent.getReceived(), std::vector<Bytes>(2, probe));
    EXPECT_EQ(pedal.getReceived(), std::vector<Bytes>(2, probe));

    ASSERT_TRUE(link->sendSysEx(request(sysex::finish)));
    EXPECT_EQ(silent.getReceived().size(), 2u);
    EXPECT_EQ(pedal.getReceived().back(), sysex::frame(request(sysex::finish)));
}

TEST_F(MidiLink, ProbeIsSentInTheConfiguredForm)
{
    for (bool longForm : {false, true})
    {
        ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
        link = makeLink(longForm);
        ASSERT_TRUE(link->open(pedalId));
        EXPECT_EQ(pedal.getReceived().front(), sysex::buildProbe(0x12, 0x34, longForm));
        link->close();
    }
}

namespace
{

const Bytes probeMessage = sysex::buildProbe(0x12, 0x34, false);

/** What reached a device that is not the pedal: at most one probe per search, nothing else. */
void expectAtMostOneProbe(const ScriptedDevice& device, const char* which)
{
    const auto received = device.getReceived();
    EXPECT_LE(received.size(), 1u) << which;
    for (const auto& message : received)
        EXPECT_EQ(message, probeMessage) << which;
}

} // namespace

TEST_F(MidiLink, APedalWhosePortsAreNamedApartIsFoundByItsAnswerToTheProbe)
{
    const struct
    {
        const char* inputName;
        const char* outputName;
        const char* shownName;
    } cases[] = {
        {"Pivlen boot", "pivlen boot", "Pivlen boot"},
        {"Pivlen boot MIDI In", "Pivlen boot MIDI Out", "Pivlen boot MIDI In"},
        {"Pivlen boot MIDI 1", "Pivlen boot MIDI 2", "Pivlen boot MIDI 1"},
        {"Pivlen boot", "Pivlen boot 2", "Pivlen boot"},
        {"Pivlen", "", "Pivlen"},
        // Renamed by the user: the side that still says "boot" names the pair.
        {"Stage pedal", "Pivlen boot", "Pivlen boot"},
        {"Pivlen boot", "Stage pedal", "Pivlen boot"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.inputName) + " / " + c.outputName);
        ScriptedDevice keys(ports, "Keys", "Keys");
        ScriptedDevice synth(ports, "Synth In", "Synth Out");
        ScriptedDevice pedal(ports, c.inputName, c.outputName, pedalScript());
        link = makeLink();

        ASSERT_TRUE(link->open(pedalId));
        EXPECT_EQ(deviceName(), c.shownName);
        EXPECT_EQ(pedal.getReceived(), std::vector<Bytes>{probeMessage});

        ASSERT_TRUE(link->sendSysEx(request(sysex::finish)));
        EXPECT_EQ(pedal.getReceived().back(), sysex::frame(request(sysex::finish)));
        expectAtMostOneProbe(keys, "keys");
        expectAtMostOneProbe(synth, "synth");
        link.reset();
    }
}

TEST_F(MidiLink, WithoutAPedalEveryOutputGetsOneProbeAndNothingElse)
{
    ScriptedDevice keys(ports, "Keys", "Keys");
    ScriptedDevice synth(ports, "Synth In", "Synth Out");
    ScriptedDevice renamed(ports, "Stage box", "Drum machine");
    const auto wavetable = ports.addOutput("GS Wavetable Synth", [](const juce::MidiMessage&) {});

    EXPECT_FALSE(link->open(pedalId));
    EXPECT_EQ(deviceName(), "");
    EXPECT_FALSE(link->sendSysEx(request(sysex::finish)));
    Bytes reply;
    EXPECT_FALSE(link->sendRequest(request(sysex::readNumber), reply, 1));

    for (const auto* device : {&keys, &synth, &renamed})
        EXPECT_EQ(device->getReceived(), std::vector<Bytes>{probeMessage});
    ports.removePort(wavetable);
}

TEST_F(MidiLink, OutputsAreProbedMostAlikeToAnInputFirst)
{
    ScriptedDevice renamed(ports, "Stage box", "Drum machine");
    ScriptedDevice synth(ports, "Synth In", "Synth Out");
    ScriptedDevice pedal(ports, "Pivlen boot MIDI In", "Pivlen boot MIDI Out", pedalScript());

    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(pedal.getReceived(), std::vector<Bytes>{probeMessage});
    EXPECT_TRUE(renamed.getReceived().empty());
    EXPECT_TRUE(synth.getReceived().empty());
}

TEST_F(MidiLink, InputsThatCannotBeOpenedAreSkippedAndWithoutOneNoProbeIsSent)
{
    std::vector<Bytes> wavetableReceived;
    const auto wavetable = ports.addOutput(
        "GS Wavetable Synth", [&](const juce::MidiMessage& m)
        { wavetableReceived.push_back(Bytes(m.getRawData(), m.getRawDataSize())); });
    const auto broken = ports.addInput("Held by another program", true);

    EXPECT_FALSE(link->open(pedalId));
    EXPECT_TRUE(wavetableReceived.empty()) << "a probe that no input could hear was sent";

    ScriptedDevice pedal(ports, "Pivlen boot MIDI In", "Pivlen boot MIDI Out", pedalScript());
    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(deviceName(), "Pivlen boot MIDI In");

    link.reset();
    ports.removePort(broken);
    ports.removePort(wavetable);
}

TEST_F(MidiLink, TwoPedalsNamedApartEachPairWithTheirOwnPorts)
{
    const auto numberReply = [](juce::uint8 number) {
        return pedalScript(
            {{sysex::readNumber, {fromPedal(0x04, {0x00, number, 0x00, 0x00, 0x00})}}});
    };
    ScriptedDevice first(ports, "Pivlen boot MIDI In", "Pivlen boot MIDI Out", numberReply(1));
    ScriptedDevice second(ports, "Pivlen boot MIDI In", "Pivlen boot MIDI Out", numberReply(2));

    const auto pairedNumber = [this]
    {
        Bytes reply;
        EXPECT_TRUE(link->sendRequest(request(sysex::readNumber), reply, 2));
        return reply.size() > sysex::commandOffset + 2 ? (int)reply[sysex::commandOffset + 2] : -1;
    };

    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(pairedNumber(), 1);
    EXPECT_TRUE(second.getReceived().empty());

    // The first pedal now stays silent: the second is found through its own ports.
    first.setScript({});
    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(pairedNumber(), 2);
    EXPECT_EQ(first.getReceived().size(), 3u) << "a probe, a request and a probe";
}

TEST_F(MidiLink, ProbeIsAnsweredOnlyByAReplyWithOurHeader)
{
    const Bytes otherMaker = []
    {
        auto bytes = fromPedal(sysex::probeReply);
        bytes.set(1, 0x41);
        return bytes;
    }();
    const struct
    {
        const char* name;
        Bytes reply;
        bool found;
    } cases[] = {
        {"our probe reply", fromPedal(sysex::probeReply), true},
        {"probe reply with payload", fromPedal(sysex::probeReply, {0x01, 0x02}), true},
        {"another id", fromPedal(sysex::probeReply, {}, 0x1235), false},
        {"another maker", otherMaker, false},
        {"header without command", sysex::frame(sysex::header(0x12, 0x34)), false},
        {"not SysEx", {0x90, 0x3C, 0x64}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedDevice device(ports, pedalName, pedalName, answers({{sysex::probe, {c.reply}}}));
        const auto start = Clock::now();
        EXPECT_EQ(link->open(pedalId), c.found);
        EXPECT_GE(millisecondsSince(start), timing.probePauseMs - clockSlackMs);
        EXPECT_EQ(deviceName(), c.found ? pedalName : "");
        link->close();
    }
}

TEST_F(MidiLink, DataRepliesAreStoredWholeAndEventsAreNot)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));

    const struct
    {
        const char* name;
        std::vector<Bytes> replies;
        bool received;
        Bytes stored;
    } cases[] = {
        {"erase done and block ack", {fromPedal(0x53), fromPedal(0x54, {0x01})}, false, {}},
        {"command 0x02", {fromPedal(0x02, {0x05})}, true, dataBytes(0x02, {0x05})},
        {"number reply", {fromPedal(0x04, {0x00, 0x4C})}, true, dataBytes(0x04, {0x00, 0x4C})},
        {"two replies in a row",
         {fromPedal(0x04, {0x01}), fromPedal(0x06)},
         true,
         []
         {
             auto both = dataBytes(0x04, {0x01});
             both.addArray(dataBytes(0x06));
             return both;
         }()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        pedal.setScript(answers({{sysex::readNumber, c.replies}}));
        const Bytes untouched = {0xAA};
        Bytes reply = untouched;
        EXPECT_EQ(link->sendRequest(request(sysex::readNumber), reply, 2), c.received);
        EXPECT_EQ(reply, c.received ? c.stored : untouched);
    }
}

TEST_F(MidiLink, ADeviceThatKeepsSendingFillsTheReplyBufferOnlyUpToItsBound)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));

    // Far more than the bound, between requests and behind the answer to one.
    const auto chatter = fromPedal(0x04, {0x01, 0x02, 0x03});
    constexpr int chatterDataBytes = 9;
    constexpr int flood = 4 * midi::Midi::maxStoredReplyBytes / chatterDataBytes;
    for (int i = 0; i < flood; ++i)
        pedal.send(chatter);

    const auto answer = fromPedal(0x04, {0x00, 0x4C, 0x04, 0x01, 0x10});
    std::vector<Bytes> answerThenChatter(1, answer);
    answerThenChatter.insert(answerThenChatter.end(), flood, chatter);
    pedal.setScript(answers({{sysex::readNumber, answerThenChatter}}));

    Bytes reply;
    ASSERT_TRUE(link->sendRequest(request(sysex::readNumber), reply, 2));
    const auto answerData = dataBytes(0x04, {0x00, 0x4C, 0x04, 0x01, 0x10});
    ASSERT_GE(reply.size(), answerData.size());
    EXPECT_EQ(Bytes(reply.getRawDataPointer(), answerData.size()), answerData)
        << "the answer is the first reply kept";
    EXPECT_LE(reply.size(), midi::Midi::maxStoredReplyBytes);
    // Kept whole: the answer, then as many whole messages as fit.
    EXPECT_EQ((reply.size() - answerData.size()) % chatterDataBytes, 0);
    EXPECT_GT(reply.size(), midi::Midi::maxStoredReplyBytes - chatterDataBytes);
}

TEST_F(MidiLink, PendingEventIsReportedOnceByItsOwnCall)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));

    pedal.send(fromPedal(0x53));
    EXPECT_FALSE(link->waitBlockAck(0));
    EXPECT_TRUE(link->pollEraseDone());
    EXPECT_FALSE(link->pollEraseDone());

    pedal.send(fromPedal(0x54));
    pedal.send(fromPedal(0x54));
    EXPECT_FALSE(link->pollEraseDone());
    EXPECT_TRUE(link->waitBlockAck(0));
    EXPECT_FALSE(link->waitBlockAck(0));
}

TEST_F(MidiLink, WaitBlockAckReturnsWhenTheAckArrives)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));

    std::thread device([&] { pedal.send(fromPedal(0x54)); });
    EXPECT_TRUE(link->waitBlockAck(60000));
    device.join();
}

TEST_F(MidiLink, SendSysExFramesUnlessAlreadyFramed)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    EXPECT_FALSE(link->sendSysEx({0x01}));
    ASSERT_TRUE(link->open(pedalId));

    const struct
    {
        Bytes given;
        Bytes onTheWire;
    } cases[] = {
        {{0xF0, 0x01, 0x02, 0xF7}, {0xF0, 0x01, 0x02, 0xF7}},
        {{0x01, 0x02}, {0xF0, 0x01, 0x02, 0xF7}},
        {{}, {0xF0, 0xF7}},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(link->sendSysEx(c.given));
        EXPECT_EQ(pedal.getReceived().back(), c.onTheWire);
    }

    link->close();
    const auto sentBefore = pedal.getReceived().size();
    EXPECT_FALSE(link->sendSysEx({0x01}));
    Bytes reply;
    EXPECT_FALSE(link->sendRequest(request(sysex::readNumber), reply, 1));
    EXPECT_EQ(pedal.getReceived().size(), sentBefore);
}

TEST_F(MidiLink, RequestWaitsItsPollsForALateReply)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));
    const auto answer = fromPedal(0x04, {0x00, 0x01, 0x00, 0x00, 0x00});

    // Answered from another thread a little after the request went out, well inside the polls.
    constexpr int polls = 2000;
    std::thread device(
        [&]
        {
            // On a time-out no answer goes out, and the request below fails.
            if (!testsupport::waitUntil([&] { return pedal.getReceived().size() >= 2; }))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * timing.pollMs));
            pedal.send(answer);
        });
    Bytes reply;
    EXPECT_TRUE(link->sendRequest(request(sysex::readNumber), reply, polls));
    device.join();
    EXPECT_EQ(reply, dataBytes(0x04, {0x00, 0x01, 0x00, 0x00, 0x00}));
}

TEST_F(MidiLink, RequestWithoutReplyFailsAfterItsPollsAndALateReplyIsDropped)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));

    constexpr int polls = 5;
    const Bytes untouched = {0xAA};
    Bytes reply = untouched;
    const auto start = Clock::now();
    EXPECT_FALSE(link->sendRequest(request(sysex::readNumber), reply, polls));
    EXPECT_GE(millisecondsSince(start), polls * timing.pollMs - clockSlackMs);
    EXPECT_EQ(reply, untouched);

    pedal.send(fromPedal(0x04, {0x07}));
    EXPECT_FALSE(link->sendRequest(request(sysex::readNumber), reply, polls));

    pedal.setScript(answers({{sysex::readNumber, {fromPedal(0x04, {0x09})}}}));
    EXPECT_TRUE(link->sendRequest(request(sysex::readNumber), reply, polls));
    EXPECT_EQ(reply, dataBytes(0x04, {0x09}));
}

TEST_F(MidiLink, CloseLeavesNothingOpenAndMayBeRepeated)
{
    link->close();
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));

    link->close();
    link->close();
    EXPECT_EQ(deviceName(), "");
    EXPECT_FALSE(link->sendSysEx({0x01}));

    // The same ports can be opened again after a close.
    EXPECT_TRUE(link->open(pedalId));
    EXPECT_EQ(deviceName(), pedalName);
}

TEST_F(MidiLink, FailedOpenLeavesTheLinkClosed)
{
    {
        ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
        ASSERT_TRUE(link->open(pedalId));
    }
    ScriptedDevice other(ports, "Other", "Another");
    EXPECT_FALSE(link->open(pedalId));
    EXPECT_EQ(deviceName(), "");
    EXPECT_FALSE(link->sendSysEx({0x01}));
}

TEST_F(MidiLink, RepliesFloodingInWhileRequestingAndClosingAreSafe)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    std::atomic<bool> flooding{true};
    std::thread device(
        [&]
        {
            for (juce::uint8 i = 0; flooding; i = (juce::uint8)((i + 1) & 0x7F))
                pedal.send(fromPedal(0x04, {i, i, i}));
        });

    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE(link->open(pedalId));
        Bytes reply;
        if (link->sendRequest(request(sysex::readNumber), reply, 2))
        {
            // Whatever was caught is whole replies of nine data bytes each.
            EXPECT_EQ(reply.size() % 9, 0);
            EXPECT_GT(reply.size(), 0);
        }
        if (round % 2 == 0)
            link->close();
        else
            link = makeLink();
    }
    flooding = false;
    device.join();
}

namespace
{

/** An output whose driver takes nothing: every send is refused. */
class RefusingOutput : public midi::MidiOutputPort
{
public:
    bool sendMessageNow(const juce::MidiMessage&) override { return false; }
};

/** The in-memory ports, except that the outputs of one name refuse every message. */
class PortsWithARefusingOutput : public midi::MidiPorts
{
public:
    PortsWithARefusingOutput(emulator::VirtualMidiPorts portsToUse, juce::String name)
        : ports(std::move(portsToUse))
        , refusingName(std::move(name))
    {
    }

    juce::Array<juce::MidiDeviceInfo> getInputs() override { return ports.getInputs(); }
    juce::Array<juce::MidiDeviceInfo> getOutputs() override { return ports.getOutputs(); }
    std::unique_ptr<midi::MidiInputPort> openInput(const juce::String& identifier,
                                                   juce::MidiInputCallback* callback) override
    {
        return ports.openInput(identifier, callback);
    }
    std::unique_ptr<midi::MidiOutputPort> openOutput(const juce::String& identifier) override
    {
        for (const auto& output : ports.getOutputs())
            if (output.identifier == identifier && output.name == refusingName)
                return std::make_unique<RefusingOutput>();
        return ports.openOutput(identifier);
    }

private:
    emulator::VirtualMidiPorts ports;
    const juce::String refusingName;
};

} // namespace

TEST_F(MidiLink, AMessageThePortDoesNotTakeIsReportedAndNoReplyIsWaitedFor)
{
    auto pedal = std::make_unique<ScriptedDevice>(
        ports, pedalName, pedalName,
        pedalScript({{sysex::readNumber, {fromPedal(0x04, {0x00, 0x01, 0x00, 0x00, 0x00})}}}));
    ASSERT_TRUE(link->open(pedalId));
    Bytes reply;
    ASSERT_TRUE(link->sendRequest(request(sysex::readNumber), reply, 2));
    EXPECT_TRUE(link->lastSendTaken());
    ASSERT_TRUE(link->sendSysEx(request(sysex::finish)));
    EXPECT_TRUE(link->lastSendTaken());

    // The pedal is unplugged: the link still holds the ports it opened, which take nothing.
    pedal.reset();
    EXPECT_FALSE(link->sendSysEx(request(sysex::finish)));
    EXPECT_FALSE(link->lastSendTaken());

    constexpr int polls = 60000;
    const auto start = Clock::now();
    EXPECT_FALSE(link->sendRequest(request(sysex::readNumber), reply, polls));
    EXPECT_LT(millisecondsSince(start), polls * timing.pollMs / 2) << "a reply was waited for";
    EXPECT_FALSE(link->lastSendTaken());

    link->close();
    EXPECT_FALSE(link->lastSendTaken());
}

TEST_F(MidiLink, APairWhoseOutputDoesNotTakeTheProbeIsNotWaitedFor)
{
    // Long enough that a pair waited for shows in the time the search takes.
    timing.probePauseMs = 2000;
    const juce::String refusingName = "Refusing";
    struct Case
    {
        const char* name;
        bool pedalAfterIt;
        int maxMs;
    };
    const Case cases[] = {
        {"the only pair", false, timing.probePauseMs / 2},
        {"ahead of the pedal", true, timing.probePauseMs * 3 / 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedDevice refusing(ports, refusingName, refusingName, pedalScript());
        std::optional<ScriptedDevice> pedal;
        if (c.pedalAfterIt)
            pedal.emplace(ports, pedalName, pedalName, pedalScript());
        link = std::make_unique<midi::Midi>(
            std::make_unique<PortsWithARefusingOutput>(ports, refusingName), false, timing);

        const auto start = Clock::now();
        EXPECT_EQ(link->open(pedalId), c.pedalAfterIt);
        EXPECT_LT(millisecondsSince(start), c.maxMs);
        EXPECT_EQ(deviceName(), c.pedalAfterIt ? pedalName : "");
        if (pedal)
        {
            EXPECT_EQ(pedal->getReceived(),
                      std::vector<Bytes>{sysex::buildProbe(0x12, 0x34, false)});
        }
        link.reset();
    }
}
