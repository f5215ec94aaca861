#pragma once

#include "midi/Midi.h"
#include "tools/emulator/VirtualMidiPorts.h"

#include <memory>
#include <vector>

namespace fuzz
{

/** A MIDI link opened, on in-memory ports, to a stand-in pedal that answers the probe and
    answers every ReadNumber with whatever messages it was given. Everything the pedal sends
    has reached the link's callback before the send returns, so a run is deterministic. */
class LinkFuzzRig
{
public:
    static constexpr juce::uint16 pedalId = 0x1234;
    static constexpr const char* portName = "Fuzz pedal";

    LinkFuzzRig();
    ~LinkFuzzRig();

    midi::Midi& getLink() { return *link; }
    bool isOpen() const { return opened; }

    /** Sends the messages from the pedal's port and waits until the link has taken them. */
    void deliver(const std::vector<juce::MidiMessage>& messages);

    /** What the pedal answers the next ReadNumber with. */
    void setAnswer(std::vector<juce::MidiMessage> messages) { answer = std::move(messages); }

private:
    void receive(const juce::MidiMessage& message);

    emulator::VirtualMidiPorts ports;
    juce::String inputId;
    juce::String outputId;
    std::vector<juce::MidiMessage> answer;
    std::unique_ptr<midi::Midi> link;
    bool opened = false;
};

} // namespace fuzz
