#pragma once

#include "midi/MidiOutputPort.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace emulator
{

class VirtualMidiBus;

/** An opened in-memory output: messages go to the receiver of its port, and are refused
    (dropped, the send returns false) once the port has vanished, as a driver refuses them
    once its device is unplugged. */
class VirtualMidiOutput final : public midi::MidiOutputPort
{
public:
    VirtualMidiOutput(std::shared_ptr<VirtualMidiBus> bus, juce::String identifier);

    bool sendMessageNow(const juce::MidiMessage& message) override;

private:
    const std::shared_ptr<VirtualMidiBus> bus;
    const juce::String identifier;
};

} // namespace emulator
