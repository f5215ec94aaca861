/*
 * Drives the pedal emulator over virtual MIDI ports and checks what it answers, stores and loses
 * during a firmware update. PedalTest holds the ports, a midi::Midi link with shortened timing and
 * the settings, which a test changes before it creates the pedal. A typical test then opens the
 * link, sends StartUpdate, waits out the erase, sends the blocks and EndOfData, and waits for the
 * restart. RawSide talks to the same ports with literal bytes, so the emulator is also checked
 * without the link. Erase, block writes and restarts take real time, so results are awaited with
 * waitUntil under a generous limit.
 */
#include "../midi/PrintBytes.h"

#include "firmware/ImageIdentity.h"
#include "midi/Midi.h"
#include "midi/SysExProtocol.h"
#include "model/FirmwareClass.h"
#include "tools/emulator/ImageMessages.h"
#include "tools/emulator/PedalEmulator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <utility>

namespace sysex = midi::sysex;
using emulator::PedalEmulator;
using emulator::PedalSettings;

namespace
{

using Bytes = juce::Array<juce::uint8>;
using Clock = std::chrono::steady_clock;

// The id also appears as the literal bytes 0x12 and 0x34 in the buildRequest calls and in
// rawFrame, so they have to change together.
constexpr juce::uint16 pedalId = 0x1234;
// Limit for waits that are expected to succeed. They end as soon as their condition holds, so a
// high value costs time only when a test fails.
constexpr int waitMs = 20000;
// These texts let readNumber return its failures in the same string as a number; neither can be
// mistaken for decimal digits.
const juce::String noReply = "<no reply>";
const juce::String noNumber = "<no number>";

// Builds a whole message for pedalId: header, the command with its plain bytes, the payload, then
// the framing. The payload is added as it is, so bytes that may exceed 0x7F must be packed by the
// caller, as dataBlock does.
Bytes message(std::initializer_list<int> afterHeader, const Bytes& payload = {})
{
    auto data = sysex::header(sysex::highByte(pedalId), sysex::lowByte(pedalId));
    for (int b : afterHeader)
        data.add((juce::uint8)b);
    data.addArray(payload);
    return sysex::frame(data);
}

Bytes blockPayload(int number)
{
    Bytes payload;
    // The content depends on the block number, so a block stored in the wrong place shows. Block 1
    // starts 31, 38, 45; the cast wraps at 256, so byte 37 of block 0 is 259 - 256 = 3.
    for (int i = 0; i < 512; ++i)
        payload.add((juce::uint8)(number * 31 + i * 7));
    return payload;
}

Bytes dataBlock(int number, int count)
{
    // Number and count are 16 bits each, high byte first: block 1 of 3 starts 0, 1, 0, 3. With the
    // 512 payload bytes that makes 516 bytes before packing.
    Bytes block = {(juce::uint8)(number >> 8), (juce::uint8)number, (juce::uint8)(count >> 8),
                   (juce::uint8)count};
    block.addArray(blockPayload(number));
    return message({sysex::dataBlock, 0x00}, sysex::pack(block));
}

const Bytes startUpdate = message({sysex::startUpdate, 0x01});
// EndOfData shares its command with the data blocks; only the byte after it, 0x01 instead of 0x00,
// tells them apart.
const Bytes endOfData = message({sysex::dataBlock, 0x01});

/** StartUpdate, the data blocks in the given order (each carrying count), EndOfData. */
std::vector<Bytes> image(const std::vector<int>& order, int count)
{
    std::vector<Bytes> messages{startUpdate};
    // The order may skip, repeat or swap numbers while count stays the same, which is how
    // TransferFaults makes its broken images. For an unbroken order, block n is at index n + 1,
    // behind StartUpdate.
    for (int number : order)
        messages.push_back(dataBlock(number, count));
    messages.push_back(endOfData);
    return messages;
}

class PedalTest : public ::testing::Test
{
protected:
    // The link already exists when this body runs, but no pedal does: each test creates its own
    // after adjusting the settings.
    PedalTest()
    {
        settings.midiId = pedalId;
        // The number of the documented reply bytes below, whatever image this build embeds.
        settings.newNumber = 268502092;
        // Short times keep the tests quick: the usual wait of twice the erase is 120 ms, and a 10
        // ms pause between messages leaves room for a 4 ms block write.
        settings.times.eraseMs = 60;
        settings.times.blockWriteMs = 4;
        settings.times.restartMs = 30;
    }

    void startPedal() { pedal = std::make_unique<PedalEmulator>(ports, settings); }

    // Runs as the initializer of link, so it may use only members declared before it, here ports
    // and timing. The link gets its own VirtualMidiPorts made from the fixture's, and the tests
    // need both to lead to the same ports, since the pedal is attached to the fixture's object.
    std::unique_ptr<midi::Midi> makeLink()
    {
        return std::make_unique<midi::Midi>(std::make_unique<emulator::VirtualMidiPorts>(ports),
                                            false, timing);
    }

    juce::String deviceName()
    {
        juce::String name;
        link->getDeviceName(name);
        return name;
    }

    // Returns the number as text, noReply when no answer came within the polls, or noNumber when
    // an answer came that holds no readable number.
    juce::String readNumber(int polls = 1000)
    {
        Bytes reply;
        const auto request = sysex::buildRequest(0x12, 0x34, sysex::readNumber, false);
        if (!link->sendRequest(request, reply, polls))
            return noReply;
        return sysex::readNumberReply(reply, true).value_or(noNumber);
    }

    /** Sends the update as the worker does in the default mode: a fixed wait for the erase,
        then the data messages a fixed pause apart. */
    void sendUpdate(const std::vector<Bytes>& messages, int eraseWaitMs, int pauseMs)
    {
        // A failed ASSERT here leaves only this helper: the test is marked as failed, yet its next
        // lines still run.
        ASSERT_TRUE(link->sendSysEx(messages.front()));
        std::this_thread::sleep_for(std::chrono::milliseconds(eraseWaitMs));
        // The first message is taken to be StartUpdate and gets the erase wait instead of the
        // pause. The pause also follows the last message.
        for (size_t i = 1; i < messages.size(); ++i)
        {
            ASSERT_TRUE(link->sendSysEx(messages[i]));
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }

    // Needs a pedal made by startPedal. Tests that create a local PedalEmulator call its own
    // waitUntil instead.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = waitMs)
    {
        return pedal->waitUntil(condition, timeoutMs);
    }

    bool backFromRestart(int restarts = 1)
    {
        // Neither condition is enough alone: the pedal is also present before the restart begins,
        // and the count has already risen while the ports are still away.
        return waitUntil([&]
                         { return pedal->getRestartCount() == restarts && pedal->isPresent(); });
    }

    /** What reached the pedal after the link's first search: the probes of a search, as
        many as it takes, are left out. */
    std::vector<emulator::ReceivedMessage> receivedAfterSearch() const
    {
        auto received = pedal->getReceived();
        const auto isProbe = [](const auto& m)
        {
            // Received bytes include the leading 0xF0, which commandOffset does not count, hence
            // the 1. The size check keeps the index in range for a short message.
            return m.bytes.size() > 1 + sysex::commandOffset &&
                   m.bytes[1 + sysex::commandOffset] == sysex::probe;
        };
        // Only the probes at the front are dropped; one that arrives after another message stays
        // in the result and would show up in a comparison.
        const auto firstOther = std::find_if_not(received.begin(), received.end(), isProbe);
        EXPECT_GT(firstOther - received.begin(), 0) << "no probe came first";
        return {firstOther, received.end()};
    }

    std::vector<Bytes> receivedBytes() const
    {
        std::vector<Bytes> bytes;
        for (const auto& m : receivedAfterSearch())
            bytes.push_back(m.bytes);
        return bytes;
    }

    // The order of these members matters: link is built from ports and timing, and is destroyed
    // before pedal and ports.
    emulator::VirtualMidiPorts ports;
    midi::Timing timing = midi::Timing().scaled(0.05);
    PedalSettings settings;
    std::unique_ptr<PedalEmulator> pedal;
    std::unique_ptr<midi::Midi> link = makeLink();
};

/** The application's side of the pedal's ports, without the link: sends literal bytes
    and keeps every message that comes back as it arrived. */
class RawSide : public juce::MidiInputCallback
{
public:
    // Opens the last input and output listed. Without ports, or when one fails to open, the object
    // stays unopened, so a test has to check isOpen before it calls exchange.
    explicit RawSide(emulator::VirtualMidiPorts& ports)
    {
        const auto inputs = ports.getInputs();
        const auto outputs = ports.getOutputs();
        if (inputs.isEmpty() || outputs.isEmpty())
            return;
        name = inputs.getLast().name;
        input = ports.openInput(inputs.getLast().identifier, this);
        output = ports.openOutput(outputs.getLast().identifier);
        if (input != nullptr)
            input->start();
    }

    ~RawSide() override
    {
        // The callback uses mutex and arrived, which are declared after input and so destroyed
        // before it. Stopping first keeps a late message from reaching members that are gone.
        if (input != nullptr)
            input->stop();
    }

    bool isOpen() const { return input != nullptr && output != nullptr; }

    /** Sends the message and returns what came back while it was handled. */
    std::vector<Bytes> exchange(const Bytes& bytes)
    {
        // Discards what arrived since the last exchange, so that only replies to this message are
        // returned.
        const auto before = takeAll();
        juce::ignoreUnused(before);
        output->sendMessageNow(juce::MidiMessage(bytes.getRawDataPointer(), bytes.size()));
        // There is no wait here: a reply counts only if it was delivered before sendMessageNow
        // returned.
        return takeAll();
    }

    juce::String name;

private:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& m) override
    {
        // Messages may be delivered on another thread than the one that collects them, so arrived
        // is touched only under the lock.
        const std::lock_guard<std::mutex> guard(mutex);
        arrived.push_back(Bytes(m.getRawData(), m.getRawDataSize()));
    }

    std::vector<Bytes> takeAll()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        // Takes the messages and empties the list under one lock, so none can slip in between and
        // be lost.
        return std::exchange(arrived, {});
    }

    std::unique_ptr<midi::MidiInputPort> input;
    std::unique_ptr<midi::MidiOutputPort> output;
    std::mutex mutex;
    std::vector<Bytes> arrived;
};

// The documented frame for pedal id 0x1234, written out byte by byte around the maker's
// manufacturer ID (this build's: the literal ID is checked in SysExProtocolTest).
Bytes rawFrame(std::initializer_list<juce::uint8> commandAndData)
{
    const auto& id = firmware::identity::manufacturerId;
    Bytes frame{0xF0, id[0], id[1], id[2], 0x12, 0x34};
    for (const auto byte : commandAndData)
        frame.add(byte);
    frame.add(0xF7);
    return frame;
}

// The commands are written as numbers, not as the sysex constants, so a wrong constant shared by
// link and emulator would show here.
const Bytes rawProbe = rawFrame({0x00});
const Bytes rawProbeReply = rawFrame({0x01});
const Bytes rawReadNumber = rawFrame({0x03});
// Its own status message: command 0x20 and three bytes.
const Bytes rawChatter = rawFrame({0x20, 0x00, 0x11, 0x22});
// Number replies (command 0x04): 0x01020304 and 268502092 (0x1001044C), least significant
// byte first, packed.
constexpr juce::int32 oldNumber = 0x01020304;
const Bytes rawOldNumberReply = rawFrame({0x04, 0x00, 0x04, 0x03, 0x02, 0x01});
const Bytes rawNewNumberReply = rawFrame({0x04, 0x00, 0x4C, 0x04, 0x01, 0x10});

} // namespace

TEST(PedalTimes, DefaultsAreThePedalsOwnAndStayWithinTheDocumentedWaits)
{
    // The pedal's times are its own, not derived from the updater's: a change of the
    // updater's timing must not move the pedal along with it.
    const emulator::PedalTimes pedal;
    const struct
    {
        const char* name;
        int value;
        int figure;
    } figures[] = {
        {"erase", pedal.eraseMs, 12000},
        {"block write", pedal.blockWriteMs, 15},
        {"restart", pedal.restartMs, 3000},
        {"late restart", pedal.lateRestartMs, 0},
    };
    for (const auto& f : figures)
    {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.value, f.figure);
    }
    // The documented waits of the updater: 40 x 500 ms of erase, 40 ms between data messages
    // (automatic update), 30 searches 1000 ms apart after the restart.
    EXPECT_LT(pedal.eraseMs, 40 * 500);
    // A write may last exactly as long as the pause, whereas the erase and the restart must end
    // before the updater's wait does.
    EXPECT_LE(pedal.blockWriteMs, 40);
    EXPECT_LT(pedal.restartMs, 30 * 1000);
    EXPECT_EQ(pedal.scaled(0.01).lateRestartMs, 0) << "a restart that is not late stays so";
}

TEST(PedalTimes, ScaledTimesStayWithinTheUpdatersWaits)
{
    // At 0.01 a write of 15 ms comes to 0.15 ms and a pause of 40 ms to 0.4 ms, so rounding to
    // whole milliseconds must not reverse their order.
    for (double factor : {1.0, 0.1, 0.05, 0.01})
    {
        SCOPED_TRACE(factor);
        const auto pedal = emulator::PedalTimes().scaled(factor);
        const auto updater = midi::Timing().scaled(factor);
        EXPECT_LT(pedal.eraseMs, updater.eraseTicks * updater.erasePauseMs);
        EXPECT_LE(pedal.blockWriteMs, updater.autoDataPauseMs);
        EXPECT_LT(pedal.restartMs, updater.reconnectAttempts * updater.reconnectPauseMs);
    }
}

TEST_F(PedalTest, DefaultModeUpdateInstallsTheBuildAndRestartsAsNormalPedal)
{
    startPedal();
    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(deviceName(), "Pivlen boot");
    EXPECT_EQ(readNumber(), juce::String(settings.installedNumber));

    const auto update = image({0, 1, 2}, 3);
    constexpr int pauseMs = 10;
    // 120 ms cover the 60 ms erase and 10 ms cover each 4 ms write, so the pedal must not lose a
    // message.
    sendUpdate(update, 2 * settings.times.eraseMs, pauseMs);
    ASSERT_TRUE(backFromRestart());
    EXPECT_FALSE(pedal->isBootMode());
    EXPECT_EQ(pedal->getInstalledNumber(), settings.newNumber);
    EXPECT_EQ(pedal->getLostCount(), 0);

    const auto flash = pedal->getFlash();
    ASSERT_EQ(flash.size(), 3u);
    for (const auto& [number, block] : flash)
    {
        EXPECT_EQ(block.payload, blockPayload(number));
        EXPECT_EQ(block.writes, 1);
    }

    // The number read before the update reached the pedal first, so its request, command 0x03,
    // heads the list.
    std::vector<Bytes> expected{message({0x03})};
    expected.insert(expected.end(), update.begin(), update.end());
    EXPECT_EQ(receivedBytes(), expected);

    // Arrival times show the sender's pauses (less a tick a platform sleep may end early).
    const auto received = receivedAfterSearch();
    // Index 0 is the number request and 1 is StartUpdate, between which the sender made no pause.
    // The first gap checked is therefore the one from StartUpdate to block 0.
    for (size_t i = 2; i < received.size(); ++i)
        EXPECT_GE(received[i].arrival - received[i - 1].arrival,
                  std::chrono::milliseconds(pauseMs - 1));

    // The restart replaced the ports, so the link has to search again to see the new name and
    // number.
    link->close();
    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(deviceName(), "Pivlen");
    EXPECT_EQ(readNumber(), "268502092");
}

TEST_F(PedalTest, TakesTheEmbeddedImage)
{
    const FirmwareClass firmware;
    const auto update = emulator::imageMessages(firmware.getData(), firmware.getSize());
    // The image starts like rawFrame's messages, with 0xF0 and three manufacturer bytes, so bytes
    // 4 and 5 hold the pedal id, high byte first. The emulator has to take that id to accept the
    // image.
    const auto id = (juce::uint16)((firmware.getData()[4] << 8) | firmware.getData()[5]);
    settings.midiId = id;
    settings.newNumber = firmware.getSvnNumber();
    startPedal();
    ASSERT_TRUE(link->open(id));

    // One millisecond more than a write is enough and keeps the test short: 456 blocks at 5 ms
    // take about 2.3 s.
    sendUpdate(update, 2 * settings.times.eraseMs, settings.times.blockWriteMs + 1);
    ASSERT_TRUE(backFromRestart());
    EXPECT_EQ(pedal->getInstalledNumber(), firmware.getSvnNumber());
    EXPECT_FALSE(pedal->isBootMode());

    const auto flash = pedal->getFlash();
    ASSERT_EQ(flash.size(), 456u);
    for (const auto& [number, block] : flash)
    {
        // Block 0 is at index 1, behind StartUpdate.
        const auto& sent = update[(size_t)number + 1];
        // Eight bytes precede the packed data: 0xF0, three manufacturer bytes, two id bytes, the
        // command and the 0x00 of a data block. The ninth one subtracted is the closing 0xF7.
        const auto unpacked = sysex::unpack(sent.getRawDataPointer() + 8, sent.size() - 9);
        // The first 4 unpacked bytes are the block number and the count, which are not part of the
        // stored payload.
        EXPECT_EQ(block.payload, juce::Array<juce::uint8>(unpacked.getRawDataPointer() + 4, 512));
        EXPECT_EQ(block.writes, 1);
    }
    // This test reads no number before the update, so apart from the leading probes the pedal must
    // have received exactly the image.
    const auto received = receivedBytes();
    EXPECT_EQ(received, update);
}

TEST_F(PedalTest, AcknowledgedModeSignalsEachStepAndRestartsAfterFinish)
{
    settings.acknowledged = true;
    for (bool foreignTraffic : {false, true})
    {
        SCOPED_TRACE(foreignTraffic ? "amid foreign traffic" : "alone");
        settings.foreignTraffic = foreignTraffic;
        // Lives for one round only, so its ports are gone before the next round attaches another
        // pedal.
        PedalEmulator acknowledging(ports, settings);
        ASSERT_TRUE(link->open(pedalId));

        const auto update = image({0, 1}, 2);
        ASSERT_TRUE(link->sendSysEx(update.front()));
        // Waits 30 ms of a 60 ms erase: no block acknowledgement may come for StartUpdate, whose
        // end is reported through pollEraseDone instead.
        EXPECT_FALSE(link->waitBlockAck(settings.times.eraseMs / 2));
        ASSERT_TRUE(acknowledging.waitUntil([&] { return link->pollEraseDone(); }, waitMs));
        for (size_t i = 1; i < update.size(); ++i)
        {
            ASSERT_TRUE(link->sendSysEx(update[i]));
            EXPECT_TRUE(link->waitBlockAck(waitMs)) << "message " << i;
        }
        // Nothing may be left over once each message was acknowledged: a stale signal would later
        // pass for the answer to another message.
        EXPECT_FALSE(link->pollEraseDone());
        EXPECT_FALSE(link->waitBlockAck(0));
        // In this mode EndOfData is only acknowledged; the restart waits for the Finish request
        // below.
        EXPECT_EQ(acknowledging.getRestartCount(), 0);

        Bytes reply;
        ASSERT_TRUE(
            link->sendRequest(sysex::buildRequest(0x12, 0x34, sysex::finish, false), reply, 1000));
        // Unlike the messages recorded by the pedal, a reply comes without its leading 0xF0, so
        // commandOffset applies directly.
        EXPECT_EQ(reply[sysex::commandOffset], sysex::finish);
        ASSERT_TRUE(acknowledging.waitUntil(
            [&] { return acknowledging.getRestartCount() == 1 && acknowledging.isPresent(); },
            waitMs));
        EXPECT_FALSE(acknowledging.isBootMode());
        EXPECT_EQ(acknowledging.getInstalledNumber(), settings.newNumber);
        link->close();
    }
}

TEST_F(PedalTest, MissingAcknowledgementIsOnlyTheChosenOne)
{
    settings.acknowledged = true;
    // Counts the messages after StartUpdate from 1, so 2 is block 1, which is also update[2].
    settings.missingAck = 2;
    startPedal();
    ASSERT_TRUE(link->open(pedalId));

    const auto update = image({0, 1, 2}, 3);
    ASSERT_TRUE(link->sendSysEx(update.front()));
    ASSERT_TRUE(waitUntil([&] { return link->pollEraseDone(); }));

    std::vector<bool> acked;
    for (size_t i = 1; i < update.size(); ++i)
    {
        ASSERT_TRUE(link->sendSysEx(update[i]));
        // Where silence is expected, 300 ms are waited out in full; the other messages get the
        // long limit and return as soon as the signal comes.
        acked.push_back(link->waitBlockAck(i == 2 ? 300 : waitMs));
    }
    // The messages after the silent one are acknowledged again, so the fault does not stop the
    // transfer.
    EXPECT_EQ(acked, std::vector<bool>({true, false, true, true}));
}

TEST_F(PedalTest, SearchFaults)
{
    using Failing = PedalSettings::FailingPort;
    // Each case gives a fault, whether the link should find the pedal, and the name it should then
    // report, which stays empty after a failed search.
    const struct
    {
        const char* name;
        std::function<void(PedalSettings&)> fault;
        bool found;
        juce::String portName;
    } cases[] = {
        {"healthy", [](auto&) {}, true, "Pivlen boot"},
        {"silent probe", [](auto& s) { s.answersProbe = false; }, false, ""},
        {"name without boot", [](auto& s) { s.bootPortName = "Pivlen"; }, true, "Pivlen"},
        {"input fails to open", [](auto& s) { s.failingPort = Failing::input; }, false, ""},
        {"output fails to open", [](auto& s) { s.failingPort = Failing::output; }, false, ""},
        {"silent twin listed first", [](auto& s) { s.silentTwinFirst = true; }, true,
         "Pivlen boot"},
        {"foreign traffic", [](auto& s) { s.foreignTraffic = true; }, true, "Pivlen boot"},
        {"silent amid foreign traffic",
         [](auto& s)
         {
             s.answersProbe = false;
             s.foreignTraffic = true;
         },
         false, ""},
        {"another id", [](auto& s) { s.midiId = 0x1235; }, false, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fault is applied to a copy, so it does not carry over into the next case.
        auto pedalSettings = settings;
        c.fault(pedalSettings);
        PedalEmulator faulty(ports, pedalSettings);

        EXPECT_EQ(link->open(pedalId), c.found);
        EXPECT_EQ(deviceName(), c.portName);
        if (c.found)
        {
            // Finding a name is not enough: with a silent twin of the same name, only an answered
            // read shows that the link chose the live port.
            EXPECT_EQ(readNumber(), juce::String(settings.installedNumber));
        }
        link->close();
    }
}

TEST_F(PedalTest, NumberFaults)
{
    using Shape = PedalSettings::NumberReplyShape;
    const juce::String right(settings.installedNumber);
    const struct
    {
        const char* name;
        std::function<void(PedalSettings&)> fault;
        // One expected result per read; the length of the list also decides how often the number
        // is read.
        std::vector<juce::String> reads;
    } cases[] = {
        {"healthy", [](auto&) {}, {right, right}},
        {"wrong number",
         [](auto& s)
         {
             s.wrongNumber = 12345;
             // With wrongNumber set, each read tells that number. The "minus one" case below
             // leaves it at its default, which reads as -1.
             s.wrongNumberReads = PedalSettings::always;
         },
         {"12345", "12345"}},
        {"minus one", [](auto& s) { s.wrongNumberReads = PedalSettings::always; }, {"-1", "-1"}},
        {"right after two reads", [](auto& s) { s.wrongNumberReads = 2; }, {"-1", "-1", right}},
        {"first two reads unanswered",
         [](auto& s) { s.unansweredReads = 2; },
         {noReply, noReply, right}},
        {"too short", [](auto& s) { s.numberReplyShape = Shape::tooShort; }, {noNumber}},
        {"foreign traffic", [](auto& s) { s.foreignTraffic = true; }, {right}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto pedalSettings = settings;
        c.fault(pedalSettings);
        PedalEmulator faulty(ports, pedalSettings);
        ASSERT_TRUE(link->open(pedalId));

        std::vector<juce::String> reads;
        // Where no reply is expected, 50 polls are enough to see the silence without sitting out
        // 1000.
        for (size_t i = 0; i < c.reads.size(); ++i)
            reads.push_back(readNumber(c.reads[i] == noReply ? 50 : 1000));
        EXPECT_EQ(reads, c.reads);
        link->close();
    }
}

TEST_F(PedalTest, GarbledNumberReplyIsAnotherNumber)
{
    settings.numberReplyShape = PedalSettings::NumberReplyShape::garbled;
    startPedal();
    ASSERT_TRUE(link->open(pedalId));

    const auto read = readNumber();
    EXPECT_NE(read, juce::String(settings.installedNumber));
    EXPECT_NE(read, noReply);
}

TEST_F(PedalTest, TransferFaults)
{
    const struct
    {
        const char* name;
        std::vector<int> order;
        // The total that each block claims, independent of the blocks really sent: the last case
        // sends three blocks that each speak of four.
        int count;
        int pauseMs;
        bool installed;
    } cases[] = {
        {"every block once in order", {0, 1, 2}, 3, 10, true},
        {"a block missing", {0, 2}, 3, 10, false},
        {"a block twice", {0, 1, 1, 2}, 3, 10, false},
        {"blocks out of order", {1, 0, 2}, 3, 10, false},
        {"fewer blocks than counted", {0, 1, 2}, 4, 10, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PedalEmulator faulty(ports, settings);
        ASSERT_TRUE(link->open(pedalId));
        sendUpdate(image(c.order, c.count), 2 * settings.times.eraseMs, c.pauseMs);
        link->close();

        // Even a refused image ends in a restart; the difference is that the pedal comes back in
        // boot mode with its old number.
        ASSERT_TRUE(faulty.waitUntil(
            [&] { return faulty.getRestartCount() == 1 && faulty.isPresent(); }, waitMs));
        EXPECT_EQ(faulty.isBootMode(), !c.installed);
        EXPECT_EQ(faulty.getInstalledNumber(),
                  c.installed ? settings.newNumber : settings.installedNumber);
        ASSERT_TRUE(link->open(pedalId));
        EXPECT_EQ(deviceName(), c.installed ? "Pivlen" : "Pivlen boot");
        link->close();
    }
}

TEST_F(PedalTest, BlockArrivingWhileThePreviousIsWrittenIsLost)
{
    // Long enough that the second block, sent right after the first, arrives inside the
    // write even on a loaded machine.
    settings.times.blockWriteMs = 2000;
    startPedal();
    ASSERT_TRUE(link->open(pedalId));

    const auto update = image({0, 1}, 2);
    // Sends only StartUpdate and block 0. With no pause after it, block 1 follows while block 0 is
    // still being written.
    sendUpdate({update[0], update[1]}, 2 * settings.times.eraseMs, 0);
    ASSERT_TRUE(link->sendSysEx(update[2]));
    // Block 0 began its write before this sleep of the same length, so the pedal is free again
    // when EndOfData arrives. Were EndOfData lost too, no restart would follow.
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.times.blockWriteMs));
    ASSERT_TRUE(link->sendSysEx(update[3]));

    ASSERT_TRUE(backFromRestart());
    EXPECT_EQ(pedal->getLostCount(), 1);
    EXPECT_EQ(pedal->getFlash().size(), 1u);
    EXPECT_TRUE(pedal->isBootMode());
    EXPECT_EQ(pedal->getInstalledNumber(), settings.installedNumber);
}

TEST_F(PedalTest, EraseLongerThanTheWaitLosesEverythingSentMeanwhile)
{
    settings.times.eraseMs = 60000;
    startPedal();
    ASSERT_TRUE(link->open(pedalId));

    sendUpdate(image({0, 1}, 2), 10, 5);
    // The three lost messages are both blocks and EndOfData, sent 10 ms into an erase of 60 s. As
    // EndOfData is among them, no restart is due either.
    ASSERT_TRUE(waitUntil([&] { return pedal->getLostCount() == 3; }));
    EXPECT_TRUE(pedal->getFlash().empty());
    EXPECT_EQ(pedal->getRestartCount(), 0);
    EXPECT_TRUE(pedal->isBootMode());
}

TEST_F(PedalTest, VanishesForGoodInTheMiddleOfTheTransfer)
{
    settings.vanishAfterBlocks = 2;
    startPedal();
    ASSERT_TRUE(link->open(pedalId));

    const auto update = image({0, 1, 2}, 3);
    // The first three messages are StartUpdate and blocks 0 and 1, and the second block makes the
    // pedal vanish.
    sendUpdate({update.begin(), update.begin() + 3}, 2 * settings.times.eraseMs, 10);
    ASSERT_TRUE(waitUntil([&] { return !pedal->isPresent(); }));
    EXPECT_TRUE(ports.getInputs().isEmpty());
    EXPECT_TRUE(ports.getOutputs().isEmpty());

    EXPECT_FALSE(link->sendSysEx(update[3])) << "the vanished port takes nothing";
    // Still three: the block refused by the port did not reach the pedal.
    EXPECT_EQ(receivedBytes().size(), 3u);
    EXPECT_EQ(pedal->getFlash().size(), 2u);
    // A wait that must fail takes its full time, so it is kept to 300 ms, ten times the restart.
    EXPECT_FALSE(waitUntil([&] { return pedal->isPresent(); }, 10 * settings.times.restartMs));
}

TEST_F(PedalTest, RestartThatNeverEnds)
{
    settings.returnsAfterRestart = false;
    startPedal();
    ASSERT_TRUE(link->open(pedalId));
    sendUpdate(image({0}, 1), 2 * settings.times.eraseMs, 10);

    // The restart is counted although the pedal does not return from it, so the count alone does
    // not mean that it is back.
    ASSERT_TRUE(waitUntil([&] { return pedal->getRestartCount() == 1; }));
    EXPECT_FALSE(waitUntil([&] { return pedal->isPresent(); }, 10 * settings.times.restartMs));
    EXPECT_TRUE(ports.getInputs().isEmpty());
}

TEST_F(PedalTest, RestartTakesItsTime)
{
    settings.times.restartMs = 300;
    startPedal();
    ASSERT_TRUE(link->open(pedalId));
    sendUpdate(image({0}, 1), 2 * settings.times.eraseMs, 10);

    ASSERT_TRUE(backFromRestart());
    // The last message received is EndOfData, which sets off the restart. The pedal is already
    // back at this point, so at least the 300 ms of the restart must have passed since then.
    const auto endArrival = pedal->getReceived().back().arrival;
    EXPECT_GE(Clock::now() - endArrival, std::chrono::milliseconds(settings.times.restartMs));
}

TEST_F(PedalTest, NormalModeTakesNoUpdate)
{
    settings.bootMode = false;
    startPedal();
    ASSERT_TRUE(link->open(pedalId));
    EXPECT_EQ(deviceName(), "Pivlen");

    // The ports still take each message, as sendUpdate asserts; it is the pedal that ignores them,
    // keeping its number, an empty flash and no restart.
    sendUpdate(image({0}, 1), 2 * settings.times.eraseMs, 10);
    EXPECT_EQ(readNumber(), juce::String(settings.installedNumber));
    EXPECT_TRUE(pedal->getFlash().empty());
    EXPECT_EQ(pedal->getRestartCount(), 0);
}

TEST_F(PedalTest, DestroyingThePedalWhileTheLinkTalksToItIsClean)
{
    for (int round = 0; round < 20; ++round)
    {
        startPedal();
        ASSERT_TRUE(link->open(pedalId));
        std::atomic<bool> talking{true};
        std::thread worker(
            [&]
            {
                Bytes reply;
                const auto request = sysex::buildRequest(0x12, 0x34, sysex::readNumber, false);
                // A single poll per request keeps the loop short, so that the pedal is likely to
                // be destroyed in the middle of a call.
                while (talking)
                    link->sendRequest(request, reply, 1);
            });
        // More than five messages received show that the worker is well into its talk before the
        // pedal goes.
        ASSERT_TRUE(waitUntil([&] { return pedal->getReceived().size() > 5; }));
        pedal.reset();
        talking = false;
        // The worker uses the link, so it has to end before the link is closed and opened again in
        // the next round.
        worker.join();
        link->close();
    }
}

TEST_F(PedalTest, LateRestartKeepsTheBootPortsAnsweringTheProbeUntilItRestarts)
{
    for (const bool silent : {true, false})
    {
        SCOPED_TRACE(silent ? "silent to reads until the restart" : "tells the old number");
        auto pedalSettings = settings;
        pedalSettings.installedNumber = oldNumber;
        pedalSettings.times.lateRestartMs = 2000; // long enough for a loaded machine
        pedalSettings.silentUntilRestart = silent;
        PedalEmulator late(ports, pedalSettings);
        ASSERT_TRUE(link->open(pedalId));
        sendUpdate(image({0}, 1), 2 * settings.times.eraseMs, 10);
        link->close();
        // The arrival of EndOfData, from which the late restart is measured below.
        const auto lastMessage = late.getReceived().back().arrival;

        {
            // The inner scope closes these ports again before the restart takes them away.
            RawSide boot(ports);
            ASSERT_TRUE(boot.isOpen()) << "the boot ports stay after the last message";
            EXPECT_EQ(boot.name, "Pivlen boot");
            EXPECT_EQ(boot.exchange(rawProbe), std::vector<Bytes>{rawProbeReply});
            // In the silent case the probe above is still answered, so a pedal that ignores reads
            // can be found all the same.
            EXPECT_EQ(boot.exchange(rawReadNumber),
                      silent ? std::vector<Bytes>{} : std::vector<Bytes>{rawOldNumberReply});
            // Confirms that the exchanges above took place before the restart and not after it.
            EXPECT_EQ(late.getRestartCount(), 0);
        }

        ASSERT_TRUE(late.waitUntil([&] { return late.getRestartCount() == 1; }, waitMs));
        EXPECT_GE(Clock::now() - lastMessage,
                  std::chrono::milliseconds(pedalSettings.times.lateRestartMs));
        ASSERT_TRUE(late.waitUntil([&] { return late.isPresent(); }, waitMs));
        RawSide restarted(ports);
        ASSERT_TRUE(restarted.isOpen());
        EXPECT_EQ(restarted.name, "Pivlen");
        EXPECT_EQ(restarted.exchange(rawReadNumber), std::vector<Bytes>{rawNewNumberReply});

        // Only numbers really told are listed: the silent pedal tells just the new one after its
        // restart, the other one the old number first.
        const std::vector<juce::int32> expectedTold =
            silent ? std::vector<juce::int32>{268502092}
                   : std::vector<juce::int32>{oldNumber, 268502092};
        EXPECT_EQ(late.getClearNumberReplies(), expectedTold);
    }
}

TEST_F(PedalTest, ChattyReadsPutItsOwnSysExAheadOfTheAnswer)
{
    const struct
    {
        const char* name;
        int chattyReads;
        int chatterPerRead;
        int unansweredReads;
        // One inner list for each read, with the messages in order of arrival. With two chatty
        // reads the third brings the bare answer; a chatty read left unanswered brings the chatter
        // alone and adds nothing to clearReplies.
        std::vector<std::vector<Bytes>> exchanges;
        std::vector<juce::int32> clearReplies;
    } cases[] = {
        {"two chatty reads",
         2,
         1,
         0,
         {{rawChatter, rawOldNumberReply}, {rawChatter, rawOldNumberReply}, {rawOldNumberReply}},
         {oldNumber, oldNumber, oldNumber}},
        {"a chatty read left unanswered",
         1,
         1,
         1,
         {{rawChatter}, {rawOldNumberReply}},
         {oldNumber}},
        {"five of its own ahead of the answer",
         1,
         5,
         0,
         {{rawChatter, rawChatter, rawChatter, rawChatter, rawChatter, rawOldNumberReply}},
         {oldNumber}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto pedalSettings = settings;
        pedalSettings.installedNumber = oldNumber;
        pedalSettings.chattyReads = c.chattyReads;
        pedalSettings.chatterPerRead = c.chatterPerRead;
        pedalSettings.unansweredReads = c.unansweredReads;
        PedalEmulator chatty(ports, pedalSettings);
        RawSide side(ports);
        ASSERT_TRUE(side.isOpen());
        // A probe draws no chatter and must not use up one of the chatty reads, so the first read
        // below still has it.
        EXPECT_EQ(side.exchange(rawProbe), std::vector<Bytes>{rawProbeReply}) << "no chatter";
        for (const auto& expected : c.exchanges)
            EXPECT_EQ(side.exchange(rawReadNumber), expected);
        EXPECT_EQ(chatty.getClearNumberReplies(), c.clearReplies);
    }
}

TEST_F(PedalTest, ItsBootloaderRejectsAMessageWhosePiecesArriveFurtherApartThanItWaits)
{
    // The number request in two pieces, as a driver that splits SysEx hands it on.
    constexpr int headSize = 4;
    // The head is 0xF0 and the three manufacturer bytes; the tail holds the id, the command and
    // 0xF7, with no 0xF0 of its own. Neither piece is a message by itself.
    const Bytes head(rawReadNumber.getRawDataPointer(), headSize);
    const Bytes tail(rawReadNumber.getRawDataPointer() + headSize, rawReadNumber.size() - headSize);
    // A gap beyond the limit is slept out in full; one within it stays far inside it, however
    // loaded the machine.
    const struct
    {
        const char* name;
        // The limit belongs to the bootloader alone: the last case has the same 100 ms limit and
        // 300 ms gap as the second, yet is answered because the pedal is not in boot mode.
        bool bootMode;
        int maxGapMs;
        int gapMs;
        bool answered;
    } cases[] = {
        {"pieces within the gap", true, 1000, 20, true},
        {"pieces beyond the gap", true, 100, 300, false},
        {"no limit, pieces far apart", true, -1, 300, true},
        {"pieces beyond the gap out of boot mode", false, 100, 300, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto pedalSettings = settings;
        pedalSettings.installedNumber = oldNumber;
        pedalSettings.bootMode = c.bootMode;
        pedalSettings.bootloaderMaxGapMs = c.maxGapMs;
        PedalEmulator split(ports, pedalSettings);
        RawSide side(ports);
        ASSERT_TRUE(side.isOpen());

        EXPECT_TRUE(side.exchange(head).empty()) << "answered before the message was whole";
        std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
        EXPECT_EQ(side.exchange(tail),
                  c.answered ? std::vector<Bytes>{rawOldNumberReply} : std::vector<Bytes>{});
        // A message with too long a gap is counted here and gets no answer.
        EXPECT_EQ(split.getRejectedCount(), c.answered ? 0 : 1);

        const auto received = split.getReceived();
        // The two pieces are recorded as one whole message, even when it was rejected.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].bytes, rawReadNumber);
        EXPECT_EQ(received[0].pieces, 2);
        // The sleep lies between the two pieces, so the recorded gap may be longer than gapMs but
        // not shorter.
        EXPECT_GE(received[0].longestGap, std::chrono::milliseconds(c.gapMs));
    }
}
