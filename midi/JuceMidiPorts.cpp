/*
 * Chooses at compile time what stands behind the MidiPorts interface: WinMM ports on Windows, thin
 * wrappers round the framework's devices elsewhere. Callers list ports, then pass a listed
 * identifier to an open call, which returns an owned port or null. On Linux, opening an input also
 * affects later output lists, through the keeper.
 */
#include "midi/JuceMidiPorts.h"

#include "midi/JuceMidiInputPort.h"
#include "midi/JuceMidiOutputPort.h"
#include "midi/WinMmInputPort.h"
#include "midi/WinMmOutputPort.h"

namespace midi
{

JuceMidiPorts::JuceMidiPorts(Timing timingToUse)
    : timing(timingToUse)
{
}

juce::Array<juce::MidiDeviceInfo> JuceMidiPorts::getInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiPorts::getOutputs()
{
    auto outputs = juce::MidiOutput::getAvailableDevices();
#if JUCE_LINUX
    // Midi probes every output listed here, so the keeper's own port must not be among them.
    // Midi::open listens on the inputs before it lists outputs, so the keeper is already known by
    // then.
    if (inputThreadKeeper != nullptr)
    {
        const auto own = inputThreadKeeper->getIdentifier();
        outputs.removeIf([&own](const juce::MidiDeviceInfo& port)
                         { return port.identifier == own; });
    }
#endif
    return outputs;
}

std::unique_ptr<MidiInputPort> JuceMidiPorts::openInput(const juce::String& identifier,
                                                        juce::MidiInputCallback* callback)
{
#if JUCE_WINDOWS
    return WinMmInputPort::open(identifier, callback, timing);
#else
    auto input = juce::MidiInput::openDevice(identifier, callback);
    // A failed open short-circuits, so it never creates a keeper. If the keeper fails, returning
    // destroys the input just opened.
    if (input == nullptr || !keepInputThread())
        return nullptr;
    return std::make_unique<JuceMidiInputPort>(std::move(input));
#endif
}

std::unique_ptr<MidiOutputPort> JuceMidiPorts::openOutput(const juce::String& identifier)
{
#if JUCE_WINDOWS
    return WinMmOutputPort::open(identifier, timing);
#else
    auto output = juce::MidiOutput::openDevice(identifier);
    // A wrapper round null would pass the caller's null check and then be dereferenced at the
    // first send.
    if (output == nullptr)
        return nullptr;
    return std::make_unique<JuceMidiOutputPort>(std::move(output));
#endif
}

bool JuceMidiPorts::keepInputThread()
{
#if JUCE_LINUX
    // Made at the first input that opened: that proves the sequencer works, and the keeper's
    // input is started before that one can be, so the count of started inputs never falls
    // back to zero while these ports live.
    if (inputThreadKeeper == nullptr)
        inputThreadKeeper = AlsaInputThreadKeeper::create();
    // After a failed create the pointer stays null, so the next input opened tries again.
    return inputThreadKeeper != nullptr;
#else
    return true;
#endif
}

bool JuceMidiPorts::wasLeftHeld(const juce::String& outputIdentifier)
{
#if JUCE_WINDOWS
    return WinMmOutputPort::wasLeftHeld(outputIdentifier);
#else
    return MidiPorts::wasLeftHeld(outputIdentifier);
#endif
}

} // namespace midi
