/*
 * Checks how MIDI inputs and outputs are paired by name, how a port name is cut back to its device
 * name, and how outputs are ranked for one chosen input. Port lists are built from plain names,
 * handed to the search functions, and the results reduced to names again, so expectations can be
 * written as text. Order counts as much as content, because vectors with the same entries in
 * another order are unequal.
 */
#include "midi/PedalSearch.h"

#include <gtest/gtest.h>

namespace
{

// Numbers the ports from 1 in each call, so namesakes in one list still differ by identifier:
// {"A", "A"} becomes port-1 and port-2. The first input and the first output are both port-1.
juce::Array<juce::MidiDeviceInfo> portsNamed(std::initializer_list<const char*> names)
{
    juce::Array<juce::MidiDeviceInfo> ports;
    int n = 0;
    for (const auto* name : names)
        ports.add({name, "port-" + juce::String(++n)});
    return ports;
}

// Drops the identifiers, so a test sees how many pairs of namesakes there are, but not which port
// each one holds.
std::vector<std::pair<juce::String, juce::String>> namesOf(const std::vector<midi::PortPair>& pairs)
{
    std::vector<std::pair<juce::String, juce::String>> names;
    for (const auto& [in, out] : pairs)
        names.emplace_back(in.name, out.name);
    return names;
}

} // namespace

// Two inputs and two outputs named A give four pairs, listed after B because B is the first input.
// Names that match only without the service's additions come later, and an ambiguous match gives
// nothing: both "Pivlen boot _ MIDI" and "Pivlen boot _ MIDI-2" come down to "Pivlen boot".
TEST(PedalSearch, PairsInTheLinksOrder)
{
    using Names = std::vector<std::pair<juce::String, juce::String>>;
    const struct
    {
        const char* name;
        juce::Array<juce::MidiDeviceInfo> inputs, outputs;
        Names expected;
    } cases[] = {
        {"equal names, inputs first, then outputs in list order",
         portsNamed({"B", "A", "A"}),
         portsNamed({"A", "B", "A"}),
         {{"B", "B"}, {"A", "A"}, {"A", "A"}, {"A", "A"}, {"A", "A"}}},
        {"an input named with its port after \" _ \"",
         portsNamed({"GS", "nanoKEY2 _ KEYBOARD"}),
         portsNamed({"nanoKEY2"}),
         {{"nanoKEY2 _ KEYBOARD", "nanoKEY2"}}},
        {"a group and an instance number",
         portsNamed({"XDJ-XZ (1) Gr 1"}),
         portsNamed({"XDJ-XZ"}),
         {{"XDJ-XZ (1) Gr 1", "XDJ-XZ"}}},
        {"equally named pairs come before the others",
         portsNamed({"Pivlen boot _ MIDI", "Keys"}),
         portsNamed({"Pivlen boot", "Keys"}),
         {{"Keys", "Keys"}, {"Pivlen boot _ MIDI", "Pivlen boot"}}},
        {"two devices that come down to one name are not paired",
         portsNamed({"Pivlen boot _ MIDI", "Pivlen boot _ MIDI-2"}),
         portsNamed({"Pivlen boot", "Pivlen boot-2"}),
         {}},
        {"a port with a namesake is not paired again",
         portsNamed({"Pivlen boot", "Pivlen boot _ MIDI"}),
         portsNamed({"Pivlen boot"}),
         {{"Pivlen boot", "Pivlen boot"}}},
        {"other differences never pair",
         portsNamed({"Pivlen boot", "Pivlen", "Keys 2"}),
         portsNamed({"pivlen boot", "Pivlen boot 2", "", "Keys"}),
         {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesOf(midi::pairsByName(c.inputs, c.outputs)), c.expected);
    }
}

// The last four rows must come back whole: a letter in brackets is no instance number, a bare "Gr
// 1" has no device name in front of it, and the 2 of "Keys 2" belongs to the name.
TEST(PedalSearch, DeviceNameDropsOnlyWhatTheMidiServiceAdds)
{
    const std::pair<const char*, const char*> cases[] = {{"nanoKEY2 _ KEYBOARD", "nanoKEY2"},
                                                         {"XDJ-XZ (1) Gr 1", "XDJ-XZ"},
                                                         {"XDJ-XZ Gr 12", "XDJ-XZ"},
                                                         {"Pivlen boot", "Pivlen boot"},
                                                         {"Synth (A)", "Synth (A)"},
                                                         {"Gr 1", "Gr 1"},
                                                         {"Keys 2", "Keys 2"}};
    for (const auto& [port, device] : cases)
        EXPECT_EQ(midi::deviceNameOf(port), juce::String(device)) << port;
}

TEST(PedalSearch, OutputsAreMatchedToAnInputPartnersByNameFirstThenMostAlike)
{
    using Names = std::vector<juce::String>;
    const auto names = [](const juce::Array<juce::MidiDeviceInfo>& ports)
    {
        Names found;
        for (const auto& port : ports)
            found.push_back(port.name);
        return found;
    };
    // "Pivlen boot MIDI In" shares 17 characters with "PIVLEN BOOT MIDI Out" when case is ignored.
    // In the fourth row "Pivlen boot MIDI" is listed first and shares all 11 characters of the
    // input's name, so it takes the partner rule to put the equal names ahead.
    const struct
    {
        const char* name;
        juce::Array<juce::MidiDeviceInfo> inputs, outputs;
        // The first two rows share their ports and change this index, which moves "Keys Out" from
        // last place to first.
        int input;
        Names expected;
    } cases[] = {
        {"the longest shared start with this input first, ignoring case",
         portsNamed({"Keys In", "Pivlen boot MIDI In"}),
         portsNamed({"GS Wavetable Synth", "Keys Out", "PIVLEN BOOT MIDI Out"}),
         1,
         {"PIVLEN BOOT MIDI Out", "GS Wavetable Synth", "Keys Out"}},
        {"likeness to another input does not count",
         portsNamed({"Keys In", "Pivlen boot MIDI In"}),
         portsNamed({"GS Wavetable Synth", "Keys Out", "PIVLEN BOOT MIDI Out"}),
         0,
         {"Keys Out", "GS Wavetable Synth", "PIVLEN BOOT MIDI Out"}},
        {"equally alike in list order",
         portsNamed({"Stage box"}),
         portsNamed({"Drum machine", "Renamed", "Keys"}),
         0,
         {"Drum machine", "Renamed", "Keys"}},
        {"equally named partners first, in list order, before a more alike name",
         portsNamed({"Pivlen boot"}),
         portsNamed({"Pivlen boot MIDI", "Pivlen boot", "Keys", "Pivlen boot"}),
         0,
         {"Pivlen boot", "Pivlen boot", "Pivlen boot MIDI", "Keys"}},
        {"a partner named apart only by the MIDI service first",
         portsNamed({"Keys", "Pivlen boot _ MIDI"}),
         portsNamed({"Keys", "Other", "Pivlen boot"}),
         1,
         {"Pivlen boot", "Keys", "Other"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(midi::outputsToMatch(c.inputs[c.input], c.inputs, c.outputs)), c.expected);
    }
}
