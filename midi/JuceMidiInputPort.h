#pragma once

#include "midi/MidiInputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace midi
{

/** A framework MIDI input, delivered on the framework's MIDI input thread. */
class JuceMidiInputPort final : public MidiInputPort
{
public:
    explicit JuceMidiInputPort(std::unique_ptr<juce::MidiInput> input);

    void start() override;
    void stop() override;
    juce::String getName() const override;

private:
    std::unique_ptr<juce::MidiInput> input;
};

} // namespace midi
