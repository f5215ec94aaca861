/*
 * Feeds timed pieces of MIDI bytes to a SysExAssembler and compares what comes out with a table of
 * expected messages, in number, order, content and timing. The pieces of a row go in one by one
 * with arrival times computed from a single start instant, so the gaps are exact and no time has
 * to pass. Whatever the calls hand back is gathered in one list, which is then checked entry by
 * entry.
 */
#include "tools/emulator/SysExAssembler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <vector>

namespace
{

using Bytes = juce::Array<juce::uint8>;
using emulator::SysExAssembler;

struct Piece
{
    Bytes bytes;
    int atMs;
};

/** A message as it should come out: its bytes, the pieces it came in, its longest gap and when
    its last byte arrived. */
struct Whole
{
    Bytes bytes;
    int pieces;
    int longestGapMs;
    int arrivalMs;
};

Bytes bytes(std::initializer_list<int> values)
{
    Bytes result;
    for (int value : values)
        result.add((juce::uint8)value);
    return result;
}

} // namespace

TEST(SysExAssembler, PutsPiecesTogetherAndLetsEverythingElseThroughInOrder)
{
    const auto sysEx = bytes({0xF0, 0x7D, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7});
    const auto head = bytes({0xF0, 0x7D, 0x01});
    const auto middle = bytes({0x02, 0x03});
    const auto tail = bytes({0x04, 0x05, 0xF7});
    const auto headAndMiddle = bytes({0xF0, 0x7D, 0x01, 0x02, 0x03});
    const auto controlChange = bytes({0xB0, 0x7B, 0x00});
    const auto clock = bytes({0xF8});
    // The two three-piece rows mirror each other: arrivals at 0, 5 and 14 give gaps of 5 and 9,
    // arrivals at 0, 9 and 14 give 9 and 5, so keeping only the first or only the last gap fails
    // one of them. In the real-time row the clock at 2 counts neither as a piece nor as the end of
    // a gap: the SysEx has 3 pieces and its longest gap runs from 0 to 3.
    const struct
    {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<Whole> expected;
    } cases[] = {
        {"a whole SysEx", {{sysEx, 3}}, {{sysEx, 1, 0, 3}}},
        {"three pieces, the longest gap last",
         {{head, 0}, {middle, 5}, {tail, 14}},
         {{sysEx, 3, 9, 14}}},
        {"three pieces, the longest gap first",
         {{head, 0}, {middle, 9}, {tail, 14}},
         {{sysEx, 3, 9, 14}}},
        {"a status byte ends an open SysEx unfinished",
         {{headAndMiddle, 0}, {controlChange, 4}},
         {{headAndMiddle, 1, 0, 0}, {controlChange, 1, 0, 4}}},
        {"a new SysEx ends an open one unfinished",
         {{head, 0}, {sysEx, 6}},
         {{head, 1, 0, 0}, {sysEx, 1, 0, 6}}},
        {"a real-time byte passes through an open SysEx at once",
         {{head, 0}, {clock, 2}, {middle, 3}, {tail, 5}},
         {{clock, 1, 0, 2}, {sysEx, 3, 3, 5}}},
        {"a lone end-of-exclusive completes an open SysEx",
         {{headAndMiddle, 0}, {bytes({0xF7}), 7}},
         {{bytes({0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7}), 2, 7, 7}}},
        {"data bytes and a lone end-of-exclusive with nothing open pass through",
         {{middle, 0}, {bytes({0xF7}), 1}},
         {{middle, 1, 0, 0}, {bytes({0xF7}), 1, 0, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A SysEx left open by one row would otherwise run into the next.
        SysExAssembler assembler;
        const auto start = std::chrono::steady_clock::now();
        std::vector<emulator::ReceivedMessage> out;
        // One piece can bring out two messages: a control change that interrupts a SysEx yields
        // the unfinished one and then itself.
        for (const auto& piece : c.pieces)
            for (auto& message : assembler.take(piece.bytes.getRawDataPointer(), piece.bytes.size(),
                                                start + std::chrono::milliseconds(piece.atMs)))
                out.push_back(std::move(message));

        // Has to stop the test on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(out[i].bytes, c.expected[i].bytes);
            EXPECT_EQ(out[i].pieces, c.expected[i].pieces);
            EXPECT_EQ(out[i].longestGap, std::chrono::milliseconds(c.expected[i].longestGapMs));
            // An unfinished SysEx keeps the time of its own last byte: cut off at 4 after a piece
            // at 0, it is expected with 0.
            EXPECT_EQ(out[i].arrival - start, std::chrono::milliseconds(c.expected[i].arrivalMs));
        }
    }
}
