/*
 * Checks SysEx packing and number-reply decoding against results worked out independently here.
 * Each input is used in three ways: as plain data to pack and unpack again, as packed data to
 * unpack, and as a whole reply whose payload is read both as a number and as text. The expected
 * payload is computed once and handed to both of those checks, and mismatches are reported through
 * expect().
 */
#include "fuzz/FuzzTargets.h"
#include "fuzz/Violation.h"

#include "midi/SysExProtocol.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace sysex = midi::sysex;

namespace fuzz
{

namespace
{

using Bytes = sysex::Bytes;

constexpr int groupSize = 8;
constexpr int dataBytesPerGroup = 7;

/** The unpacked data worked out byte by byte from where each byte and its top bit sit,
    rather than by walking the groups as the link does. */
std::vector<std::uint8_t> expectedUnpacked(const std::uint8_t* packed, int size)
{
    // Rounded up, since a started group also spends a byte on top bits: 10 packed bytes are (10 +
    // 7) / 8 = 2 groups and hold 8 data bytes. A last group with nothing but its top-bits byte
    // adds no data, so 9 packed bytes hold 7.
    const int groups = (size + groupSize - 1) / groupSize;
    std::vector<std::uint8_t> data;
    for (int j = 0; j < size - groups; ++j)
    {
        const int groupStart = (j / dataBytesPerGroup) * groupSize;
        const int inGroup = j % dataBytesPerGroup;
        // Bit 6 belongs to the group's first data byte and bit 0 to its seventh. For j = 9 the
        // group starts at 8 and the place in it is 2, so the byte is packed[11] with bit 4 of
        // packed[8] on top.
        const bool topBit = ((packed[groupStart] >> (6 - inGroup)) & 1) != 0;
        const auto low = packed[groupStart + 1 + inGroup];
        data.push_back((std::uint8_t)(topBit ? (low | 0x80) : low));
    }
    return data;
}

/** A copy whose storage ends exactly at its last byte, so that a read past it is caught. */
Bytes exactCopy(const std::uint8_t* data, int size)
{
    Bytes bytes(data, size);
    bytes.minimiseStorageOverheads();
    return bytes;
}

bool equal(const Bytes& actual, const std::vector<std::uint8_t>& expected)
{
    return actual.size() == (int)expected.size() &&
           std::equal(expected.begin(), expected.end(), actual.begin());
}

void checkUnpack(const std::uint8_t* packed, int size)
{
    const auto expected = expectedUnpacked(packed, size);
    expect(equal(sysex::unpack(packed, size), expected),
           "unpacking gives, for each data byte, its low seven bits with its group's top bit");
}

void checkPackRoundTrip(const std::uint8_t* data, int size)
{
    const auto packed = sysex::pack(data, size);
    const int groups = (size + dataBytesPerGroup - 1) / dataBytesPerGroup;
    expect(packed.size() == size + groups, "packing adds one top-bits byte per seven bytes");
    expect(std::all_of(packed.begin(), packed.end(), [](auto b) { return b < 0x80; }),
           "packed bytes are seven-bit");
    expect(equal(sysex::unpack(packed), std::vector<std::uint8_t>(data, data + size)),
           "unpacking a packed string gives it back");
}

void checkNumberForm(const Bytes& reply, const std::vector<std::uint8_t>& payload)
{
    const auto number = sysex::readNumberReply(reply, true);
    expect(number.has_value() == (payload.size() >= 4),
           "a number is read exactly when the payload unpacks to four bytes or more");
    // expect() returns when the installed handler does, so a missing number or a short payload
    // must be kept from the reads below.
    if (!number || payload.size() < 4)
        return;

    // Put together by shifts, so the result does not depend on the host's byte order; the copy
    // then keeps the bits and makes them signed, so that four bytes of 0xFF give -1.
    const std::uint32_t bits = (std::uint32_t)payload[0] | ((std::uint32_t)payload[1] << 8) |
                               ((std::uint32_t)payload[2] << 16) |
                               ((std::uint32_t)payload[3] << 24);
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    expect(number->toStdString() == std::to_string(value),
           "the number is the signed little-endian value of the first four unpacked bytes");
}

void checkTextForm(const Bytes& reply, const std::vector<std::uint8_t>& payload)
{
    const auto text = sysex::readNumberReply(reply, false);
    const auto zero = std::find(payload.begin(), payload.end(), 0);
    expect(text.has_value() == (zero != payload.end()),
           "a text is read exactly when the unpacked payload holds a zero byte");
    if (!text || zero == payload.end())
        return;

    const auto length = (int)(zero - payload.begin());
    expect(text->length() == length, "the text is the unpacked bytes before the first zero");
    for (int i = 0; i < juce::jmin(length, text->length()); ++i)
        if (payload[(size_t)i] < 0x80)
            expect((*text)[i] == (juce::juce_wchar)payload[(size_t)i],
                   "ASCII bytes of the text are kept as they are");
}

} // namespace

void fuzzNumberReply(const std::uint8_t* data, std::size_t size)
{
    const int length = (int)juce::jmin(size, (std::size_t)1 << 20);
    const int payloadStart = sysex::commandOffset + 1;

    checkPackRoundTrip(data, length);
    checkUnpack(data, length);

    const auto reply = exactCopy(data, length);
    // A reply that ends at or before its command byte has an empty payload, for which neither a
    // number nor a text may be read.
    const auto payload = length > payloadStart
                             ? expectedUnpacked(data + payloadStart, length - payloadStart)
                             : std::vector<std::uint8_t>();
    checkNumberForm(reply, payload);
    checkTextForm(reply, payload);
}

} // namespace fuzz
