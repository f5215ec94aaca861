#pragma once

#include "tools/emulator/ReceivedMessage.h"

#include <chrono>
#include <optional>
#include <vector>

namespace emulator
{

/** Puts a SysEx that reaches the pedal's input in pieces together again, as the pedal's MIDI
    receiver sees the bytes: a piece that begins with 0xF0 and does not end with 0xF7 opens a
    SysEx, pieces that begin with a data byte or 0xF7 continue it, and the one that ends with
    0xF7 completes it. Any other status byte ends an open SysEx where it stands (unfinished,
    as when a reset cuts one short); real-time messages leave it open. Whatever is not a piece
    of a SysEx passes through as it came. */
class SysExAssembler
{
public:
    using Clock = std::chrono::steady_clock;

    /** Takes what arrived in one piece at arrival and returns the messages it completes, in
        order (none while a SysEx is still arriving). */
    std::vector<ReceivedMessage> take(const juce::uint8* bytes, int size,
                                      Clock::time_point arrival);

private:
    std::optional<ReceivedMessage> open;
};

} // namespace emulator
