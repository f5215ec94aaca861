/*
 * Drives MidiByteParser with bytes split into reads in different ways and compares the messages
 * that come out, and the count of dropped bytes, with a table. The parser keeps an unfinished
 * message, the running status and the dropped count from one take to the next, so the reads of one
 * case go to the same parser in order.
 */
#include "../midi/PrintBytes.h"

#include "tools/gadget-pedal/MidiByteParser.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{

using Bytes = juce::Array<juce::uint8>;
using gadget::MidiByteParser;

Bytes bytes(std::initializer_list<int> values)
{
    Bytes result;
    for (int value : values)
        result.add((juce::uint8)value);
    return result;
}

} // namespace

TEST(MidiByteParser, MakesWholeMessagesOfTheReadsWhateverTheirPieces)
{
    const auto sysEx = bytes({0xF0, 0x7D, 0x2A, 0x4B, 0x00, 0x01, 0x02, 0xF7});
    const auto noteOn = bytes({0x90, 0x3C, 0x64});
    const auto clock = bytes({0xF8});
    // Running status: after 90 3C 64 the bytes 3E and 00 reuse 90 and give 90 3E 00, though a read
    // ends between them; C1 takes one data byte, so 05 and 06 become two messages. Real-time bytes
    // precede the SysEx they interrupt in the expected list, because that SysEx is complete only
    // at its F7.
    const struct
    {
        const char* name;
        std::vector<Bytes> reads;
        std::vector<Bytes> expected;
        // Counts bytes, not messages. A note cut short after 90 3C costs 2, its status included,
        // and 3E 00 after F6 costs 2 because F6 cleared the status they would have used. A SysEx
        // cut short costs 0, since its bytes are still delivered.
        int dropped;
    } cases[] = {
        {"a SysEx in one read", {sysEx}, {sysEx}, 0},
        {"a SysEx over three reads",
         {bytes({0xF0, 0x7D}), bytes({0x2A, 0x4B, 0x00}), bytes({0x01, 0x02, 0xF7})},
         {sysEx},
         0},
        {"a SysEx byte by byte",
         {bytes({0xF0}), bytes({0x7D}), bytes({0x2A}), bytes({0x4B}), bytes({0x00}), bytes({0x01}),
          bytes({0x02}), bytes({0xF7})},
         {sysEx},
         0},
        {"two SysEx and a note in one read, the read ending inside the second",
         {bytes({0xF0, 0x7D, 0x2A, 0x4B, 0x00, 0x01, 0x02, 0xF7, 0x90, 0x3C, 0x64, 0xF0, 0x7D}),
          bytes({0x2A, 0x4B, 0x00, 0x01, 0x02, 0xF7})},
         {sysEx, noteOn, sysEx},
         0},
        {"real-time bytes inside a SysEx come out at once and leave it whole",
         {bytes({0xF0, 0x7D, 0xF8, 0x2A}), bytes({0x4B, 0xFE, 0x00, 0x01}),
          bytes({0x02, 0xFF, 0xF7})},
         {clock, bytes({0xFE}), bytes({0xFF}), sysEx},
         0},
        {"a real-time byte inside a note", {bytes({0x90, 0x3C, 0xF8, 0x64})}, {clock, noteOn}, 0},
        {"running status, also over a read's end",
         {bytes({0x90, 0x3C, 0x64, 0x3E}), bytes({0x00, 0xC1, 0x05, 0x06})},
         {noteOn, bytes({0x90, 0x3E, 0x00}), bytes({0xC1, 0x05}), bytes({0xC1, 0x06})},
         0},
        {"system common messages of every length",
         {bytes({0xF1, 0x10, 0xF2, 0x01, 0x02, 0xF3, 0x05, 0xF6})},
         {bytes({0xF1, 0x10}), bytes({0xF2, 0x01, 0x02}), bytes({0xF3, 0x05}), bytes({0xF6})},
         0},
        {"a SysEx cut short by a status byte comes out without its end",
         {bytes({0xF0, 0x7D, 0x2A}), bytes({0x90, 0x3C, 0x64})},
         {bytes({0xF0, 0x7D, 0x2A}), noteOn},
         0},
        {"a SysEx cut short by the next SysEx",
         {bytes({0xF0, 0x7D, 0x2A, 0xF0, 0x7D, 0x2A, 0x4B, 0x00, 0x01, 0x02, 0xF7})},
         {bytes({0xF0, 0x7D, 0x2A}), sysEx},
         0},
        {"data without a status, a lone end and undefined statuses are dropped",
         {bytes({0x01, 0x02, 0xF7, 0xF4, 0xF5, 0x03})},
         {},
         6},
        {"system common ends running status",
         {bytes({0x90, 0x3C, 0x64, 0xF6, 0x3E, 0x00})},
         {noteOn, bytes({0xF6})},
         2},
        {"a note cut short by a new status is dropped",
         {bytes({0x90, 0x3C, 0xB0, 0x7B, 0x00})},
         {bytes({0xB0, 0x7B, 0x00})},
         2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new parser for each case, so no half message, status or count carries over.
        MidiByteParser parser;
        std::vector<Bytes> messages;
        for (const auto& read : c.reads)
            for (auto& message : parser.take(read.getRawDataPointer(), read.size()))
                messages.push_back(std::move(message));
        EXPECT_EQ(messages, c.expected);
        EXPECT_EQ(parser.getDroppedBytes(), c.dropped);
    }
}

TEST(MidiByteParser, DropsASysExTooLongToBeAnyDevicesAndGoesOnAfterIt)
{
    MidiByteParser parser;
    const juce::uint8 start = 0xF0;
    EXPECT_TRUE(parser.take(&start, 1).empty());
    // Ten data bytes past the limit, so the parser must give up in the middle of the message and
    // keep discarding the rest.
    const std::vector<juce::uint8> data(MidiByteParser::maxSysExSize + 10, 0x11);
    EXPECT_TRUE(parser.take(data.data(), (int)data.size()).empty());

    // The first F7 closes the overlong message and must yield nothing; the short SysEx behind it
    // shows that the parser has recovered.
    const auto after = bytes({0xF7, 0xF0, 0x01, 0xF7});
    const auto messages = parser.take(after.getRawDataPointer(), after.size());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), bytes({0xF0, 0x01, 0xF7}));
    // Every byte of the long one: its start, its data and its end.
    EXPECT_EQ(parser.getDroppedBytes(), 1 + (int)data.size() + 1);
}
