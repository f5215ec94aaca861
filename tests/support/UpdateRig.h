#pragma once

#include "ObservedLink.h"
#include "controller/Controller.h"
#include "downloader/Downloader.h"
#include "midi/Timing.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"
#include "support/Recorder.h"
#include "tools/emulator/PedalEmulator.h"
#include "tools/emulator/VirtualMidiPorts.h"
#include "view/ViewInterface.h"

#include <memory>
#include <optional>
#include <vector>

namespace endtoend
{

using Bytes = juce::Array<juce::uint8>;

/** The application's parts against an emulated pedal on in-memory ports: firmware,
    controller, a recording view, model, link and worker, built, attached and started in
    the application's order. The controller's quit is recorded instead of quitting. */
class UpdateRig
{
public:
    /** Worker, link and pedal times all shrunk by this factor. */
    static constexpr double timeFactor = 0.05;

    struct Options
    {
        bool automatic = false;
        bool waitForAcks = false;
        /** No pedal is attached when empty. */
        std::optional<emulator::PedalSettings> pedal = healthyPedal();
        midi::Timing timing = midi::Timing().scaled(timeFactor);
    };

    static emulator::PedalSettings healthyPedal();
    static juce::uint16 imageMidiId();
    static const juce::String successText;
    static const juce::String failureText;

    explicit UpdateRig(Options options);
    ~UpdateRig();

    /** The controller's start: the start-up requests go out and the pedal is looked for. */
    void start();
    bool waitForDeviceAnswer();
    /** What the panel posts when its update button is pressed. */
    void pressUpdate();
    /** Waits for the success or failure text, the worker's thread to end and, in an
        automatic run, the quit. */
    bool runToVerdict();
    /** Delivers everything posted so far (a marker posted to the view is delivered last). */
    void deliverPending();

    /** A second pedal appears on the ports, as the first would after its restart. */
    void connectPedal(const emulator::PedalSettings& settings);
    /** Deletes the worker as the application does first at shut-down; returns how long it
        took in milliseconds. */
    double deleteWorker();

    // What the view was shown.
    juce::StringArray texts() const;
    std::vector<double> progress() const;
    int viewCount(int typeId) const;
    juce::String lastPortName() const;

    int exitCode() const { return controller->getExitCode(); }
    int quitRequests() const { return quits; }

    emulator::PedalEmulator& pedal(size_t index = 0) { return *pedals.at(index); }
    ObservedLink& observedLink() { return *link; }
    downloader::Downloader* worker() { return downloader.get(); }
    const Options& getOptions() const { return options; }
    /** The image's messages, as the model hands them out. */
    std::vector<Bytes> imageMessages() const;

private:
    using RecordingView = testsupport::Recorder<view::ViewInterface>;

    const Options options;
    int quits = 0;
    emulator::VirtualMidiPorts ports;
    std::vector<std::unique_ptr<emulator::PedalEmulator>> pedals;

    // The application's parts, in its order of declaration.
    std::unique_ptr<controller::Controller> controller;
    std::unique_ptr<FirmwareClass> firmware;
    std::unique_ptr<RecordingView> view;
    std::unique_ptr<model::Model> model;
    std::unique_ptr<ObservedLink> link;
    std::unique_ptr<downloader::Downloader> downloader;
};

} // namespace endtoend
