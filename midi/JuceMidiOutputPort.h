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

    void sendMessageNow(const juce::MidiMessage& message) override;

private:
    std::unique_ptr<juce::MidiOutput> output;
};

} // namespace midi
