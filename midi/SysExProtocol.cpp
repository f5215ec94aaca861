/*
 * Builds outgoing SysEx messages and takes incoming ones apart, with no state between calls.
 * Outgoing bytes grow from header through buildRequest to frame. Incoming ones pass
 * dataFromDevice, which checks the id and strips the framing, and the stored data bytes then go
 * through unpack inside readNumberReply. pack and unpack carry 8-bit data across MIDI, whose data
 * bytes have only seven usable bits.
 */
#include "midi/SysExProtocol.h"

#include <algorithm>

namespace midi::sysex
{

Bytes header(juce::uint8 idHigh, juce::uint8 idLow)
{
    Bytes bytes;
    bytes.addArray(manufacturerId, 3);
    bytes.add(idHigh);
    bytes.add(idLow);
    return bytes;
}

Bytes buildRequest(juce::uint8 idHigh, juce::uint8 idLow, Command command, bool longForm)
{
    auto bytes = header(idHigh, idLow);
    bytes.add(command);
    if (longForm)
        bytes.addArray(longFormBytes, 3);
    return bytes;
}

Bytes buildProbe(juce::uint8 idHigh, juce::uint8 idLow, bool longForm)
{
    return frame(buildRequest(idHigh, idLow, probe, longForm));
}

Bytes frame(const Bytes& dataBytes)
{
    Bytes bytes;
    bytes.ensureStorageAllocated(dataBytes.size() + 2);
    bytes.add(start);
    bytes.addArray(dataBytes);
    bytes.add(end);
    return bytes;
}

DeviceData dataFromDevice(const juce::uint8* message, int messageSize, juce::uint8 idHigh,
                          juce::uint8 idLow)
{
    if (messageSize < 1 || message[0] != start)
        return {};

    // The result points into the caller's message and copies nothing, so it is valid only as long
    // as that buffer. A framed probe of 8 bytes leaves 7 after the start byte and 6 without the
    // end byte.
    DeviceData data{message + 1, messageSize - 1};
    if (data.size > 0 && data.bytes[data.size - 1] == end)
        --data.size;

    // The size check must come first: it ensures that the five header bytes can be compared and
    // that command() has a byte to read.
    const auto expected = header(idHigh, idLow);
    if (data.size <= commandOffset || !std::equal(expected.begin(), expected.end(), data.bytes))
        return {};
    return data;
}

Bytes pack(const juce::uint8* data, int size)
{
    Bytes packed;
    // One extra byte per started group of seven: 8 data bytes need 8 + 2 = 10.
    packed.ensureStorageAllocated(size + (size + 6) / 7);
    for (int groupStart = 0; groupStart < size; groupStart += 7)
    {
        const int groupSize = juce::jmin(7, size - groupStart);
        juce::uint8 topBits = 0;
        // The first byte of a group owns bit 6, the next bit 5, and so on. For 0x81 0x02 0xFF the
        // top bits are 0x40 | 0x10, so the output is 0x50 0x01 0x02 0x7F.
        for (int i = 0; i < groupSize; ++i)
            if ((data[groupStart + i] & 0x80) != 0)
                topBits |= (juce::uint8)(0x40 >> i);

        packed.add(topBits);
        for (int i = 0; i < groupSize; ++i)
            packed.add((juce::uint8)(data[groupStart + i] & 0x7F));
    }
    return packed;
}

Bytes pack(const Bytes& data)
{
    return pack(data.getRawDataPointer(), data.size());
}

Bytes unpack(const juce::uint8* packed, int size)
{
    Bytes data;
    data.ensureStorageAllocated(size);
    int pos = 0;
    while (pos < size)
    {
        const juce::uint8 topBits = packed[pos++];
        // The mask runs from 0x40 to 0x01, seven bytes per group, and becomes zero to end it. The
        // check on pos lets the last group be shorter, and a top-bits byte with nothing behind it
        // adds no data.
        for (juce::uint8 mask = 0x40; mask != 0 && pos < size; mask >>= 1)
        {
            const juce::uint8 byte = packed[pos++];
            data.add((topBits & mask) != 0 ? (juce::uint8)(byte | 0x80) : byte);
        }
    }
    return data;
}

Bytes unpack(const Bytes& packed)
{
    return unpack(packed.getRawDataPointer(), packed.size());
}

std::optional<juce::String> readNumberReply(const Bytes& storedReply, bool numericNumber)
{
    const int payloadStart = commandOffset + 1;
    const auto payload = storedReply.size() > payloadStart
                             ? unpack(storedReply.getRawDataPointer() + payloadStart,
                                      storedReply.size() - payloadStart)
                             : Bytes();

    if (numericNumber)
    {
        if (payload.size() < 4)
            return std::nullopt;

        // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more does not
        // overflow a signed int. Payload 0x39 0x30 0x00 0x00 gives 12345, and four bytes of 0xFF
        // give -1.
        const auto value = (juce::uint32)payload[0] | ((juce::uint32)payload[1] << 8) |
                           ((juce::uint32)payload[2] << 16) | ((juce::uint32)payload[3] << 24);
        return juce::String((int)(juce::int32)value);
    }

    const int zeroAt = payload.indexOf(0);
    if (zeroAt < 0)
        return std::nullopt;
    // The pedal sends ASCII; anything else is kept visible but can never match a number.
    juce::String text;
    for (int i = 0; i < zeroAt; ++i)
        text += payload[i] < 0x80 ? (juce::juce_wchar)payload[i] : (juce::juce_wchar)'?';
    return text;
}

bool isNumberReply(const Bytes& storedReply, bool numericNumber)
{
    if (storedReply.size() <= commandOffset)
        return false;
    // The command is checked before the payload because an echo or event with enough bytes behind
    // it could otherwise be read as a number.
    switch (storedReply[commandOffset])
    {
    case probe:
    case probeReply:
    case readNumber:
    case eraseDone:
    case blockAck:
        return false;
    default:
        return readNumberReply(storedReply, numericNumber).has_value();
    }
}

} // namespace midi::sysex
