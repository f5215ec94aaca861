#pragma once

#include "tools/emulator/PedalEmulator.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <optional>

namespace soak
{

/** What the pedal holds and says after a run, judged from the emulator's state alone. */
struct PedalTruth
{
    /** Every block of the image in flash, written once, with the image's bytes. */
    bool flashComplete = false;
    /** It runs the image's build and told it in answer to one of the reads it received. */
    bool reportedImageNumber = false;
    /** What reached it of the image is the image's messages from the first on, in order,
        unchanged, none twice. */
    bool receivedImageInOrder = false;
    bool startedUpdate = false;
    /** It runs the image's build. */
    bool runsImage = false;
    /** When it last came back after a restart, and whether a read reached it since. */
    std::optional<std::chrono::steady_clock::time_point> returnedAt;
    bool readAfterReturn = false;

    bool holdsImage() const { return flashComplete && reportedImageNumber; }

    static PedalTruth of(const emulator::PedalEmulator& pedal,
                         const emulator::PedalSettings& settings, const juce::uint8* image,
                         int imageSize, juce::int32 imageNumber);

    juce::String describe() const;
};

} // namespace soak
