// Times one search for the pedal (Midi::open) at the documented timing on in-memory ports:
// the pedal's two ports named apart ("Pivlen boot MIDI In" / "Pivlen boot MIDI Out"), or no
// pedal, among 1, 10 and 30 other devices whose ports are named alike ("Device k") or apart
// ("Device k In" / "Device k Out"). The search runs on the message thread, so its time is
// how long the window does not answer.

#include "midi/Midi.h"
#include "midi/SysExProtocol.h"
#include "tools/emulator/VirtualMidiPorts.h"

#include <chrono>
#include <cstdio>

namespace
{

constexpr juce::uint16 pedalId = 0x1234;
namespace sysex = midi::sysex;

juce::MidiMessage messageOf(const sysex::Bytes& bytes)
{
    return juce::MidiMessage(bytes.getRawDataPointer(), bytes.size());
}

void addPedal(emulator::VirtualMidiPorts& ports)
{
    const auto input = ports.addInput("Pivlen boot MIDI In");
    auto reply = sysex::header(sysex::highByte(pedalId), sysex::lowByte(pedalId));
    reply.add(sysex::probeReply);
    const auto answer = messageOf(sysex::frame(reply));
    ports.addOutput("Pivlen boot MIDI Out", [ports, input, answer](const juce::MidiMessage&) mutable
                    { ports.sendToInput(input, answer); });
}

void addOthers(emulator::VirtualMidiPorts& ports, int count, bool namedApart)
{
    for (int k = 1; k <= count; ++k)
    {
        const auto name = "Device " + juce::String(k);
        ports.addInput(namedApart ? name + " In" : name);
        ports.addOutput(namedApart ? name + " Out" : name, [](const juce::MidiMessage&) {});
    }
}

double searchSeconds(int others, bool namedApart, bool withPedal, bool& found)
{
    emulator::VirtualMidiPorts ports;
    addOthers(ports, others, namedApart);
    if (withPedal)
        addPedal(ports);

    midi::Midi link(std::make_unique<emulator::VirtualMidiPorts>(ports), false);
    const auto start = std::chrono::steady_clock::now();
    found = link.open(pedalId);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::printf("%-14s %-18s %-8s %s\n", "other devices", "their ports", "pedal", "search (s)");
    for (const int others : {1, 10, 30})
        for (const bool namedApart : {false, true})
            for (const bool withPedal : {true, false})
            {
                bool found = false;
                const double seconds = searchSeconds(others, namedApart, withPedal, found);
                std::printf("%-14d %-18s %-8s %.2f%s\n", others,
                            namedApart ? "named apart" : "named alike", withPedal ? "yes" : "no",
                            seconds, found == withPedal ? "" : "  (WRONG RESULT)");
            }
    return 0;
}
