#include "fuzz/FuzzTargets.h"
#include "fuzz/LinkFuzzRig.h"
#include "fuzz/Violation.h"

#include "midi/SysExProtocol.h"

#include <optional>

namespace sysex = midi::sysex;

namespace fuzz
{

namespace
{

using Bytes = juce::Array<juce::uint8>;

/** The input read as: one byte, the number of messages that arrive before the request;
    then messages, each a length byte followed by that many bytes (fewer at the end). */
struct Script
{
    std::vector<juce::MidiMessage> early;
    std::vector<juce::MidiMessage> answer;
};

/** What a port can hand over for a chunk of bytes. A port delivers a SysEx whole and a short
    message with the length its status byte calls for; anything starting with a status byte
    of 0xF0 or above, or longer than three bytes, goes as it is, so that the link sees far
    more than a real port would send. */
std::optional<juce::MidiMessage> portMessage(const std::uint8_t* bytes, int size)
{
    if (size <= 0)
        return std::nullopt;
    if (size > 3 || bytes[0] >= 0xF0)
        return juce::MidiMessage(bytes, size);

    constexpr int channelStatusCount = 0x70; // 0x80 ... 0xEF
    const auto status = (juce::uint8)(0x80 + bytes[0] % channelStatusCount);
    juce::uint8 shortMessage[3] = {status, 0, 0};
    const int length = juce::MidiMessage::getMessageLengthFromFirstByte(status);
    for (int i = 1; i < juce::jmin(length, size); ++i)
        shortMessage[i] = (juce::uint8)(bytes[i] & 0x7F);
    return juce::MidiMessage(shortMessage, length);
}

Script readScript(const std::uint8_t* data, int size)
{
    Script script;
    if (size == 0)
        return script;

    const int earlyCount = data[0];
    int position = 1;
    for (int index = 0; position < size; ++index)
    {
        const int announced = data[position++];
        const int length = juce::jmin(announced, size - position);
        if (const auto message = portMessage(data + position, length))
            (index < earlyCount ? script.early : script.answer).push_back(*message);
        position += length;
    }
    return script;
}

/** How the link must take each message, worked out from the bytes alone. */
struct Expected
{
    bool eraseDone = false;
    bool blockAck = false;
    bool dataReply = false;
    /** The data replies since the request that the link keeps, joined. */
    Bytes reply;
};

/** The link keeps whole data replies, in arrival order, while they fit its bound beside the
    ones it kept; one that does not fit is dropped whole, and a later, shorter one may still
    fit. */
void keepIfItFits(const Bytes& data, Expected& expected)
{
    if (expected.reply.size() + data.size() > midi::Midi::maxStoredReplyBytes)
        return;
    expected.dataReply = true;
    expected.reply.addArray(data);
}

void classify(const juce::MidiMessage& message, Expected& expected, bool storeReplies)
{
    const auto* raw = message.getRawData();
    const int rawSize = message.getRawDataSize();
    if (rawSize < 1 || raw[0] != sysex::start)
        return;

    // The data bytes: after 0xF0, without a closing 0xF7.
    int size = rawSize - 1;
    if (size > 0 && raw[rawSize - 1] == sysex::end)
        --size;
    const Bytes data(raw + 1, size);
    const auto header =
        sysex::header(sysex::highByte(LinkFuzzRig::pedalId), sysex::lowByte(LinkFuzzRig::pedalId));
    if (size < sysex::headerSize + 1 || Bytes(raw + 1, sysex::headerSize) != header)
        return;

    switch (data[sysex::commandOffset])
    {
    case sysex::probeReply:
        break;
    case sysex::eraseDone:
        expected.eraseDone = true;
        break;
    case sysex::blockAck:
        expected.blockAck = true;
        break;
    default:
        if (storeReplies)
            keepIfItFits(data, expected);
        break;
    }
}

Expected expectedOutcome(const Script& script)
{
    Expected expected;
    // Data replies before the request are dropped when the request starts.
    for (const auto& message : script.early)
        classify(message, expected, false);
    for (const auto& message : script.answer)
        classify(message, expected, true);
    return expected;
}

LinkFuzzRig& rig()
{
    // One link for the whole run: each input leaves it as it found it (the request empties
    // the reply store, the checks consume both events).
    static LinkFuzzRig shared;
    return shared;
}

} // namespace

void fuzzLinkMessages(const std::uint8_t* data, std::size_t size)
{
    auto& fixture = rig();
    expect(fixture.isOpen(), "the link opens to the stand-in pedal");
    if (!fixture.isOpen())
        return;

    const auto script = readScript(data, (int)juce::jmin(size, (std::size_t)1 << 20));
    const auto expected = expectedOutcome(script);
    auto& link = fixture.getLink();

    fixture.deliver(script.early);
    fixture.setAnswer(script.answer);
    const Bytes untouched{0xAB};
    Bytes reply = untouched;
    const auto request =
        sysex::buildRequest(link.getMidiIdHigh(), link.getMidiIdLow(), sysex::readNumber, false);
    const bool replied = link.sendRequest(request, reply, 0);

    expect(replied == expected.dataReply,
           "a request is answered exactly when a data reply with the pedal's header came and "
           "fit the link's bound");
    expect(reply == (replied ? expected.reply : untouched),
           "the reply is the data replies since the request that fit the link's bound beside "
           "those kept before them, whole and joined in arrival order; untouched without one");
    expect(reply.size() <= midi::Midi::maxStoredReplyBytes,
           "the link keeps no more of the replies than its bound");
    expect(link.pollEraseDone() == expected.eraseDone,
           "an EraseDone with the pedal's header is reported");
    expect(!link.pollEraseDone(), "an EraseDone is reported once");
    expect(link.waitBlockAck(0) == expected.blockAck,
           "a BlockAck with the pedal's header is reported");
    expect(!link.waitBlockAck(0), "a BlockAck is reported once");

    juce::String name;
    link.getDeviceName(name);
    expect(name == LinkFuzzRig::portName, "the link stays open on the pedal's port");
}

} // namespace fuzz
