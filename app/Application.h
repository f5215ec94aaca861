#pragma once

#include "app/PartFactory.h"
#include "controller/Controller.h"
#include "downloader/Downloader.h"
#include "midi/MidiIf.h"
#include "midi/MidiPorts.h"
#include "midi/Timing.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"
#include "view/MainUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The application object: reads the command line, builds and wires every part, starts the
    controller and runs the message loop itself until a quit is requested; on the way out it
    pauses briefly and hands the controller's exit code to the framework. Single instance. */
class Application : public juce::JUCEApplication
{
public:
    Application();
    ~Application() override;

    /** Automatic (unattended) mode: the whole parameter string is "--autoupdate", ignoring case.
        Anything else, trailing blanks and further arguments included, is interactive. */
    static bool isAutomaticMode(const juce::String& commandLineParameters);

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLineParameters) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void unhandledException(const std::exception* exception, const juce::String& sourceFile,
                            int lineNumber) override;

protected:
    // Test seam: the emulated edition (tools/emulated-updater) overrides these two to run the
    // same parts, wired the same way, against an emulated pedal.

    /** The ports the link looks for the pedal on: the computer's MIDI ports. */
    virtual std::unique_ptr<midi::MidiPorts> createMidiPorts();

    /** The timing of the link, the worker and the shut-down: the pedal's documented values. */
    virtual midi::Timing getTiming() const;

    /** Deletes the parts in the reverse of their declaration order (the worker first, its
        thread stopped, the controller last). The destructor calls it; an edition that owns
        something the parts use calls it before that goes. */
    void deleteParts();

private:
    void createParts(const app::PartFactory& factory);

    // The parts, declared in this order so that they are deleted in reverse: whatever holds
    // a pointer to a part is deleted before it.
    std::unique_ptr<controller::Controller> controller;
    std::unique_ptr<FirmwareClass> firmware;
    std::unique_ptr<view::MainUI> mainUI;
    std::unique_ptr<model::Model> model;
    std::unique_ptr<midi::MidiIf> midi;
    std::unique_ptr<downloader::Downloader> downloader;
};
