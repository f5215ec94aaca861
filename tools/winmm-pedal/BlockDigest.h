#pragma once

#include <juce_core/juce_core.h>

namespace winmmpedal
{

/** A short fingerprint of a flash block's payload (64-bit FNV-1a, as 16 hex digits): what the
    driver's report gives for each block, and what tests compute from the image to compare. */
inline juce::String blockDigest(const juce::uint8* data, int size)
{
    juce::uint64 hash = 0xcbf29ce484222325ULL;
    for (int i = 0; i < size; ++i)
    {
        hash ^= data[i];
        hash *= 0x100000001b3ULL;
    }
    return juce::String::toHexString((juce::int64)hash).paddedLeft('0', 16);
}

} // namespace winmmpedal
