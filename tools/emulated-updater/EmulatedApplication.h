#pragma once

#include "app/Application.h"
#include "tools/emulated-updater/EmulationSettings.h"
#include "tools/emulated-updater/PanelObserver.h"
#include "tools/emulator/PedalEmulator.h"
#include "tools/emulator/VirtualMidiPorts.h"

#include <memory>

namespace emulated
{

/** The updater with an emulated Pivlen pedal instead of the computer's MIDI ports: the same
    application, the same parts and the same timing, with the MIDI link built on in-memory
    ports where the pedal emulator waits in boot mode. Everything else, command line and
    exit code included, is the real updater's.

    It prints what the panel shows (PanelObserver) and, at the end, what the pedal holds and
    how many messages other than probes reached it;
    EmulationSettings tells what can be chosen through the environment.

    Its application name differs from the real updater's, so that the single-instance lock
    does not make a running emulated edition turn the real one away, or the other way round. */
class EmulatedApplication : public Application
{
public:
    EmulatedApplication();
    ~EmulatedApplication() override;

    const juce::String getApplicationName() override;
    void initialise(const juce::String& commandLineParameters) override;
    void shutdown() override;

protected:
    std::unique_ptr<midi::MidiPorts> createMidiPorts() override;
    midi::Timing getTiming() const override;

private:
    static void writeLine(const juce::String& line);
    void reportPedal() const;
    int messagesOtherThanProbes() const;

    const EmulationSettings settings;
    emulator::VirtualMidiPorts ports;
    std::unique_ptr<emulator::PedalEmulator> pedal;
    std::unique_ptr<PanelObserver> observer;
};

} // namespace emulated
