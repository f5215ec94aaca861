/*
 * Lists ports through the framework and opens them by the identifiers found there. On Windows,
 * opening goes to the WinMM classes; elsewhere a framework port is opened and wrapped. Callers see
 * only the MidiInputPort and MidiOutputPort interfaces either way.
 */
#include "midi/JuceMidiPorts.h"

#include "midi/JuceMidiInputPort.h"
#include "midi/JuceMidiOutputPort.h"
#include "midi/WinMmInputPort.h"
#include "midi/WinMmOutputPort.h"

namespace midi
{

// The timing is passed on only in Windows builds; other platforms keep it unused.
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
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiInputPort> JuceMidiPorts::openInput(const juce::String& identifier,
                                                        juce::MidiInputCallback* callback)
{
#if JUCE_WINDOWS
    return WinMmInputPort::open(identifier, callback, timing);
#else
    auto input = juce::MidiInput::openDevice(identifier, callback);
    // A failed open must end here, because the wrapper would call through a null input.
    if (input == nullptr)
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
    // Null tells the caller that this output did not open; Midi::openEvery then leaves it out of
    // the search.
    if (output == nullptr)
        return nullptr;
    return std::make_unique<JuceMidiOutputPort>(std::move(output));
#endif
}

bool JuceMidiPorts::wasLeftHeld(const juce::String& outputIdentifier)
{
#if JUCE_WINDOWS
    return WinMmOutputPort::wasLeftHeld(outputIdentifier);
#else
    // The framework's outputs have no such record, so the base class answers.
    return MidiPorts::wasLeftHeld(outputIdentifier);
#endif
}

} // namespace midi
