#pragma once

#include "model/FirmwareBaseClass.h"
#include "tools/emulator/PedalSettings.h"

#include <juce_core/juce_core.h>

#include <chrono>

namespace gadget
{

/** The tool's command line (usage() spells it out). Every setting of the pedal not named
    here is the emulator's default. */
struct PedalOptions
{
    juce::String cardId = "pedal";
    juce::File gadgetDirectory{"/sys/kernel/config/usb_gadget/pedal"};
    juce::String udc = "dummy_udc.0";
    bool bootMode = true;
    emulator::PedalTimes times;
    bool neverBack = false;
    int vanishAfterBlocks = -1;
    /** None: no report, no ready file. */
    juce::File reportFile;
    juce::File readyFile;
    /** Seconds; 0: it runs until it is stopped. */
    double timeLimitSeconds = 0.0;
    bool recordOnly = false;
    bool help = false;

    /** The arguments after the program's name; problem says why they cannot be used (then
        the options are the defaults). */
    static PedalOptions parse(const juce::StringArray& arguments, juce::String& problem);
    static juce::String usage();

    /** When a run started now ends by its time limit; never without one. */
    std::chrono::steady_clock::time_point endOfTimeLimit() const;

    /** The pedal for this image: its id (the image's header), and the build a good update
        installs (the image's). */
    emulator::PedalSettings pedalSettings(const FirmwareBaseClass& image) const;
};

} // namespace gadget
