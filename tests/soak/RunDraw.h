#pragma once

#include "midi/Timing.h"
#include "tools/emulator/PedalSettings.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace soak
{

/** One soak run: the pedal's settings and faults and the worker's modes, drawn from a seed.
    The same seed always draws the same run. */
struct RunDraw
{
    juce::int64 seed = 0;
    emulator::PedalSettings pedal;
    bool autoUpdate = true;
    bool waitForAcks = false;
    /** Another pedal, in normal mode and already at the image's build: the one that could
        answer for the written pedal. */
    std::optional<emulator::PedalSettings> secondPedal;
    /** Whether it is there from the start; otherwise it is plugged in once the update began. */
    bool secondPedalFromStart = false;
    /** Every drawn fault and mode, for the test's trace. */
    juce::StringArray drawn;

    /** A healthy pedal of the image's model with the given times, then faults drawn so that about a
       third of the runs meet none that spoils the update. */
    static RunDraw draw(juce::int64 seed, juce::uint16 imageId, juce::int32 imageNumber,
                        const emulator::PedalTimes& healthyTimes, const midi::Timing& timing);

    juce::String describe() const;
};

} // namespace soak
