#include "tools/emulated-updater/EmulatedApplication.h"

#include "midi/SysExProtocol.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"

#include <iostream>

namespace emulated
{

EmulatedApplication::EmulatedApplication()
    : settings(EmulationSettings::fromEnvironment())
{
}

// The parts go first: the worker's thread and the link use the ports the pedal is on.
EmulatedApplication::~EmulatedApplication()
{
    observer.reset();
    // Must happen here: the ports member is already destroyed when the base destructor runs.
    deleteParts();
    pedal.reset();
}

const juce::String EmulatedApplication::getApplicationName()
{
    return Application::getApplicationName() + " (emulated pedal)";
}

void EmulatedApplication::initialise(const juce::String& commandLineParameters)
{
    for (const auto& problem : settings.problems)
        std::cerr << "Ignored: " << problem << std::endl;

    observer = std::make_unique<PanelObserver>(writeLine);
    observer->startWatching();
    Application::initialise(commandLineParameters);
}

void EmulatedApplication::shutdown()
{
    // Called without initialise when another instance runs: there is nothing to report then.
    if (observer != nullptr)
    {
        observer->check();
        reportPedal();
        // A default File means no snapshot was asked for; a failed save is only reported and
        // shutdown goes on.
        if (settings.snapshotFile != juce::File() && !observer->saveSnapshot(settings.snapshotFile))
            std::cerr << "Could not save " << settings.snapshotFile.getFullPathName() << std::endl;
    }
    Application::shutdown();
}

std::unique_ptr<midi::MidiPorts> EmulatedApplication::createMidiPorts()
{
    if (settings.hasPedal())
    {
        const FirmwareClass image;
        pedal = std::make_unique<emulator::PedalEmulator>(
            ports, settings.pedalSettings(model::Model::readMidiId(image), image.getSvnNumber()));
    }
    // The caller owns this copy, while the member stays here for the pedal.
    return std::make_unique<emulator::VirtualMidiPorts>(ports);
}

midi::Timing EmulatedApplication::getTiming() const
{
    return settings.timing();
}

void EmulatedApplication::writeLine(const juce::String& line)
{
    std::cout << line << std::endl;
}

void EmulatedApplication::reportPedal() const
{
    if (pedal == nullptr)
        return;
    writeLine("Emulated pedal: build " + juce::String(pedal->getInstalledNumber()) +
              (pedal->isBootMode() ? ", boot mode" : ", normal mode") + ", " +
              juce::String(pedal->getRestartCount()) + " restart(s)");
    // A pedal outside boot mode ignores firmware, so its build alone cannot tell whether any
    // was sent to it.
    writeLine("Emulated pedal: " + juce::String(messagesOtherThanProbes()) +
              " message(s) received besides probes");
}

int EmulatedApplication::messagesOtherThanProbes() const
{
    int count = 0;
    for (const auto& message : pedal->getReceived())
        if (message.bytes.size() <= 1 + midi::sysex::commandOffset ||
            message.bytes[1 + midi::sysex::commandOffset] != midi::sysex::probe)
            ++count;
    return count;
}

} // namespace emulated
