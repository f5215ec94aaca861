#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>
#include <vector>

namespace midi
{

/** An input and an output port that may belong to one device. */
using PortPair = std::pair<juce::MidiDeviceInfo, juce::MidiDeviceInfo>;

/** The port pairs the link probes for the pedal, in the order it probes them.

    First every input with every output of exactly the same name, inputs in list order and
    within each input the outputs in list order.

    Then, for a device whose input and output Windows names differently (its newer MIDI
    service names the input "nanoKEY2 _ KEYBOARD" and the output "nanoKEY2", or adds a group
    as in "XDJ-XZ (1) Gr 1"): an input and an output that have no equally named partner and
    whose names are the same once such an addition is taken off, but only when exactly one
    such input and one such output share that name. Two devices that come down to the same
    name are thus never paired with each other's ports, and no port is tried twice. */
std::vector<PortPair> pairsToProbe(const juce::Array<juce::MidiDeviceInfo>& inputs,
                                   const juce::Array<juce::MidiDeviceInfo>& outputs);

/** The outputs the link probes one by one, while every input listens, when no pair of names
    answered: those whose identifier is not in alreadyProbed, the ones whose name begins most
    like an input's name first (the pedal's "Pivlen MIDI Out" beside its "Pivlen MIDI In"),
    equally alike ones in list order. */
juce::Array<juce::MidiDeviceInfo>
outputsByLikeness(const juce::Array<juce::MidiDeviceInfo>& inputs,
                  const juce::Array<juce::MidiDeviceInfo>& outputs,
                  const juce::StringArray& alreadyProbed);

/** A port's name without what Windows' MIDI service adds to a device's name: a trailing
    " _ <port>", a group " Gr <n>", an instance " (<n>)". */
juce::String deviceNameOf(const juce::String& portName);

} // namespace midi
