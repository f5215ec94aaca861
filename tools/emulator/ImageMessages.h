#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace emulator
{

/** A firmware image cut after every 0xF7 into its SysEx messages, as the updater sends them:
    what tests compare the pedal's received messages with. */
std::vector<juce::Array<juce::uint8>> imageMessages(const juce::uint8* image, int size);

} // namespace emulator
