#pragma once

#include "midi/MidiInputPort.h"
#include "tools/emulator/InputQueue.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <mutex>
#include <thread>

namespace emulator
{

class VirtualMidiBus;

/** An opened in-memory input. Like the framework's MIDI input thread, a thread of its own
    delivers the port's messages to the callback (with a null source), only while started.
    stop() waits for a delivery in progress, so after it returns the callback is not called
    again; deleting the port stops it first. The callback must not delete its own port. */
class VirtualMidiInput final : public midi::MidiInputPort
{
public:
    VirtualMidiInput(std::shared_ptr<VirtualMidiBus> bus, juce::MidiDeviceInfo info,
                     juce::MidiInputCallback* callback);
    ~VirtualMidiInput() override;

    void start() override;
    void stop() override;
    juce::String getName() const override;

    const std::shared_ptr<InputQueue>& getQueue() const { return queue; }

private:
    void deliverUntilClosed();

    const std::shared_ptr<VirtualMidiBus> bus;
    const juce::MidiDeviceInfo info;
    juce::MidiInputCallback* const callback;
    const std::shared_ptr<InputQueue> queue = std::make_shared<InputQueue>();

    // Held around every delivery; recursive so that the callback may stop its own port.
    std::recursive_mutex deliveryLock;
    bool started = false;

    std::thread deliveryThread;
};

} // namespace emulator
