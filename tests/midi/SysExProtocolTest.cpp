/*
 * Tests the SysEx message layer from the bottom up: packing 8-bit data into 7-bit bytes, reading a
 * number out of a reply, and the exact bytes of constants and requests. Replies are put together
 * by hand from a header, a command and a packed payload, without the start and end bytes. The
 * packing tests compare pack and unpack with each other and with fixed values, so an error made
 * alike in both directions still shows.
 */
#include "midi/SysExProtocol.h"
#include "model/FirmwareClass.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sysex = midi::sysex;

namespace
{

using Bytes = juce::Array<juce::uint8>;

// Takes ints so that tables can mix hex values, characters and shared constants; the cast keeps
// the low eight bits of each.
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

// Comes from the shared definitions, so a test using it says nothing about the ID's value; that is
// compared with the firmware image separately.
const Bytes maker =
    bytesOf({sysex::manufacturerId[0], sysex::manufacturerId[1], sysex::manufacturerId[2]});

} // namespace

// The leading byte holds the top bits of the bytes after it, bit 6 for the first, bit 5 for the
// second and so on. In 0x28 bit 6 is clear, so 0x00 stays, and bit 5 is set, so 0x47 becomes 0xC7.
// Bit 3 is set too, but there is no fourth byte for it to change.
TEST(SysExPacking, TopBitsByteRestoresBitSeven)
{
    EXPECT_EQ(sysex::unpack(bytesOf({0x28, 0x00, 0x47})), bytesOf({0x00, 0xC7}));
}

TEST(SysExPacking, RoundTripsRandomDataOfManyLengths)
{
    // Fixed, so a failing run can be repeated with the same data.
    constexpr juce::int64 seed = 20240611;
    SCOPED_TRACE("juce::Random seed " + std::to_string(seed));
    juce::Random random(seed);
    std::vector<int> lengths;
    // Covers empty input and several full groups of seven, with every possible remainder between
    // them.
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
        // One extra byte for each started group of seven, rounded up: 7 bytes need one and 8 need
        // two, while empty input stays empty.
        EXPECT_EQ(packed.size(), length + (length + 6) / 7);
        // Bytes from 0x80 up are status bytes in MIDI and may not appear inside a SysEx message.
        EXPECT_TRUE(std::all_of(packed.begin(), packed.end(), [](auto b) { return b < 0x80; }));
        EXPECT_EQ(sysex::unpack(packed), data);
    }
}

// 516 bytes are 73 full groups and 5 bytes over, so 74 top-bits bytes are added: 516 + 74 = 590.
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
    // Selects how the payload is read: true for a 32-bit integer, false for text ended by a zero
    // byte.
    bool numericNumber;
    // An empty optional means the reply holds no readable number, which differs from a number that
    // is zero.
    std::optional<juce::String> expected;
};

Bytes storedReply(const Bytes& payload)
{
    return concat({maker, bytesOf({0x12, 0x34, 0x04}), payload});
}

} // namespace

// The four unpacked bytes form a signed integer, lowest byte first: 4C 04 01 10 is 0x1001044C, or
// 268502092. A top-bits byte of 0x08 sets bit 7 of the fourth byte, which gives 0x9001044C and so
// a negative value. Text ends at its zero byte, so the 'x' behind it is ignored, and text with no
// zero is refused as incomplete.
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

// The reply stops after the five header bytes, so even the command byte is absent.
TEST(SysExNumberReply, ReplyWithoutPayloadIsNoNumber)
{
    EXPECT_EQ(sysex::readNumberReply(concat({maker, bytesOf({0x12, 0x34})}), true), std::nullopt);
}

// The bytes below are written out as the pedal's protocol documents them, never taken from
// the shared definitions: the updater and the emulated pedal both build and read their
// messages from those, so a slip there would otherwise pass every other test on both sides.

TEST(SysExDocumentedBytes, SharedConstantsHaveTheDocumentedValues)
{
    // The shared values are widened to int, so a mismatch is printed as two plain numbers.
    const struct
    {
        const char* name;
        int shared;
        int documented;
    } cases[] = {
        {"start of SysEx", sysex::start, 0xF0},
        {"end of SysEx", sysex::end, 0xF7},
        {"header size", sysex::headerSize, 5},
        {"command offset", sysex::commandOffset, 5},
        {"Probe", sysex::probe, 0x00},
        {"ProbeReply", sysex::probeReply, 0x01},
        {"ReadNumber", sysex::readNumber, 0x03},
        {"StartUpdate", sysex::startUpdate, 0x51},
        {"DataBlock and EndOfData", sysex::dataBlock, 0x52},
        {"EraseDone", sysex::eraseDone, 0x53},
        {"BlockAck", sysex::blockAck, 0x54},
        {"Finish", sysex::finish, 0x55},
        {"first long-form byte", sysex::longFormBytes[0], 0x00},
        {"second long-form byte", sysex::longFormBytes[1], 0x00},
        {"third long-form byte", sysex::longFormBytes[2], 0x01},
        {"midiId's first byte is its high byte", sysex::highByte(0x1234), 0x12},
        {"midiId's second byte is its low byte", sysex::lowByte(0x1234), 0x34},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shared, c.documented);
    }
}

TEST(SysExDocumentedBytes, ManufacturerIdIsTheEmbeddedImagesAndTheStandInsPlaceholder)
{
    const FirmwareClass firmware;
    // Stops the test before bytes 1 to 3 are read from an image too short to hold them.
    ASSERT_GT(firmware.getSize(), 4);
    const Bytes ofImage =
        bytesOf({firmware.getData()[1], firmware.getData()[2], firmware.getData()[3]});
    EXPECT_EQ(maker, ofImage);
    if (firmware::identity::embedsStandIn)
    {
        EXPECT_EQ(maker, bytesOf({0x00, 0x7F, 0x7D}));
        EXPECT_EQ(sysex::header(0x12, 0x34), bytesOf({0x00, 0x7F, 0x7D, 0x12, 0x34}));
    }
}

TEST(SysExDocumentedBytes, RequestsHaveTheDocumentedBytesAndLengths)
{
    // In a build with the maker's image its manufacturer ID stands in the header instead.
    const Bytes id = firmware::identity::embedsStandIn ? bytesOf({0x00, 0x7F, 0x7D}) : maker;
    // buildRequest leaves out the start and end bytes, so frame has to add them; buildProbe
    // returns a message that already has both.
    const auto onTheWire = [](sysex::Command command, bool longForm)
    { return sysex::frame(sysex::buildRequest(0x12, 0x34, command, longForm)); };
    const struct
    {
        const char* name;
        Bytes built;
        Bytes documented;
        // Counted by hand: start, three ID bytes, two midiId bytes, command and end make 8, and
        // the long form adds three more for 11.
        int length;
    } cases[] = {
        {"Probe", sysex::buildProbe(0x12, 0x34, false),
         concat({bytesOf({0xF0}), id, bytesOf({0x12, 0x34, 0x00, 0xF7})}), 8},
        {"Probe, long form", sysex::buildProbe(0x12, 0x34, true),
         concat({bytesOf({0xF0}), id, bytesOf({0x12, 0x34, 0x00, 0x00, 0x00, 0x01, 0xF7})}), 11},
        {"ReadNumber", onTheWire(sysex::readNumber, false),
         concat({bytesOf({0xF0}), id, bytesOf({0x12, 0x34, 0x03, 0xF7})}), 8},
        {"ReadNumber, long form", onTheWire(sysex::readNumber, true),
         concat({bytesOf({0xF0}), id, bytesOf({0x12, 0x34, 0x03, 0x00, 0x00, 0x01, 0xF7})}), 11},
        {"Finish", onTheWire(sysex::finish, false),
         concat({bytesOf({0xF0}), id, bytesOf({0x12, 0x34, 0x55, 0xF7})}), 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.documented);
        EXPECT_EQ(c.built.size(), c.length);
    }
}

// The command byte is judged before the payload: echoes of our own requests and replies with
// another meaning are refused even when a valid number follows. Other commands pass if the payload
// can be read in the form asked for. The status with 0x20 fails on that, since its three packed
// bytes unpack to just two.
TEST(SysExNumberReply, OnlyACommandWithoutAnotherMeaningThatHoldsANumberIsTheNumber)
{
    const auto stored = [](int command, const Bytes& payload) {
        return concat({sysex::header(0x12, 0x34), bytesOf({command}), payload});
    };
    // 268502092 packed, and the same length in the text form: "1.0" and its zero byte.
    const Bytes number = bytesOf({0x00, 0x4C, 0x04, 0x01, 0x10});
    const Bytes text = bytesOf({0x00, 0x31, 0x2E, 0x30, 0x00});
    const struct
    {
        const char* name;
        Bytes reply;
        bool numeric;
        bool isNumber;
    } cases[] = {
        {"number form", stored(0x04, number), true, true},
        {"text form", stored(0x04, text), false, true},
        {"an unassigned command holding a number", stored(0x02, number), true, true},
        {"a status of three bytes", stored(0x20, bytesOf({0x00, 0x11, 0x22})), true, false},
        {"text without its zero byte", stored(0x04, bytesOf({0x00, 0x31, 0x32})), false, false},
        {"header and command only", stored(0x04, {}), true, false},
        {"our ReadNumber echoed", stored(sysex::readNumber, number), true, false},
        {"our probe echoed", stored(sysex::probe, number), true, false},
        {"a probe reply", stored(sysex::probeReply, number), true, false},
        {"erase done", stored(sysex::eraseDone, number), true, false},
        {"an acknowledgement", stored(sysex::blockAck, number), true, false},
        // The pedal's number reply may carry any other command byte.
        {"the command 0x55 holding a number", stored(0x55, number), true, true},
        {"the command 0x7F holding a number", stored(0x7F, number), true, true},
        {"shorter than a header", bytesOf({0x00, 0x01}), true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sysex::isNumberReply(c.reply, c.numeric), c.isNumber);
    }
}
