#pragma once

#include "controller/Controller.h"
#include "downloader/Downloader.h"
#include "midi/Timing.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"
#include "support/Recorder.h"
#include "tools/emulator/PedalEmulator.h"
#include "tools/emulator/VirtualMidiPorts.h"
#include "view/ViewInterface.h"

#include <atomic>
#include <memory>

namespace soak
{

/** The application's parts, built, wired and started in the application's order, on
    in-memory ports with an emulated pedal; a recording view stands in for the window. */
class UpdateRig
{
public:
    struct Options
    {
        midi::Timing timing;
        emulator::PedalSettings pedal;
        bool autoUpdate = true;
        bool waitForAcks = false;
    };

    /** The id the model reads from the embedded image: the pedal's, unless a test wants
        another model. */
    static juce::uint16 imageMidiId();

    explicit UpdateRig(const Options& options);
    /** Deletes whatever deleteParts has not, then the pedal. */
    ~UpdateRig();

    /** The controller's start: the start-up requests go out, the pedal is looked for. */
    void start();

    /** Deletes the parts in the application's order: worker, link, model, view, firmware,
        controller. Returns how long it took in milliseconds. */
    double deleteParts();

    // The view's side of the run.
    int viewCount(int typeId) const;
    bool deviceAnswered() const;
    bool deviceFound() const;
    bool updateEnabled() const;
    bool succeededShown() const;
    bool failedShown() const;
    bool quitRequested() const { return quit; }
    int exitCode() const;

    /** What the panel does when its button is pressed, and what the window's close does. */
    void pressUpdate();
    void close();

    /** Closes the window as soon as the controller has handled the count-th message of this
        type: a moment between two messages of a chain that the message loop would otherwise
        deliver in one go. */
    void closeAfter(int typeId, int count);

    downloader::Downloader& worker() { return *downloader; }
    emulator::PedalEmulator& pedal() { return *emulatedPedal; }
    /** ReadNumber requests that reached the pedal. */
    int readsReceived() const;
    const Options& getOptions() const { return options; }

private:
    class ObservedController;

    bool textShown(const juce::String& text) const;

    using RecordingView = testsupport::Recorder<view::ViewInterface>;

    const Options options;
    emulator::VirtualMidiPorts ports;
    std::unique_ptr<emulator::PedalEmulator> emulatedPedal;
    std::atomic<bool> quit{false};
    int lastExitCode = 0;

    // The application's parts, in its order of declaration.
    std::unique_ptr<ObservedController> controller;
    std::unique_ptr<FirmwareClass> firmware;
    std::unique_ptr<RecordingView> view;
    std::unique_ptr<model::Model> model;
    std::unique_ptr<midi::MidiIf> link;
    std::unique_ptr<downloader::Downloader> downloader;
};

} // namespace soak
