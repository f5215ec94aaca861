/*
 * Owns a framework MIDI input and forwards starting, stopping and naming to it.
 */
#include "midi/JuceMidiInputPort.h"

namespace midi
{

// The input must not be null: the other methods use it unchecked, so JuceMidiPorts::openInput
// tests it before wrapping.
JuceMidiInputPort::JuceMidiInputPort(std::unique_ptr<juce::MidiInput> in)
    : input(std::move(in))
{
}

void JuceMidiInputPort::start()
{
    input->start();
}

void JuceMidiInputPort::stop()
{
    input->stop();
}

juce::String JuceMidiInputPort::getName() const
{
    return input->getName();
}

} // namespace midi
