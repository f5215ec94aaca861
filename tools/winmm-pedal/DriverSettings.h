#pragma once

#include "tools/emulator/PedalSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace winmmpedal
{

/** A MIDI device of another kind than the pedal: the GS-synth-like output, another maker's
    device that ignores SysEx. It records what reaches its output. */
struct OtherDevice
{
    juce::String name;
    bool hasInput = true;
    bool hasOutput = true;
};

/** Everything about the stand-in driver: its devices and how it behaves as a driver. Read
    from a JSON object whose keys are the field names (pedals take PedalSettings' names); a
    missing key keeps the default. The defaults are a driver without devices. */
struct DriverSettings
{
    enum class VanishedSend
    {
        /** A long message in flight when its device vanishes is never marked done. */
        neverDone,
        /** It is marked done although it never arrived; every later call fails. */
        doneWithError
    };

    /** Listed before the pedals, and after them; a pedal that restarts is listed last. */
    std::vector<OtherDevice> devicesBefore, devicesAfter;
    std::vector<emulator::PedalSettings> pedals;

    /** How long after midiOutLongMsg a header is marked done. */
    int doneDelayMs = 0;
    /** At most this many bytes of a SysEx go into one input buffer; 0: as many as it holds. */
    int bufferFillBytes = 0;
    VanishedSend vanishedSend = VanishedSend::neverDone;
    /** Ports (by the pedal's or device's own name) that another program holds: opening them
        answers MMSYSERR_ALLOCATED for heldForMs after the driver starts, or always when
        negative. */
    juce::StringArray heldPorts;
    int heldForMs = -1;
    /** Added to the names the driver reports, as Windows' MIDI service names a device's input
        and output differently ("nanoKEY2 _ KEYBOARD", "XDJ-XZ (1) Gr 1"). */
    juce::String inputSuffix, outputSuffix;
    /** Devices report a device-interface path, which JUCE then uses as their identifier. */
    bool interfacePaths = true;

    /** A long message's header is marked done as soon as the driver has copied it, and the
        message reaches the device later, each one 0 to deliveryJitterMs after the previous
        one (in order). */
    bool doneWhenBuffered = false;
    int deliveryJitterMs = 0;
    /** The long message with this number (from 1, on each handle) stalls halfway until
        midiOutReset, which gives its header back marked done: the device got only its first
        half. 0: none stalls. */
    int stallAtLongMessage = 0;
    /** The first closeBusyTries calls of midiOutClose on a handle answer
        MIDIERR_STILLPLAYING whatever it holds; negative: every one. */
    int closeBusyTries = 0;
    /** midiOutUnprepareHeader fails (MMSYSERR_ERROR): the header stays prepared, and the
        driver clears its prepared flag only when the handle is closed. */
    bool unprepareFails = false;

    /** The driver's settings from JSON; pedals without a midiId or numbers take the embedded
        image's. */
    static DriverSettings fromJson(const juce::String& json);
};

} // namespace winmmpedal
