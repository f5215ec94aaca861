#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>
#include <vector>

/*  How the pedal is found, in one place (ARCHITECTURE.md, "Finding the pedal", tells it
    whole):

    1. Which ports: every input listens while every output gets one probe at once; each input
       an answer arrived on is matched to its output by probing fewer and fewer outputs
       (outputsToMatch: the pairs that names make likely, pairsByName, then the outputs whose
       names begin most like the input's), and an output is credited only when it alone was
       probed twice in a row and answered on that input both times (midi::Midi::open, with a
       midi::ProbeListener on each input).
    2. What counts as the pedal: its answer to the probe, never a name alone (a reply with
       sysex::probeReply from this id, sysex::dataFromDevice), within Timing::probePauseMs
       of the probe. Exactly one pedal must answer: two make the search find none.
    3. Which name is shown and whether the pedal is in boot mode: nameToShow and isBootPort.
    4. When and how often: the worker searches at its start, once more right before the
       erase (the update starts only on the ports shown) and after the pedal's restart
       (downloader::Downloader, Timing::reconnectPauseMs and reconnectAttempts); after the
       restart only a pedal out of boot mode is read back. */

namespace midi
{

/** An input and an output port that may belong to one device. */
using PortPair = std::pair<juce::MidiDeviceInfo, juce::MidiDeviceInfo>;

/** The port pairs that names make likely, likeliest first.

    First every input with every output of exactly the same name, inputs in list order and
    within each input the outputs in list order.

    Then, for a device whose input and output Windows names differently (its newer MIDI
    service names the input "nanoKEY2 _ KEYBOARD" and the output "nanoKEY2", or adds a group
    as in "XDJ-XZ (1) Gr 1"): an input and an output that have no equally named partner and
    whose names are the same once such an addition is taken off, but only when exactly one
    such input and one such output share that name. Two devices that come down to the same
    name are thus never paired with each other's ports, and no pair is listed twice. */
std::vector<PortPair> pairsByName(const juce::Array<juce::MidiDeviceInfo>& inputs,
                                  const juce::Array<juce::MidiDeviceInfo>& outputs);

/** Every output, in the order the link tries them as the partner of an input an answer
    arrived on: the input's partners by name (pairsByName) first, then the others, those whose
    name begins most like the input's (the pedal's "Pivlen MIDI Out" beside its
    "Pivlen MIDI In") first, equally alike ones in list order. */
juce::Array<juce::MidiDeviceInfo> outputsToMatch(const juce::MidiDeviceInfo& input,
                                                 const juce::Array<juce::MidiDeviceInfo>& inputs,
                                                 const juce::Array<juce::MidiDeviceInfo>& outputs);

/** The name the program shows for the pair that answered, and the one the boot rule reads:
    the input's, unless only the output's name says "boot" (a pair found by the probe may have
    one side renamed by the user; the side that still carries the device's own name tells
    whether the pedal is in boot mode). */
juce::String nameToShow(const juce::String& inputName, const juce::String& outputName);

/** Whether a pedal on this port was started in its boot mode, the only mode it takes an
    update in: its port name contains "boot", in capitals or small letters. */
bool isBootPort(const juce::String& portName);

/** A port's name without what Windows' MIDI service adds to a device's name: a trailing
    " _ <port>", a group " Gr <n>", an instance " (<n>)". */
juce::String deviceNameOf(const juce::String& portName);

} // namespace midi
