#pragma once

#include "midi/MidiPorts.h"
#include "tools/emulator/VirtualMidiBus.h"

#include <memory>

namespace emulator
{

/** In-memory MIDI ports that appear and vanish at run time. Copies are handles onto the same
    ports: give one to the link (std::make_unique<VirtualMidiPorts>(ports)) and one to the
    pedal emulator. Thread-safe; ports opened through a handle stay valid after every handle
    is gone.

    "Input" and "output" are seen from the application: the device side adds an input and
    writes into it with sendToInput; it adds an output with a receiver that gets what the
    application sends there. */
class VirtualMidiPorts : public midi::MidiPorts
{
public:
    VirtualMidiPorts();

    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    std::unique_ptr<midi::MidiInputPort> openInput(const juce::String& identifier,
                                                   juce::MidiInputCallback* callback) override;
    std::unique_ptr<midi::MidiOutputPort> openOutput(const juce::String& identifier) override;

    /** Device side. Each returns the new port's identifier; ports are listed in the order they
        were added. */
    juce::String addInput(const juce::String& name, bool failsToOpen = false);
    juce::String addOutput(const juce::String& name, VirtualMidiBus::Receiver receiver,
                           bool failsToOpen = false);
    void removePort(const juce::String& identifier);
    bool sendToInput(const juce::String& identifier, const juce::MidiMessage& message);

    /** Waits until every opened input of the port has handed what was sent to it to its
        callback: a device that answers inside its receiver and then waits here answers before
        the application's send returns. */
    bool waitUntilDelivered(const juce::String& identifier, int timeoutMs);

private:
    std::shared_ptr<VirtualMidiBus> bus;
};

} // namespace emulator
