#pragma once

#include <juce_core/juce_core.h>

#include <chrono>

namespace emulator
{

/** A message that reached the pedal's input, complete from 0xF0 to 0xF7, with the moment its
    last byte arrived. A driver may hand a SysEx on in pieces: pieces tells how many it came
    in (1: whole), longestGap the longest time between two of them. */
struct ReceivedMessage
{
    juce::Array<juce::uint8> bytes;
    std::chrono::steady_clock::time_point arrival;
    int pieces = 1;
    std::chrono::steady_clock::duration longestGap{};
};

} // namespace emulator
