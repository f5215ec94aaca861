#pragma once

#include "midi/MidiOutputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace midi
{

/** A framework MIDI output. */
class JuceMidiOutputPort final : public MidiOutputPort
{
public:
    explicit JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> output);

    /** Always true: the framework's send reports nothing, so a message its platform drops
        is not noticed here. */
    bool sendMessageNow(const juce::MidiMessage& message) override;

private:
    std::unique_ptr<juce::MidiOutput> output;
};

} // namespace midi
