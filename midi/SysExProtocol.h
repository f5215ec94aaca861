#pragma once

#include "firmware/ImageIdentity.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The pedal's SysEx wire format: frame, requests, 8-to-7 packing and the number reply.
    Plain functions without ports or threads, shared by the link, the worker, the image
    generator and the pedal emulator. */
namespace midi::sysex
{

using Bytes = juce::Array<juce::uint8>;

constexpr juce::uint8 start = 0xF0;
constexpr juce::uint8 end = 0xF7;

/** The maker's three-byte MIDI manufacturer ID. The build takes it from the firmware image it
    embeds (the maker's, or the stand-in's placeholder), so it equals bytes 1 to 3 of every
    message of the embedded image. */
inline constexpr const juce::uint8 (&manufacturerId)[3] = firmware::identity::manufacturerId;

/** The three extra bytes of the long form of Probe and ReadNumber (a placeholder: the
    application never selects the long form). */
constexpr juce::uint8 longFormBytes[3] = {0x00, 0x00, 0x01};

/** Header length (manufacturer ID and the two id bytes) and the offset of the command byte
    inside a message's data bytes (those between 0xF0 and 0xF7). */
constexpr int headerSize = 5;
constexpr int commandOffset = headerSize;

enum Command : juce::uint8
{
    probe = 0x00,
    probeReply = 0x01,
    readNumber = 0x03,
    startUpdate = 0x51,
    dataBlock = 0x52,
    eraseDone = 0x53,
    blockAck = 0x54,
    finish = 0x55
};

constexpr juce::uint8 highByte(juce::uint16 midiId)
{
    return (juce::uint8)(midiId >> 8);
}
constexpr juce::uint8 lowByte(juce::uint16 midiId)
{
    return (juce::uint8)(midiId & 0xFF);
}

/** manufacturerId followed by the id's high and low byte. */
Bytes header(juce::uint8 idHigh, juce::uint8 idLow);

/** Header, command and, in the long form, the long-form bytes; without 0xF0/0xF7. */
Bytes buildRequest(juce::uint8 idHigh, juce::uint8 idLow, Command command, bool longForm);

/** The probe as sent on the wire: 8 bytes, 11 in the long form. */
Bytes buildProbe(juce::uint8 idHigh, juce::uint8 idLow, bool longForm);

/** Wraps data bytes in 0xF0 ... 0xF7. */
Bytes frame(const Bytes& dataBytes);

/** The data bytes of a message from the device with this id: what lies between 0xF0 and
    the closing 0xF7 (which may be missing), when that begins with our header and holds a
    command byte. Any other message (not SysEx, another maker or id, too short) gives size 0. */
struct DeviceData
{
    const juce::uint8* bytes = nullptr;
    int size = 0;

    juce::uint8 command() const { return bytes[commandOffset]; }
};
DeviceData dataFromDevice(const juce::uint8* message, int messageSize, juce::uint8 idHigh,
                          juce::uint8 idLow);

/** Packs 8-bit data into groups of a top-bits byte and up to seven 7-bit bytes. */
Bytes pack(const juce::uint8* data, int size);
Bytes pack(const Bytes& data);

/** The inverse of pack. */
Bytes unpack(const juce::uint8* packed, int size);
Bytes unpack(const Bytes& packed);

/** Reads the pedal's number from a stored data reply (header, command and packed payload,
    no 0xF0/0xF7): in number form the signed 32-bit little-endian value of the first four
    unpacked bytes as decimal text, in text form the unpacked bytes up to the first zero.
    A reply too short for a number, or a text without its zero byte, is no number. */
std::optional<juce::String> readNumberReply(const Bytes& storedReply, bool numericNumber);

/** Whether a stored data reply is the pedal's number reply: it holds a number in the form
    asked for, and its command is none that the pedal's number cannot carry (a probe or a
    ReadNumber of ours echoed back by a device that loops its input to its output, a probe
    reply, an event). The protocol gives the number reply no command byte of its own, so a
    reply of another kind that passes both tests cannot be told from it; every other reply is
    passed over by the read instead of being taken for a number. */
bool isNumberReply(const Bytes& storedReply, bool numericNumber);

} // namespace midi::sysex
