/*
 * Drives a midi::Midi link against in-memory ports and checks how it finds a pedal by probing,
 * keeps the right pair of ports open, and carries messages and replies over it. A test puts
 * devices on the fixture's ports, calls open(), sends through the link, then compares the bytes
 * that reached the devices with the expected ones. Devices that answer, stay silent, answer late
 * or refuse messages stand on the other side. The link works on its own copy of the ports object,
 * which shows the same ports as the fixture's. Tests that change the timing build a new link
 * afterwards, and loops let go of the link's ports before the pass's devices are destroyed.
 */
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
#include <mutex>
#include <optional>
#include <thread>

namespace sysex = midi::sysex;
using testsupport::ScriptedDevice;

namespace
{

using Bytes = juce::Array<juce::uint8>;
using Clock = std::chrono::steady_clock;

// Splits into the high byte 0x12 and the low byte 0x34, which the tests below also write out
// literally, so the two have to change together.
constexpr juce::uint16 pedalId = 0x1234;
const juce::String pedalName = "Pivlen boot";

// Gives a message as the link stores it in a reply, without the SysEx start and end bytes. The
// header and the command take six bytes ahead of the payload, so three payload bytes make nine in
// all.
Bytes dataBytes(juce::uint8 command, const Bytes& payload = {}, juce::uint16 id = pedalId)
{
    auto data = sysex::header(sysex::highByte(id), sysex::lowByte(id));
    data.add(command);
    data.addArray(payload);
    return data;
}

// The same bytes as they go over the wire, with 0xF0 in front and 0xF7 behind.
Bytes fromPedal(juce::uint8 command, const Bytes& payload = {}, juce::uint16 id = pedalId)
{
    return sysex::frame(dataBytes(command, payload, id));
}

// Left unframed, because sendSysEx() adds the frame itself. Tests that look at what arrived
// therefore compare with sysex::frame() of this.
Bytes request(sysex::Command command)
{
    return sysex::buildRequest(sysex::highByte(pedalId), sysex::lowByte(pedalId), command, false);
}

/** Answers each received command with the listed messages. */
ScriptedDevice::Script answers(std::map<int, std::vector<Bytes>> byCommand)
{
    // The map is captured by value, since the script is kept and called long after the argument is
    // gone.
    return [byCommand](const Bytes& received) -> std::vector<Bytes>
    {
        // The offset counts from the start of the unframed data, while a received message still
        // has its 0xF0 in front, hence the added one.
        constexpr int commandIndex = 1 + sysex::commandOffset;
        // A message too short to hold a command gets no answer. Without this check the array would
        // yield 0 for the missing element and the lookup would go on with command 0.
        if (received.size() <= commandIndex)
            return {};
        const auto found = byCommand.find(received[commandIndex]);
        return found == byCommand.end() ? std::vector<Bytes>{} : found->second;
    };
}

// Takes the answers to other commands and adds the one to the probe, which is what makes a
// scripted device count as the pedal.
ScriptedDevice::Script pedalScript(std::map<int, std::vector<Bytes>> more = {})
{
    // Replaces an entry for the probe that the caller may have passed.
    more[sysex::probe] = {fromPedal(sysex::probeReply)};
    return answers(std::move(more));
}

// A platform sleep may end up to a clock tick before the steady clock says it should.
constexpr int clockSlackMs = 1;

long long millisecondsSince(Clock::time_point start)
{
    // The cast drops fractions of a millisecond. A wait of 5 ms that ends at 4.7 ms reads as 4,
    // which is why lower bounds are checked with clockSlackMs taken off.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class MidiLink : public ::testing::Test
{
protected:
    // The link gets a copy of the ports, yet devices added to the fixture's object later are
    // visible to it. That is why the link built with the fixture can find a pedal that a test
    // creates afterwards.
    std::unique_ptr<midi::Midi> makeLink(bool longForm = false)
    {
        return std::make_unique<midi::Midi>(std::make_unique<emulator::VirtualMidiPorts>(ports),
                                            longForm, timing);
    }

    juce::String deviceName()
    {
        // Starts from a text that is no port's name, so a call that leaves the argument alone
        // shows up as "unchanged" and cannot pass for the empty name expected when nothing is
        // open.
        juce::String name = "unchanged";
        link->getDeviceName(name);
        return name;
    }

    emulator::VirtualMidiPorts ports;
    midi::Timing timing = midi::Timing().scaled(0.05);
    // Has to stay behind the ports and the timing: makeLink() reads both while the members are
    // initialised in this order. The reverse order of destruction also ends the link before the
    // ports.
    std::unique_ptr<midi::Midi> link = makeLink();
};

} // namespace

TEST_F(MidiLink, WithoutPortsOpenFailsAtOnce)
{
    // A whole minute, so that even one pause waited would overrun the bound of half a pause below.
    // With no ports there is nobody to wait for.
    timing.probePauseMs = 60000;
    link = makeLink();

    const auto start = Clock::now();
    EXPECT_FALSE(link->open(pedalId));
    EXPECT_LT(millisecondsSince(start), timing.probePauseMs / 2);
    EXPECT_EQ(deviceName(), "");
}

TEST_F(MidiLink, SecondOfTwoEqualPairsAnswersAndStaysOpen)
{
    // Created first so that it is listed ahead of the pedal. Its equal names give the link nothing
    // but the missing answer to tell the two pairs apart.
    ScriptedDevice silent(ports, pedalName, pedalName);
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());

    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(deviceName(), pedalName);
    EXPECT_EQ(link->getMidiIdHigh(), 0x12);
    EXPECT_EQ(link->getMidiIdLow(), 0x34);

    // Both outputs get the probe sent to all; the answer comes on the pedal's input, whose
    // partners by name are tried alone in list order: the silent output once, then the
    // pedal's own twice.
    const auto probe = sysex::buildProbe(0x12, 0x34, false);
    EXPECT_EQ(silent.getReceived(), std::vector<Bytes>(2, probe));
    EXPECT_EQ(pedal.getReceived(), std::vector<Bytes>(3, probe));

    ASSERT_TRUE(link->sendSysEx(request(sysex::finish)));
    // Still the two probes from the search: the message went to the pedal's output alone.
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
        // The first message is the probe sent to all outputs, before the search has settled on a
        // pair.
        EXPECT_EQ(pedal.getReceived().front(), sysex::buildProbe(0x12, 0x34, longForm));
        // The link outlives the pedal of this pass, so it gives up the ports before the pedal
        // goes.
        link->close();
    }
}

namespace
{

// Compared directly with received messages, so buildProbe() already yields the framed form, unlike
// buildRequest().
const Bytes probeMessage = sysex::buildProbe(0x12, 0x34, false);

/** What reached a device that is not the pedal: probes and nothing else. */
void expectOnlyProbes(const ScriptedDevice& device, const char* which)
{
    // A device that received nothing passes as well. Tests that need the probe to have arrived
    // compare the whole list instead.
    for (const auto& message : device.getReceived())
        EXPECT_EQ(message, probeMessage) << which;
}

/** The probes a search sends the pedal when its output is the likeliest for its input: one
    to every output at once, then two to the pedal's alone. */
const std::vector<Bytes> probesOfOneSearch(3, probeMessage);

} // namespace

TEST_F(MidiLink, APedalWhosePortsAreNamedApartIsFoundByItsAnswerToTheProbe)
{
    const struct
    {
        const char* inputName;
        const char* outputName;
        // The name the link reports for the pair. In these rows it is the input's, except where
        // only the output's name contains "boot".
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
        // These two are listed ahead of the pedal and never answer, so the pedal cannot be found
        // merely by being first.
        ScriptedDevice keys(ports, "Keys", "Keys");
        ScriptedDevice synth(ports, "Synth In", "Synth Out");
        ScriptedDevice pedal(ports, c.inputName, c.outputName, pedalScript());
        link = makeLink();

        ASSERT_TRUE(link->open(pedalId));
        EXPECT_EQ(deviceName(), c.shownName);
        // Exactly three probes also shows that the pedal's output was the first one tried alone,
        // however far apart the two names are.
        EXPECT_EQ(pedal.getReceived(), probesOfOneSearch);

        ASSERT_TRUE(link->sendSysEx(request(sysex::finish)));
        EXPECT_EQ(pedal.getReceived().back(), sysex::frame(request(sysex::finish)));
        expectOnlyProbes(keys, "keys");
        expectOnlyProbes(synth, "synth");
        // The devices of this pass are destroyed at its end, while the link belongs to the
        // fixture, so it has to let go of their ports first.
        link.reset();
    }
}

TEST_F(MidiLink, WithoutAPedalEveryOutputGetsOneProbeAndNothingElse)
{
    ScriptedDevice keys(ports, "Keys", "Keys");
    ScriptedDevice synth(ports, "Synth In", "Synth Out");
    ScriptedDevice renamed(ports, "Stage box", "Drum machine");
    // An output without any input, like a synthesizer built into the platform. It takes the probe
    // but has no way to answer.
    const auto wavetable = ports.addOutput("GS Wavetable Synth", [](const juce::MidiMessage&) {});

    EXPECT_FALSE(link->open(pedalId));
    EXPECT_EQ(deviceName(), "");
    // A failed search leaves nothing open, so both sends have to be refused. The check of the
    // received lists below comes after them and so also shows that neither reached a device.
    EXPECT_FALSE(link->sendSysEx(request(sysex::finish)));
    Bytes reply;
    EXPECT_FALSE(link->sendRequest(request(sysex::readNumber), reply, 1));

    for (const auto* device : {&keys, &synth, &renamed})
        EXPECT_EQ(device->getReceived(), std::vector<Bytes>{probeMessage});
    ports.removePort(wavetable);
}

TEST_F(MidiLink, TheOutputMostAlikeToTheAnsweringInputIsTriedFirst)
{
    // Listed ahead of the pedal, as is the synth. Had the link gone by list order, these two would
    // have been probed alone and would show more than the one probe to all.
    ScriptedDevice renamed(ports, "Stage box", "Drum machine");
    ScriptedDevice synth(ports, "Synth In", "Synth Out");
    ScriptedDevice pedal(ports, "Pivlen boot MIDI In", "Pivlen boot MIDI Out", pedalScript());

    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(pedal.getReceived(), probesOfOneSearch);
    EXPECT_EQ(renamed.getReceived(), std::vector<Bytes>{probeMessage}) << "the probe to all";
    EXPECT_EQ(synth.getReceived(), std::vector<Bytes>{probeMessage}) << "the probe to all";
}

TEST_F(MidiLink, ARenamedPedalRankedLastIsFoundInAFewRounds)
{
    // The pedal's output is named nothing like its input, behind ten outputs that are:
    // rounds that halve the outputs in question find it in a few pauses, not one per output.
    std::vector<std::unique_ptr<ScriptedDevice>> others;
    for (int k = 0; k < 10; ++k)
        others.push_back(std::make_unique<ScriptedDevice>(ports, "Stage In " + juce::String(k),
                                                          "Stage Out " + juce::String(k)));
    ScriptedDevice pedal(ports, "Stage pedal", "Pivlen boot", pedalScript());

    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(deviceName(), "Pivlen boot");
    const auto probesToPedal = pedal.getReceived().size();
    EXPECT_GE(probesToPedal, 3u);
    // Halving eleven outputs takes four rounds at worst: 11, 6, 3, 2, 1. The bound allows five,
    // beside the one probe to all and the two to the pedal's output alone.
    EXPECT_LE(probesToPedal, 1u + 5u + 2u) << "one round per output tried";
    for (const auto& other : others)
    {
        expectOnlyProbes(*other, "other");
        // The same bound without the last two probes, which go to the pedal's output alone.
        EXPECT_LE(other->getReceived().size(), 1u + 5u);
    }
}

TEST_F(MidiLink, InputsThatCannotBeOpenedAreSkippedAndWithoutOneNoProbeIsSent)
{
    std::vector<Bytes> wavetableReceived;
    const auto wavetable = ports.addOutput(
        "GS Wavetable Synth", [&](const juce::MidiMessage& m)
        { wavetableReceived.push_back(Bytes(m.getRawData(), m.getRawDataSize())); });
    // The second argument makes the input listed but impossible to open. It is the only input
    // there is at first, so no answer to a probe could be heard.
    const auto broken = ports.addInput("Held by another program", true);

    EXPECT_FALSE(link->open(pedalId));
    EXPECT_TRUE(wavetableReceived.empty()) << "a probe that no input could hear was sent";

    ScriptedDevice pedal(ports, "Pivlen boot MIDI In", "Pivlen boot MIDI Out", pedalScript());
    // The same link is used again after its failed search, with the broken input still in the
    // list, so that input must be skipped and must not end the search.
    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(deviceName(), "Pivlen boot MIDI In");

    link.reset();
    ports.removePort(broken);
    // The handler writes to a vector local to this test, while the ports belong to the fixture and
    // outlive it. The output therefore has to be removed before the vector is gone.
    ports.removePort(wavetable);
}

TEST_F(MidiLink, TwoAnsweringPedalsAreNeverTakenForOne)
{
    // Gives each pedal its own number to report. The probe replies are identical, so only this
    // number shows which pedal a pair leads to.
    const auto numberReply = [](juce::uint8 number) {
        return pedalScript(
            {{sysex::readNumber, {fromPedal(0x04, {0x00, number, 0x00, 0x00, 0x00})}}});
    };
    const struct
    {
        const char* name;
        const char* inputName;
        const char* outputName;
    } cases[] = {
        {"named alike", "Pivlen boot", "Pivlen boot"},
        {"named apart", "Pivlen boot MIDI In", "Pivlen boot MIDI Out"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedDevice first(ports, c.inputName, c.outputName, numberReply(1));
        ScriptedDevice second(ports, c.inputName, c.outputName, numberReply(2));
        link = makeLink();

        // Two answers to the probe make the search fail rather than pick one, and neither pedal
        // gets anything but probes.
        EXPECT_FALSE(link->open(pedalId));
        EXPECT_EQ(deviceName(), "");
        expectOnlyProbes(first, "first");
        expectOnlyProbes(second, "second");

        // The first pedal now stays silent: the second is found through its own ports.
        first.setScript({});
        ASSERT_TRUE(link->open(pedalId));
        Bytes reply;
        ASSERT_TRUE(link->sendRequest(request(sysex::readNumber), reply, 2));
        // The number 2 in the second payload byte comes from the second pedal's script, so the
        // request and its reply both went through the second pedal's ports.
        EXPECT_EQ(reply, dataBytes(0x04, {0x00, 2, 0x00, 0x00, 0x00}));
        // Checked after the request, so it also shows that the request did not reach the silent
        // pedal's output.
        expectOnlyProbes(first, "first");
        link.reset();
    }
}

TEST_F(MidiLink, TheCheckBesideTheOpenPairFindsThePedalAloneWithoutLettingGoOfIt)
{
    struct Case
    {
        const char* name;
        /** Whether another pedal, another maker's silent device, is there beside it. */
        bool secondPedal, otherDevice;
        bool pedalSilentSince;
        bool expectedAlone;
    };
    // Being alone takes two things: the pedal answers, and no other pedal does. The third row
    // breaks the second condition and the last row the first, while a silent device of another
    // maker breaks neither.
    const Case cases[] = {
        {"the pedal alone", false, false, false, true},
        {"another maker's device beside it", false, true, false, true},
        {"a second pedal on its own ports", true, false, false, false},
        {"the pedal silent since the search", false, false, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
        link = makeLink();
        ASSERT_TRUE(link->open(pedalId));
        // Left empty until the link is open. A second pedal present during the search would make
        // open() itself fail, and the check would never be reached.
        std::optional<ScriptedDevice> second, other;
        if (c.secondPedal)
            second.emplace(ports, "Pivlen boot (2)", "Pivlen boot (2)", pedalScript());
        if (c.otherDevice)
            other.emplace(ports, "Keys", "Keys");
        if (c.pedalSilentSince)
            pedal.setScript({});

        EXPECT_EQ(link->answersAloneOnOpenPair(), c.expectedAlone);
        // The three probes of the search, then the single one that the check sends.
        auto expected = probesOfOneSearch;
        expected.push_back(probeMessage);
        EXPECT_EQ(pedal.getReceived(), expected) << "one probe, on the pair kept open";
        for (const auto* beside : {&second, &other})
        {
            if (beside->has_value())
            {
                // The device came after the search, so its one probe can only be from the check,
                // which therefore probes the other outputs too.
                EXPECT_EQ((*beside)->getReceived(), std::vector<Bytes>{probeMessage});
            }
        }

        // The pair is still the one the search kept, whatever the answer.
        EXPECT_EQ(deviceName(), pedalName);
        ASSERT_TRUE(link->sendSysEx(request(sysex::finish)));
        EXPECT_EQ(pedal.getReceived().back(), sysex::frame(request(sysex::finish)));
        link.reset();
    }
    EXPECT_FALSE(makeLink()->answersAloneOnOpenPair()) << "nothing open";
}

namespace
{

/** A pedal whose answers to probes come late by the given delays, one per probe in turn
    (the last repeated); a delay of 0 answers before the send returns. With othersRepliesFirst,
    probe replies of another id and another maker reach its input before the send returns,
    ahead of each answer. Its output's other messages are counted, and its probes timed as
    they arrive. */
class LatePedal
{
public:
    // The list of delays needs at least one entry, because receive() falls back on the last one.
    // The ports are taken by value and still reach the same ports as the link under test.
    LatePedal(emulator::VirtualMidiPorts portsToUse, const juce::String& inputName,
              const juce::String& outputName, std::vector<int> delaysMs,
              bool othersRepliesFirst = false)
        : ports(std::move(portsToUse))
        , delays(std::move(delaysMs))
        , othersFirst(othersRepliesFirst)
    {
        // The input has to exist first: once the output is there, receive() may run at any moment,
        // and it answers on this input.
        inputId = ports.addInput(inputName);
        outputId = ports.addOutput(outputName, [this](const juce::MidiMessage& m) { receive(m); });
    }

    ~LatePedal()
    {
        // Each late answer sends to the input, so the threads are joined while it still exists.
        // Destroying a thread that was not joined would end the program. The tests let go of the
        // link before this runs, because a probe arriving now would add to the list being walked.
        for (auto& answer : lateAnswers)
            answer.join();
        ports.removePort(outputId);
        ports.removePort(inputId);
    }

    int messagesOtherThanProbes() const { return others; }

    // Hands out a copy made under the lock, so the caller can read it while further probes arrive.
    std::vector<Clock::time_point> probeArrivals() const
    {
        const std::lock_guard<std::mutex> guard(arrivalLock);
        return arrivals;
    }

private:
    static juce::MidiMessage messageOf(const Bytes& bytes)
    {
        return juce::MidiMessage(bytes.getRawDataPointer(), bytes.size());
    }

    // Runs inside the sender's call. An answer delivered before this returns is there before the
    // send returns, while a late one must come from a thread of its own.
    void receive(const juce::MidiMessage& message)
    {
        if (Bytes(message.getRawData(), message.getRawDataSize()) != probeMessage)
        {
            // Only counted and never answered. The count tells a test whether a message sent over
            // the open pair reached this output.
            ++others;
            return;
        }
        {
            // The lock covers just the entry and is released before any reply is delivered or
            // waited for.
            const std::lock_guard<std::mutex> guard(arrivalLock);
            arrivals.push_back(Clock::now());
        }
        if (othersFirst)
        {
            auto otherMaker = fromPedal(sysex::probeReply);
            // Index 0 is the 0xF0 start byte, so this changes the first byte of the header, the
            // one that identifies the maker.
            otherMaker.set(1, 0x41);
            for (const auto& reply : {fromPedal(sysex::probeReply, {}, 0x1235), otherMaker})
                ports.sendToInput(inputId, messageOf(reply));
            // Waits until both foreign replies have reached the input, so that they really come
            // ahead of the pedal's own answer.
            ports.waitUntilDelivered(inputId, 10000);
        }
        // The index stops at the last entry. With the delays {0, 120} the first probe takes entry
        // 0, and the second and all later ones take entry 1.
        const int delayMs = delays[std::min(probes++, delays.size() - 1)];
        const auto answer = messageOf(fromPedal(sysex::probeReply));
        if (delayMs == 0)
        {
            ports.sendToInput(inputId, answer);
            // Without this wait the send could return before the answer was delivered, and a delay
            // of 0 would not mean what it promises.
            ports.waitUntilDelivered(inputId, 10000);
            return;
        }
        // Sleeping here instead would hold up the sender, and the answer would then not be late
        // from its point of view. The delay and the message are captured by value because both are
        // locals of this call.
        lateAnswers.emplace_back(
            [this, delayMs, answer]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                ports.sendToInput(inputId, answer);
            });
    }

    emulator::VirtualMidiPorts ports;
    const std::vector<int> delays;
    const bool othersFirst;
    juce::String inputId, outputId;
    size_t probes = 0;
    std::atomic<int> others{0};
    // Mutable so that the const getter can lock it.
    mutable std::mutex arrivalLock;
    std::vector<Clock::time_point> arrivals;
    std::vector<std::thread> lateAnswers;
};

} // namespace

TEST_F(MidiLink, ALateAnswerIsNeverCreditedToAnotherOutput)
{
    // Long enough that the late answers land in the rounds that follow, not in the same one.
    timing.probePauseMs = 100;
    // With a pause of 100 ms this is 120 ms, just inside the round that follows. The next one is
    // 300 ms, several rounds on.
    const int slightlyLate = timing.probePauseMs * 6 / 5;
    const int veryLate = timing.probePauseMs * 3;
    const struct
    {
        const char* name;
        std::vector<int> delaysMs;
        // Only prompt answers oblige the search to succeed. In the other rows it may fail or
        // succeed, but a pair that it does find has to contain the pedal's own output.
        bool mustBeFound;
    } lateness[] = {
        {"every answer in time", {0}, true},
        {"every answer 1.2 pauses late", {slightlyLate}, false},
        {"every answer 3 pauses late", {veryLate}, false},
        {"in time to the probe to all, then 1.2 pauses late", {0, slightlyLate}, false},
        {"in time to the probe to all, then 3 pauses late", {0, veryLate}, false},
        {"late only to the first probe alone", {0, slightlyLate, 0}, false},
        {"late only to the second probe alone", {0, 0, slightlyLate, 0}, false},
        // The late answer to the probe to all ends the first probe alone early, while the
        // answer to that probe is still on its way into the next round.
        {"1.2 pauses late to the probe to all, then half a pause late",
         {slightlyLate, timing.probePauseMs / 2},
         false},
    };
    // Another output, ranked right after the pedal's for its input: the one a late answer
    // would be credited to.
    const struct
    {
        const char* name;
        const char* pedalOutput;
        const char* otherOutput;
    } naming[] = {
        {"named alike", "Pivlen boot", "Pivlen boot"},
        {"named apart", "Pivlen boot MIDI Out", "Pivlen boot MIDI Thru"},
    };

    for (const auto& names : naming)
        for (const auto& c : lateness)
        {
            SCOPED_TRACE(juce::String(names.name) + ", " + c.name);
            LatePedal pedal(ports, "Pivlen boot", names.pedalOutput, c.delaysMs);
            std::vector<Bytes> toOther;
            const auto other =
                ports.addOutput(names.otherOutput, [&toOther](const juce::MidiMessage& m)
                                { toOther.push_back(Bytes(m.getRawData(), m.getRawDataSize())); });
            link = makeLink();

            const bool found = link->open(pedalId);
            if (c.mustBeFound)
            {
                EXPECT_TRUE(found);
            }
            if (found)
            {
                // Whatever the pair found, the pedal's own output is in it.
                ASSERT_TRUE(link->sendSysEx(request(sysex::finish)));
                // The count is exact: the message reached the pedal's output once. Had the other
                // output been paired, the count would be 0.
                EXPECT_EQ(pedal.messagesOtherThanProbes(), 1);
            }
            for (const auto& message : toOther)
                EXPECT_EQ(message, probeMessage) << "the other output was paired";
            link.reset();
            // The handler refers to a vector of this pass, so the output goes before the vector
            // does.
            ports.removePort(other);
        }
}

TEST_F(MidiLink, AProbeToOneOutputEndsWithItsAnswer)
{
    // Long, so that the two probes to the pedal's output alone would show two whole pauses
    // had they waited them; the bound leaves more than a whole pause for what they take.
    timing.probePauseMs = 2000;
    // 200 ms against a pause of 2000 ms. Two probes ended by their answers take about 400 ms,
    // under the bound of one pause, while two full pauses would take 4000 ms.
    const int prompt = timing.probePauseMs / 10;
    const struct
    {
        const char* name;
        std::vector<int> delaysMs;
        bool othersRepliesFirst;
    } cases[] = {
        {"answered before the send returns", {0}, false},
        // Replies of another id and another maker end no wait: the pedal's own answer does.
        {"answered a little later, behind others' replies on its input", {prompt}, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LatePedal pedal(ports, pedalName, pedalName, c.delaysMs, c.othersRepliesFirst);
        link = makeLink();

        ASSERT_TRUE(link->open(pedalId));
        const auto found = Clock::now();
        // The probe to all, then two to the pedal's output alone.
        const auto arrivals = pedal.probeArrivals();
        // Fatal on a mismatch, because the next check indexes the list.
        ASSERT_EQ(arrivals.size(), 3u);
        // Timed from the second arrival, the first probe sent to this output alone. The probe to
        // all is left out since it lasts its whole pause even when answered.
        EXPECT_LT(
            std::chrono::duration_cast<std::chrono::milliseconds>(found - arrivals[1]).count(),
            timing.probePauseMs)
            << "a probe alone waited a whole pause";
        link.reset();
    }
}

TEST_F(MidiLink, ProbeIsAnsweredOnlyByAReplyWithOurHeader)
{
    // Built by a lambda called on the spot so that it can be const. Only the byte after 0xF0
    // differs from a proper probe reply.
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
        // The device answers the probe with the reply of the row and nothing else, so whether it
        // is found depends on that reply alone.
        ScriptedDevice device(ports, pedalName, pedalName, answers({{sysex::probe, {c.reply}}}));
        const auto start = Clock::now();
        EXPECT_EQ(link->open(pedalId), c.found);
        // Holds for every row, found or not: an answer does not cut short the pause after the
        // probe to all.
        EXPECT_GE(millisecondsSince(start), timing.probePauseMs - clockSlackMs);
        EXPECT_EQ(deviceName(), c.found ? pedalName : "");
        link->close();
    }
}

TEST_F(MidiLink, DataRepliesAreStoredWholeAndEventsAreNot)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));

    // The commands 0x53 and 0x54 are events, kept apart from the data replies. A request that gets
    // nothing else fails and leaves the caller's array as it was. Data replies are appended to
    // each other without their frames and with nothing in between, as the last row shows.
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
        // A value above 0x7F cannot occur in SysEx data, so this can never be mistaken for a
        // stored reply.
        const Bytes untouched = {0xAA};
        Bytes reply = untouched;
        EXPECT_EQ(link->sendRequest(request(sysex::readNumber), reply, 2), c.received);
        EXPECT_EQ(reply, c.received ? c.stored : untouched);
    }
}

TEST_F(MidiLink, ARequestPassesOverTheRepliesItDoesNotWant)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));
    const auto number = fromPedal(0x04, {0x00, 0x4C, 0x04, 0x01, 0x10});
    const auto status = fromPedal(0x20, {0x00, 0x11, 0x22});
    const midi::MidiIf::ReplyTest isNumber = [](const Bytes& stored)
    { return sysex::isNumberReply(stored, true); };

    const struct
    {
        const char* name;
        std::vector<Bytes> replies;
        bool received;
    } cases[] = {
        {"five of another kind ahead of the number",
         {status, status, status, status, status, number},
         true},
        {"the number alone", {number}, true},
        {"only replies of another kind", {status, status}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        pedal.setScript(answers({{sysex::readNumber, c.replies}}));
        const Bytes untouched = {0xAA};
        Bytes reply = untouched;
        // Two polls against five unwanted replies: if each reply passed over used up a poll, the
        // number in the first row would not be reached.
        EXPECT_EQ(link->sendRequest(request(sysex::readNumber), reply, 2, isNumber), c.received);
        // Only the wanted reply is handed over. The ones ahead of it leave no trace in the result.
        EXPECT_EQ(reply, c.received ? dataBytes(0x04, {0x00, 0x4C, 0x04, 0x01, 0x10}) : untouched);
    }
}

TEST_F(MidiLink, ADeviceThatKeepsSendingFillsTheReplyBufferOnlyUpToItsBound)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));

    // Far more than the bound, between requests and behind the answer to one.
    const auto chatter = fromPedal(0x04, {0x01, 0x02, 0x03});
    // Six bytes of header and command and the three of the payload.
    constexpr int chatterDataBytes = 9;
    // Enough messages for about four times the bound, counted in stored bytes without the frames.
    constexpr int flood = 4 * midi::Midi::maxStoredReplyBytes / chatterDataBytes;
    for (int i = 0; i < flood; ++i)
        pedal.send(chatter);

    const auto answer = fromPedal(0x04, {0x00, 0x4C, 0x04, 0x01, 0x10});
    std::vector<Bytes> answerThenChatter(1, answer);
    answerThenChatter.insert(answerThenChatter.end(), flood, chatter);
    pedal.setScript(answers({{sysex::readNumber, answerThenChatter}}));

    Bytes reply;
    // The flood sent before this request had already filled the buffer. The answer can only be
    // first in the reply if the request drops what was stored before it.
    ASSERT_TRUE(link->sendRequest(request(sysex::readNumber), reply, 2));
    const auto answerData = dataBytes(0x04, {0x00, 0x4C, 0x04, 0x01, 0x10});
    // Fatal if too short, because the next check reads that many bytes straight from the reply's
    // memory.
    ASSERT_GE(reply.size(), answerData.size());
    EXPECT_EQ(Bytes(reply.getRawDataPointer(), answerData.size()), answerData)
        << "the answer is the first reply kept";
    EXPECT_LE(reply.size(), midi::Midi::maxStoredReplyBytes);
    // Kept whole: the answer, then as many whole messages as fit.
    EXPECT_EQ((reply.size() - answerData.size()) % chatterDataBytes, 0);
    // No whole message would have fitted any more. With a bound of 100, the 11 bytes of the answer
    // and nine messages of 9 make 92, which is more than 91, and a tenth would make 101.
    EXPECT_GT(reply.size(), midi::Midi::maxStoredReplyBytes - chatterDataBytes);
}

TEST_F(MidiLink, PendingEventIsReportedOnceByItsOwnCall)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));

    pedal.send(fromPedal(0x53));
    // Asking for the other event must neither report the pending one nor use it up, as the next
    // line shows.
    EXPECT_FALSE(link->waitBlockAck(0));
    EXPECT_TRUE(link->pollEraseDone());
    EXPECT_FALSE(link->pollEraseDone());

    pedal.send(fromPedal(0x54));
    pedal.send(fromPedal(0x54));
    EXPECT_FALSE(link->pollEraseDone());
    EXPECT_TRUE(link->waitBlockAck(0));
    // Two acknowledgements arrived before the first was asked for, and they count as one: an event
    // is either pending or not, and is not counted.
    EXPECT_FALSE(link->waitBlockAck(0));
}

TEST_F(MidiLink, WaitBlockAckReturnsWhenTheAckArrives)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    ASSERT_TRUE(link->open(pedalId));

    std::thread device([&] { pedal.send(fromPedal(0x54)); });
    // The wait is far longer than needed and ends with the acknowledgement. It does not matter
    // whether the thread sends before or during the wait, since an event that came earlier is
    // still pending.
    EXPECT_TRUE(link->waitBlockAck(60000));
    device.join();
}

TEST_F(MidiLink, SendSysExFramesUnlessAlreadyFramed)
{
    ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
    // Nothing is open yet, so this is refused. The same call is refused again after close().
    EXPECT_FALSE(link->sendSysEx({0x01}));
    ASSERT_TRUE(link->open(pedalId));

    // A message that already has both frame bytes goes out unchanged, others get them added, and
    // an empty one becomes the bare frame.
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
    // Counted after the close, so an unchanged count shows that neither refused call reached the
    // pedal.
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
    // Joined before the pedal, which the thread uses, goes out of scope.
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
    // A request without a reply uses up its polls before it gives up. With five polls it may not
    // return before five poll intervals have passed.
    EXPECT_GE(millisecondsSince(start), polls * timing.pollMs - clockSlackMs);
    EXPECT_EQ(reply, untouched);

    pedal.send(fromPedal(0x04, {0x07}));
    // The late reply was stored when it came but belongs to no request. Starting the next request
    // discards it, so this one fails although data was there.
    EXPECT_FALSE(link->sendRequest(request(sysex::readNumber), reply, polls));

    pedal.setScript(answers({{sysex::readNumber, {fromPedal(0x04, {0x09})}}}));
    EXPECT_TRUE(link->sendRequest(request(sysex::readNumber), reply, polls));
    // Just 0x09, with nothing of the earlier 0x07 ahead of it.
    EXPECT_EQ(reply, dataBytes(0x04, {0x09}));
}

TEST_F(MidiLink, CloseLeavesNothingOpenAndMayBeRepeated)
{
    // Closing a link that was never opened is allowed and does not hinder a later open().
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
        // Lives only in this block: the pedal and its ports are gone while the link still holds
        // them open.
        ScriptedDevice pedal(ports, pedalName, pedalName, pedalScript());
        ASSERT_TRUE(link->open(pedalId));
    }
    ScriptedDevice other(ports, "Other", "Another");
    // The former pair is given up even though the new search finds nothing. The link does not fall
    // back on the ports it had.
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
            // The mask brings 127 back to 0, because SysEx data bytes must stay below 0x80.
            for (juce::uint8 i = 0; flooding; i = (juce::uint8)((i + 1) & 0x7F))
                pedal.send(fromPedal(0x04, {i, i, i}));
        });

    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE(link->open(pedalId));
        Bytes reply;
        // Either outcome is accepted, as it depends on when the flood's messages fall. Only what
        // was stored has to be whole.
        if (link->sendRequest(request(sysex::readNumber), reply, 2))
        {
            // Whatever was caught is whole replies of nine data bytes each.
            EXPECT_EQ(reply.size() % 9, 0);
            EXPECT_GT(reply.size(), 0);
        }
        // Even rounds close the link and odd ones replace it, so that both close() and the
        // destructor run while replies are coming in. The new link is built before the old one is
        // destroyed.
        if (round % 2 == 0)
            link->close();
        else
            link = makeLink();
    }
    // Has to come before the join, as the thread only ends once it sees this.
    flooding = false;
    device.join();
}

namespace
{

/** An output whose driver takes nothing: every send is refused, and counted. */
class RefusingOutput : public midi::MidiOutputPort
{
public:
    // Counts into a variable of the ports object, so the number can still be read after the link
    // has let go of this output. The ports object has to outlive it.
    explicit RefusingOutput(std::atomic<int>& attemptsToCount)
        : attempts(attemptsToCount)
    {
    }
    bool sendMessageNow(const juce::MidiMessage&) override
    {
        ++attempts;
        // False tells the link that the port did not take the message.
        return false;
    }

private:
    std::atomic<int>& attempts;
};

/** The in-memory ports, except that the first output of one name refuses every message. */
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
        // The first output of the name decides. If it is the one asked for, a refusing one is
        // handed out in its place, otherwise the real one is opened. Of two outputs named alike,
        // only the first in the list refuses.
        for (const auto& output : ports.getOutputs())
            if (output.name == refusingName)
                return output.identifier == identifier
                           ? std::make_unique<RefusingOutput>(refusedSends)
                           : ports.openOutput(identifier);
        return ports.openOutput(identifier);
    }

    // Public so that a test can read it while the link owns this object.
    std::atomic<int> refusedSends{0};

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
    // The link learns of the missing pedal only from the refused send, which it reports both by
    // its result and by lastSendTaken().
    EXPECT_FALSE(link->sendSysEx(request(sysex::finish)));
    EXPECT_FALSE(link->lastSendTaken());

    constexpr int polls = 60000;
    const auto start = Clock::now();
    EXPECT_FALSE(link->sendRequest(request(sysex::readNumber), reply, polls));
    // Half the time that all the polls would take. A request that was not taken has to fail
    // without polling for an answer.
    EXPECT_LT(millisecondsSince(start), polls * timing.pollMs / 2) << "a reply was waited for";
    EXPECT_FALSE(link->lastSendTaken());

    link->close();
    // Closing does not reset the outcome of the last send.
    EXPECT_FALSE(link->lastSendTaken());
}

TEST_F(MidiLink, AnOutputThatDoesNotTakeTheProbeIsNotWaitedForNorTriedAgain)
{
    const struct
    {
        const char* name;
        bool withPedal;
        int probePauseMs;
    } cases[] = {
        // A pause this long would show in the time the search takes, whatever the load.
        {"the only output", false, 60000},
        // Named as the pedal is, so that it would be tried alone first.
        {"beside the pedal", true, timing.probePauseMs},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created ahead of the pedal so that its output is the first of that name, which makes it
        // the one that refuses. It gets no probe and so never answers, though its script could.
        ScriptedDevice refusing(ports, pedalName, pedalName, pedalScript());
        std::optional<ScriptedDevice> pedal;
        if (c.withPedal)
            pedal.emplace(ports, pedalName, pedalName, pedalScript());
        // A copy, so that the long pause of the first row does not carry over to the second.
        auto searchTiming = timing;
        searchTiming.probePauseMs = c.probePauseMs;
        // The link takes ownership below. The plain pointer is kept to read the counter and is
        // valid only until the link is reset.
        auto* seam = new PortsWithARefusingOutput(ports, pedalName);
        link = std::make_unique<midi::Midi>(std::unique_ptr<midi::MidiPorts>(seam), false,
                                            searchTiming);

        const auto start = Clock::now();
        EXPECT_EQ(link->open(pedalId), c.withPedal);
        if (!c.withPedal)
        {
            EXPECT_LT(millisecondsSince(start), c.probePauseMs / 2) << "a pause was waited";
        }
        // The one refusal is the probe to all. An output that did not take it is out of the
        // search, although its name matches the pedal's input exactly.
        EXPECT_EQ(seam->refusedSends, 1) << "tried again after it refused the probe";
        EXPECT_EQ(deviceName(), c.withPedal ? pedalName : "");
        if (pedal)
        {
            // The same three probes as in a search without the refusing output: its presence costs
            // the pedal no extra round.
            EXPECT_EQ(pedal->getReceived(), probesOfOneSearch);
        }
        link.reset();
    }
}
