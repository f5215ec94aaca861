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
    /** The names Windows shows for its input and output; empty: its name with the suffixes. */
    juce::String inputName, outputName;
};

/** The names Windows shows for one pedal's ports, side by side and mode by mode; an empty one
    is the pedal's own port name with inputSuffix or outputSuffix. A device's jacks ("Pivlen
    MIDI 1" in, "Pivlen MIDI 2" out), "MIDI In"/"MIDI Out" pairs, and ports the user renamed
    have names that share nothing with the other side's. */
struct PedalPortNames
{
    juce::String bootInput, bootOutput, normalInput, normalOutput;
};

/** A driver call that does not return at once, as real drivers' calls may not: a send to a
    device that never reads its input, or to a port whose device is gone under Windows' newer
    MIDI service, a close or reset that hangs. */
struct BlockedCall
{
    /** The port, by its pedal's or device's own name or a name shown. */
    juce::String port;
    /** The WinMM function as Windows names it: midiOutOpen, midiOutLongMsg, midiOutShortMsg,
        midiOutPrepareHeader, midiOutUnprepareHeader, midiOutReset, midiOutClose, midiInOpen,
        midiInStart, midiInStop, midiInReset or midiInClose. */
    juce::String call;
    /** The first of the port's calls of that function that blocks (from 1), and every one
        after it up to the to-th (0: every one after it). */
    int from = 1;
    int to = 0;
    /** How long each one blocks before it goes on; negative: it never returns. */
    int ms = -1;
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
        answers MMSYSERR_ALLOCATED until heldForMs after the program first tried to open one of
        them, or always when negative. A name shown for one side only (see PedalPortNames) holds
       that side. */
    juce::StringArray heldPorts;
    int heldForMs = -1;
    /** Added to the names the driver reports, as Windows' MIDI service names a device's input
        and output differently ("nanoKEY2 _ KEYBOARD", "XDJ-XZ (1) Gr 1"). */
    juce::String inputSuffix, outputSuffix;
    /** Devices report a device-interface path, which JUCE then uses as their identifier. */
    bool interfacePaths = true;
    /** By pedal, in the order of pedals: under which names its ports are listed. Pedals that
        share a port name share the first one's names. */
    std::vector<PedalPortNames> pedalPortNames;

    // An input as unkind as real drivers are, counted for each opened input: every n-th SysEx
    // (0: none) a device sends reaches the program after...
    /** ...a truncated copy of itself, its last buffer given back with MIM_LONGERROR, as when
        a cable drops bytes; */
    int damagedSysExEvery = 0;
    /** ...a short message without a status byte, told with MIM_ERROR. */
    int badShortEvery = 0;
    /** After every so many bytes of a SysEx (0: never), one of realTimeBytes in turn goes out
        as MIM_DATA while the SysEx goes on in the buffer it was being written to: real-time
        messages may come between any two bytes on the wire, and drivers pass them on at
        once. */
    int realTimeEveryBytes = 0;
    std::vector<juce::uint8> realTimeBytes{0xF8, 0xFE};
    /** For this long after the driver is configured, midiOutShortMsg and midiOutLongMsg
        answer MIDIERR_NOTREADY, as a driver still busy waking its device does. */
    int notReadyForMs = 0;

    /** A long message's header is marked done as soon as the driver has copied it, and the
        message reaches the device later, each one 0 to deliveryJitterMs after the previous
        one (in order). */
    bool doneWhenBuffered = false;
    int deliveryJitterMs = 0;
    /** With doneWhenBuffered, a backlog that stalls and then bursts, as under Windows MIDI
        Services, which marks a header done once it has queued the message: before every
        stallDeliveryEvery-th long message of a handle (counted from 1; 0: never) the device
        gets nothing for stallDeliveryMs while the program's headers go on being marked done,
        and then every message copied by the end of the stall reaches it back to back. */
    int stallDeliveryEvery = 0;
    int stallDeliveryMs = 0;
    /** Each long message reaches the device in pieces of longMessagePieceBytes, one
        longMessagePieceGapMs after the other, as drivers and services that split SysEx hand
        it on (0: whole). A piece is at least 4 bytes, and a rest of 3 bytes or fewer goes with
        the piece before it: the in-memory port carries each piece as a juce::MidiMessage, which
        takes 3 bytes or fewer only as a whole short message. */
    int longMessagePieceBytes = 0;
    int longMessagePieceGapMs = 0;
    /** The long message with this number (from 1, on each handle) stalls halfway until
        midiOutReset, which gives its header back marked done: the device got only its first
        half. 0: none stalls. */
    int stallAtLongMessage = 0;
    /** The first closeBusyTries calls of midiOutClose on a handle answer
        MIDIERR_STILLPLAYING whatever it holds; negative: every one. */
    int closeBusyTries = 0;
    /** The outputs (by the pedal's or device's own name, or a name shown) whose closes
        closeBusyTries applies to; empty: every output. */
    juce::StringArray closeBusyPorts;
    /** Once its device has vanished, an input's close answers MIDIERR_STILLPLAYING for good,
        as under Windows' newer MIDI service. */
    bool goneInputCloseBusy = false;
    /** Calls that block before they take effect, on the ports they name. */
    std::vector<BlockedCall> blockedCalls;
    /** midiOutUnprepareHeader fails (MMSYSERR_ERROR): the header stays prepared, and the
        driver clears its prepared flag only when the handle is closed. */
    bool unprepareFails = false;

    /** The driver's settings from JSON; pedals without a midiId or numbers take the embedded
        image's. */
    static DriverSettings fromJson(const juce::String& json);
};

} // namespace winmmpedal
