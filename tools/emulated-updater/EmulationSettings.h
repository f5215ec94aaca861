#pragma once

#include "midi/Timing.h"
#include "tools/emulator/PedalSettings.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace emulated
{

/** What the emulated edition emulates, read from environment variables that only this edition
    reads:

    - PIVLEN_EMULATED_PEDAL: the pedal on the in-memory ports, one of pedalNames(): a healthy
      pedal in boot mode (the default), one in normal mode, none at all, one that does not
      come back after its restart, one that keeps reporting its old build number, one whose
      ports vanish in the middle of the transfer.
    - PIVLEN_EMULATED_TIME_SCALE: a factor above 0 applied to every time of the updater and of
      the pedal alike (default 1: the updater's documented timing and the pedal's realistic
      times), so that tests and screenshots need not wait a minute for an update.
    - PIVLEN_EMULATED_SNAPSHOT: a PNG file that receives a picture of the main window just
      before the program ends.

    A value that cannot be used is left at its default and reported in problems. */
struct EmulationSettings
{
    enum class Pedal
    {
        boot,
        normal,
        absent,
        noReturn,
        oldNumber,
        vanishing
    };

    using Lookup = std::function<juce::String(const char* name)>;

    /** Reads the settings through lookup, which answers an empty text for an unset name. */
    static EmulationSettings read(const Lookup& lookup);
    static EmulationSettings fromEnvironment();

    /** The accepted values of PIVLEN_EMULATED_PEDAL, in the order of Pedal. */
    static juce::StringArray pedalNames();

    /** The updater's timing: the documented values times timeScale. */
    midi::Timing timing() const;

    /** The pedal, answering to midiId; a good update installs imageNumber. */
    emulator::PedalSettings pedalSettings(juce::uint16 midiId, juce::int32 imageNumber) const;

    bool hasPedal() const { return pedal != Pedal::absent; }

    Pedal pedal = Pedal::boot;
    double timeScale = 1.0;
    juce::File snapshotFile;
    juce::StringArray problems;
};

} // namespace emulated
