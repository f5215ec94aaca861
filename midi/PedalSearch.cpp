/*
 * Compares MIDI port names to judge which output most likely belongs to an input, working on
 * device lists alone without opening a port. outputsToMatch puts the partners found by pairsByName
 * in front and ranks the remaining outputs by how much of their start they share with the input's
 * name. deviceNameOf supports the pairing by reducing differently named sides of one device to the
 * same text. Nothing here keeps state between calls.
 */
#include "midi/PedalSearch.h"

#include <algorithm>

namespace midi
{

namespace
{

bool hasNamesake(const juce::MidiDeviceInfo& port, const juce::Array<juce::MidiDeviceInfo>& others)
{
    for (const auto& other : others)
        if (other.name == port.name)
            return true;
    return false;
}

// The ports without a namesake on the other side whose device name is this one.
juce::Array<juce::MidiDeviceInfo> unpairedOf(const juce::String& device,
                                             const juce::Array<juce::MidiDeviceInfo>& ports,
                                             const juce::Array<juce::MidiDeviceInfo>& others)
{
    juce::Array<juce::MidiDeviceInfo> found;
    for (const auto& port : ports)
        if (!hasNamesake(port, others) && deviceNameOf(port.name) == device)
            found.add(port);
    return found;
}

// markerStart is written even when the result is false, so it is a usable cut position only after
// true. A marker at position 0 is rejected, so cutting there cannot leave an empty name.
bool endsWithNumberAfter(const juce::String& name, const juce::String& marker, int& markerStart)
{
    markerStart = name.lastIndexOf(marker);
    if (markerStart <= 0)
        return false;
    const auto number = name.substring(markerStart + marker.length());
    return number.isNotEmpty() && number.containsOnly("0123456789");
}

// How many characters the two names share from their start, ignoring case.
int sharedStart(const juce::String& a, const juce::String& b)
{
    // Only p is checked for its end: when b is shorter, q yields its terminating zero, which
    // differs from p's character and stops the loop. "Pivlen MIDI Out" and "Pivlen MIDI In" share
    // 12 characters.
    auto p = a.getCharPointer(), q = b.getCharPointer();
    int shared = 0;
    while (!p.isEmpty() && juce::CharacterFunctions::toLowerCase(p.getAndAdvance()) ==
                               juce::CharacterFunctions::toLowerCase(q.getAndAdvance()))
        ++shared;
    return shared;
}

} // namespace

juce::String deviceNameOf(const juce::String& portName)
{
    auto name = portName;
    const int port = name.indexOf(" _ ");
    if (port > 0)
        name = name.substring(0, port);

    int start = 0;
    // The group goes before the instance because it stands behind it: "XDJ-XZ (1) Gr 1" becomes
    // "XDJ-XZ (1)", then "XDJ-XZ".
    if (endsWithNumberAfter(name, " Gr ", start))
        name = name.substring(0, start);
    if (name.endsWithChar(')') && endsWithNumberAfter(name.dropLastCharacters(1), " (", start))
        name = name.substring(0, start);
    return name.trimEnd();
}

std::vector<PortPair> pairsByName(const juce::Array<juce::MidiDeviceInfo>& inputs,
                                  const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    std::vector<PortPair> pairs;
    for (const auto& in : inputs)
        for (const auto& out : outputs)
            if (in.name == out.name)
                pairs.emplace_back(in, out);

    for (const auto& in : inputs)
    {
        if (hasNamesake(in, outputs))
            continue;
        const auto device = deviceNameOf(in.name);
        if (device.isEmpty())
            continue;
        const auto ins = unpairedOf(device, inputs, outputs);
        const auto outs = unpairedOf(device, outputs, inputs);
        // ins contains in itself, so a count of one means it has no rival. Inputs "X (1)" and "X
        // (2)" both reduce to "X" and stay unpaired.
        if (ins.size() == 1 && outs.size() == 1)
            pairs.emplace_back(in, outs.getFirst());
    }
    return pairs;
}

juce::Array<juce::MidiDeviceInfo> outputsToMatch(const juce::MidiDeviceInfo& input,
                                                 const juce::Array<juce::MidiDeviceInfo>& inputs,
                                                 const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    juce::Array<juce::MidiDeviceInfo> ordered;
    // Identifiers are compared because two inputs may share a name. The full lists are passed
    // since the uniqueness test in pairsByName has to see every port.
    for (const auto& [in, out] : pairsByName(inputs, outputs))
        if (in.identifier == input.identifier)
            ordered.add(out);

    std::vector<std::pair<int, juce::MidiDeviceInfo>> others;
    for (const auto& out : outputs)
        if (!ordered.contains(out))
            others.emplace_back(sharedStart(out.name, input.name), out);
    std::stable_sort(others.begin(), others.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    for (const auto& entry : others)
        ordered.add(entry.second);
    return ordered;
}

juce::String nameToShow(const juce::String& inputName, const juce::String& outputName)
{
    if (!isBootPort(inputName) && isBootPort(outputName))
        return outputName;
    return inputName;
}

bool isBootPort(const juce::String& portName)
{
    return portName.containsIgnoreCase("boot");
}

} // namespace midi
