#pragma once

#include "midi/MidiOutputPort.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace emulator
{

class VirtualMidiBus;

/** An opened in-memory output: messages go to the receiver of its port, and are dropped once
    the port has vanished. */
class VirtualMidiOutput final : public midi::MidiOutputPort
{
public:
    VirtualMidiOutput(std::shared_ptr<VirtualMidiBus> bus, juce::String identifier);

    void sendMessageNow(const juce::MidiMessage& message) override;

private:
    const std::shared_ptr<VirtualMidiBus> bus;
    const juce::String identifier;
};

} // namespace emulator
