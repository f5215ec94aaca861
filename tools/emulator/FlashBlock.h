#pragma once

#include <juce_core/juce_core.h>

namespace emulator
{

/** One block of the pedal's flash: the payload last written and how often it was written
    since the last erase. */
struct FlashBlock
{
    juce::Array<juce::uint8> payload;
    int writes = 0;
};

} // namespace emulator
