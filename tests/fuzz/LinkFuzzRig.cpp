/*
 * Plays the pedal's side of a MIDI conversation: the output port hands what the link sends to
 * receive(), which answers on the input port through deliver() before the link's send returns. The
 * ports must exist before the link opens, because opening it sends the probe that receive() has to
 * answer.
 */
#include "fuzz/LinkFuzzRig.h"

#include "midi/SysExProtocol.h"

namespace sysex = midi::sysex;

namespace fuzz
{

namespace
{

constexpr int deliveryTimeoutMs = 10000;

midi::Timing immediateTiming()
{
    // The stand-in pedal answers before the probe's send returns: no pause is needed.
    midi::Timing timing;
    timing.probePauseMs = 0;
    timing.pollMs = 1;
    return timing;
}

bool hasCommand(const juce::MidiMessage& message, juce::uint8 command)
{
    // The raw bytes begin with the SysEx start byte, which commandOffset does not count, hence the
    // extra one; the size check keeps short messages from being read past their end.
    const auto* raw = message.getRawData();
    return message.getRawDataSize() > 1 + sysex::commandOffset &&
           raw[1 + sysex::commandOffset] == command;
}

} // namespace

LinkFuzzRig::LinkFuzzRig()
{
    inputId = ports.addInput(portName);
    outputId = ports.addOutput(portName, [this](const juce::MidiMessage& m) { receive(m); });
    link = std::make_unique<midi::Midi>(std::make_unique<emulator::VirtualMidiPorts>(ports), false,
                                        immediateTiming());
    opened = link->open(pedalId);
}

LinkFuzzRig::~LinkFuzzRig()
{
    // The link goes before the ports it was opened on are removed.
    link.reset();
    ports.removePort(outputId);
    ports.removePort(inputId);
}

void LinkFuzzRig::deliver(const std::vector<juce::MidiMessage>& messages)
{
    for (const auto& message : messages)
        ports.sendToInput(inputId, message);
    ports.waitUntilDelivered(inputId, deliveryTimeoutMs);
}

void LinkFuzzRig::receive(const juce::MidiMessage& message)
{
    if (hasCommand(message, sysex::probe))
    {
        auto reply = sysex::header(sysex::highByte(pedalId), sysex::lowByte(pedalId));
        reply.add(sysex::probeReply);
        deliver({juce::MidiMessage::createSysExMessage(reply.getRawDataPointer(), reply.size())});
    }
    else if (hasCommand(message, sysex::readNumber))
    {
        deliver(answer);
    }
}

} // namespace fuzz
