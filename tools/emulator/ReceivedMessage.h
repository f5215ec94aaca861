#pragma once

#include <juce_core/juce_core.h>

#include <chrono>

namespace emulator
{

/** A message that reached the pedal's input, complete from 0xF0 to 0xF7, with the moment it
    arrived. */
struct ReceivedMessage
{
    juce::Array<juce::uint8> bytes;
    std::chrono::steady_clock::time_point arrival;
};

} // namespace emulator
