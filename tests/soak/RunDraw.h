#pragma once

#include "midi/Timing.h"
#include "tools/emulator/PedalSettings.h"

#include <juce_core/juce_core.h>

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
    /** Every drawn fault and mode, for the test's trace. */
    juce::StringArray drawn;

    /** A healthy pedal of the image's model with the given times, then faults drawn so that about a
       third of the runs meet none that spoils the update. */
    static RunDraw draw(juce::int64 seed, juce::uint16 imageId, juce::int32 imageNumber,
                        const emulator::PedalTimes& healthyTimes, const midi::Timing& timing);

    juce::String describe() const;
};

} // namespace soak
