/*
 * Joins the pieces of a SysEx into one ReceivedMessage and hands each finished message back from
 * take(). The state between calls is the open message, so one assembler must see the bytes of one
 * input in arrival order.
 */
#include "tools/emulator/SysExAssembler.h"

#include "midi/SysExProtocol.h"

#include <algorithm>

namespace emulator
{

namespace
{

constexpr juce::uint8 firstRealTime = 0xF8;
constexpr juce::uint8 firstStatus = 0x80;

} // namespace

std::vector<ReceivedMessage> SysExAssembler::take(const juce::uint8* bytes, int size,
                                                  Clock::time_point arrival)
{
    namespace sysex = midi::sysex;
    std::vector<ReceivedMessage> complete;
    if (size <= 0)
        return complete;

    const auto first = bytes[0];
    const bool ends = bytes[size - 1] == sysex::end;
    // 0xF7 is itself a status byte, so it is tested by name. With F0 01 at 0 ms and 02 F7 at 5 ms,
    // the result has two pieces, a longestGap of 5 ms and the later arrival.
    if (open.has_value() && (first < firstStatus || first == sysex::end))
    {
        auto& message = *open;
        message.longestGap = std::max(message.longestGap, arrival - message.arrival);
        message.arrival = arrival;
        ++message.pieces;
        message.bytes.addArray(bytes, size);
        if (ends)
        {
            complete.push_back(std::move(message));
            open.reset();
        }
        return complete;
    }

    // A status byte that is not real-time ends a SysEx still open.
    if (open.has_value() && first < firstRealTime)
    {
        complete.push_back(std::move(*open));
        open.reset();
    }

    // A real-time byte also gets here while a SysEx is open: it is returned at once and open stays
    // untouched.
    ReceivedMessage message;
    message.bytes.addArray(bytes, size);
    message.arrival = arrival;
    if (first == sysex::start && !ends)
        open = std::move(message);
    else
        complete.push_back(std::move(message));
    return complete;
}

} // namespace emulator
