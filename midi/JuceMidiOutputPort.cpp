#include "midi/JuceMidiOutputPort.h"

namespace midi
{

JuceMidiOutputPort::JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> out)
    : output(std::move(out))
{
}

bool JuceMidiOutputPort::sendMessageNow(const juce::MidiMessage& message)
{
    // juce::MidiOutput::sendMessageNow returns nothing and ignores the platform's errors.
    output->sendMessageNow(message);
    return true;
}

} // namespace midi
