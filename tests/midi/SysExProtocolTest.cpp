#include "midi/SysExProtocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace sysex = midi::sysex;

namespace
{

using Bytes = juce::Array<juce::uint8>;

Bytes bytesOf(std::initializer_list<int> values)
{
    Bytes bytes;
    for (int v : values)
        bytes.add((juce::uint8)v);
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.addArray(part);
    return all;
}

const Bytes maker =
    bytesOf({sysex::manufacturerId[0], sysex::manufacturerId[1], sysex::manufacturerId[2]});
const Bytes longBytes =
    bytesOf({sysex::longFormBytes[0], sysex::longFormBytes[1], sysex::longFormBytes[2]});

} // namespace

TEST(SysExRequests, ProbeForId0x1234InBothForms)
{
    EXPECT_EQ(sysex::buildProbe(0x12, 0x34, false),
              concat({bytesOf({0xF0}), maker, bytesOf({0x12, 0x34, 0x00, 0xF7})}));
    EXPECT_EQ(
        sysex::buildProbe(0x12, 0x34, true),
        concat({bytesOf({0xF0}), maker, bytesOf({0x12, 0x34, 0x00}), longBytes, bytesOf({0xF7})}));
}

TEST(SysExRequests, ReadNumberInTheLongFormIsElevenBytesOnTheWire)
{
    const auto wire = sysex::frame(sysex::buildRequest(0x12, 0x34, sysex::readNumber, true));
    EXPECT_EQ(wire, concat({bytesOf({0xF0}), maker, bytesOf({0x12, 0x34, 0x03}), longBytes,
                            bytesOf({0xF7})}));
    EXPECT_EQ(wire.size(), 11);
}

TEST(SysExPacking, TopBitsByteRestoresBitSeven)
{
    EXPECT_EQ(sysex::unpack(bytesOf({0x28, 0x00, 0x47})), bytesOf({0x00, 0xC7}));
}

TEST(SysExPacking, RoundTripsRandomDataOfManyLengths)
{
    juce::Random random(20240611);
    std::vector<int> lengths;
    for (int n = 0; n <= 30; ++n)
        lengths.push_back(n);
    // Around a firmware block's 516 bytes, whose packed size has a test of its own.
    lengths.insert(lengths.end(), {511, 512, 515, 517, 1000});

    for (int length : lengths)
    {
        Bytes data;
        for (int i = 0; i < length; ++i)
            data.add((juce::uint8)random.nextInt(256));

        const auto packed = sysex::pack(data);
        SCOPED_TRACE(length);
        EXPECT_EQ(packed.size(), length + (length + 6) / 7);
        EXPECT_TRUE(std::all_of(packed.begin(), packed.end(), [](auto b) { return b < 0x80; }));
        EXPECT_EQ(sysex::unpack(packed), data);
    }
}

TEST(SysExPacking, BlockOf516BytesPacksInto590)
{
    Bytes block;
    block.insertMultiple(0, 0xFF, 516);
    EXPECT_EQ(sysex::pack(block).size(), 590);
}

namespace
{

struct NumberCase
{
    const char* name;
    Bytes payload;
    bool numericNumber;
    std::optional<juce::String> expected;
};

Bytes storedReply(const Bytes& payload)
{
    return concat({maker, bytesOf({0x12, 0x34, 0x04}), payload});
}

} // namespace

TEST(SysExNumberReply, ReadsNumberOrTextOrNothing)
{
    const std::vector<NumberCase> cases = {
        {"positive number", bytesOf({0x00, 0x4C, 0x04, 0x01, 0x10}), true, "268502092"},
        {"top bit of the fourth byte", bytesOf({0x08, 0x4C, 0x04, 0x01, 0x10}), true,
         "-1878981556"},
        {"minus one", bytesOf({0x78, 0x7F, 0x7F, 0x7F, 0x7F}), true, "-1"},
        {"bytes beyond the fourth are ignored", bytesOf({0x00, 0x01, 0x00, 0x00, 0x00, 0x05}), true,
         "1"},
        {"unpacks to three bytes", bytesOf({0x00, 0x4C, 0x04, 0x01}), true, std::nullopt},
        {"empty payload", {}, true, std::nullopt},
        {"text with its zero", bytesOf({0x00, '1', '.', '0', 0x00, 'x'}), false, "1.0"},
        {"text without a zero", bytesOf({0x00, '1', '.', '0'}), false, std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sysex::readNumberReply(storedReply(c.payload), c.numericNumber), c.expected);
    }
}

TEST(SysExNumberReply, ReplyWithoutPayloadIsNoNumber)
{
    EXPECT_EQ(sysex::readNumberReply(concat({maker, bytesOf({0x12, 0x34})}), true), std::nullopt);
}
