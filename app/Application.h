#pragma once

#include "app/DesktopSignals.h"
#include "app/Parts.h"
#include "midi/MidiPorts.h"
#include "midi/Timing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The application object: reads the command line, builds and wires every part and starts
    the controller; the framework then runs the message loop until a quit is requested. On the
    way out it pauses briefly and hands the controller's exit code to the framework. Single
    instance.

    initialise returns as soon as the parts run: the framework counts the program as starting
    up until it does, and on Windows its accessibility code answers no screen reader while it
    does, so a loop run inside initialise would leave the window mute for the whole run.

    A quit the system asks for (Windows ending the session, a WM_QUIT) is held off while the
    pedal's flash may be half-written: see systemRequestedQuit. For that span the system is
    also told why, kept awake and shown the update on the taskbar (app::DesktopSignals). */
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
    /** Ends the run and quits, unless the pedal is being written (from the first firmware
        message to the verdict): then nothing happens, and the framework answers Windows'
        end-session query no, since no quit followed. A quit agreed to is followed by no
        firmware message. The controller's own end of the run (a close, the end of
        an automatic run) does not pass through here. */
    void systemRequestedQuit() override;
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

    /** Deletes the parts in their order (app::Parts). The destructor calls it; an edition
        that owns something the parts use calls it before that goes. */
    void deleteParts();

private:
    std::unique_ptr<app::Parts<>> parts;
    /** On the main window, made after the parts and ended before them. */
    std::unique_ptr<app::DesktopSignals> desktopSignals;
};
