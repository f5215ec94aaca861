#include "midi/JuceMidiOutputPort.h"

namespace midi
{

JuceMidiOutputPort::JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> out)
    : output(std::move(out))
{
}

void JuceMidiOutputPort::sendMessageNow(const juce::MidiMessage& message)
{
    output->sendMessageNow(message);
}

} // namespace midi
