#pragma once

#include "app/DesktopSignals.h"
#include "app/PartFactory.h"
#include "app/Parts.h"
#include "controller/Controller.h"
#include "downloader/Downloader.h"
#include "midi/Timing.h"
#include "support/ObservedLink.h"
#include "support/Recorder.h"
#include "tools/emulator/PedalEmulator.h"
#include "tools/emulator/VirtualMidiPorts.h"
#include "view/ViewInterface.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testsupport
{

/** The application's parts, built and wired by the application's own PartFactory, against
    emulated pedals on in-memory ports; a recording view stands in for the window, and the
    controller's quit is recorded instead of quitting. The link is watched (ObservedLink) and
    the window's close can be pressed at a chosen moment (closeAfter). Message thread. */
class UpdateRig
{
public:
    using Bytes = juce::Array<juce::uint8>;

    /** Worker, link and pedal times in the default options, all shrunk by this factor. */
    static constexpr double timeFactor = 0.05;

    struct Options
    {
        /** The mode the application would be started in ("--autoupdate"). */
        bool automatic = false;
        /** The worker waits for the pedal's acknowledgements, a mode the application does
            not use; otherwise the application's wiring holds. */
        bool acknowledged = false;
        /** No pedal is attached when empty. */
        std::optional<emulator::PedalSettings> pedal = healthyPedal();
        midi::Timing timing = fastTiming();
        /** The image the parts send; the embedded one when empty. A small one
            (testsupport::SmallImage) for a fault in the search or the read-back. */
        std::shared_ptr<const FirmwareBaseClass> image;
    };

    /** The documented timing shrunk by timeFactor, except where the pedal's answer has to
        cross threads within a time: the probe's pause, the polls of a request and the wait
        for an acknowledgement stay long enough that a loaded machine does not turn a good
        update into a failed one. */
    static midi::Timing fastTiming();

    /** A pedal in boot mode, for the image's id, that a good update leaves with the image's
        build; its times shrunk by timeFactor. */
    static emulator::PedalSettings healthyPedal();
    /** The id the model reads from the embedded image. */
    static juce::uint16 imageMidiId();

    explicit UpdateRig(Options options);
    /** Deletes whatever deleteParts has not, then the pedals. */
    ~UpdateRig();

    /** The controller's start in the rig's mode: the start-up requests go out and the pedal
        is looked for. */
    void start();
    bool waitForDeviceAnswer();
    /** What the panel posts when its update button is pressed. */
    void pressUpdate();
    /** What the window's close button posts. */
    void close();
    /** Closes the window as soon as the controller has handled the count-th message of this
        type: a moment between two messages of a chain that the message loop would otherwise
        deliver in one go. */
    void closeAfter(int typeId, int count);
    /** Calls action as soon as the controller has handled the count-th message of this type
        (closeAfter with an action of the test's own, such as a press of a real window's
        close button). Replaces the moment closeAfter set. */
    void atMessage(int typeId, int count, std::function<void()> action);
    /** Waits for the success or failure text, the worker's thread to end and, in an
        automatic run, the quit. */
    bool runToVerdict();
    /** Delivers everything posted so far (a marker posted to the view is delivered last). */
    void deliverPending();

    /** Has the controller tell signals of the span in which the pedal is written, as the
        application has it tell its own; deleteParts ends the run for them first, as the
        application's shut-down does. Not owned: it must outlive the rig's parts. */
    void watchWriting(app::DesktopSignals& signals);

    /** Another pedal appears on the ports, as the first would after its restart. */
    void connectPedal(const emulator::PedalSettings& settings);
    /** Deletes the parts in the application's order: worker, link, model, view, firmware,
        controller. Returns how long it took in milliseconds. */
    double deleteParts();

    // What the view was shown; nothing once the parts are deleted.
    /** Every message delivered to the view, in order. */
    juce::ReferenceCountedArray<message::BaseMessage> viewMessages() const;
    juce::StringArray texts() const;
    std::vector<double> progress() const;
    int viewCount(int typeId) const;
    juce::String lastPortName() const;
    bool deviceAnswered() const;
    bool deviceFound() const;
    bool updateEnabled() const;
    /** The update button was last enabled, not disabled. */
    bool updateEnabledNow() const;
    bool succeededShown() const;
    bool failedShown() const;

    /** The controller's exit code; the last one once the parts are deleted. */
    int exitCode() const;
    int quitRequests() const { return quits; }
    bool quitRequested() const { return quits > 0; }

    emulator::PedalEmulator& pedal(size_t index = 0) { return *pedals.at(index); }
    /** ReadNumber requests that reached the first pedal. */
    int readsReceived() const;
    ObservedLink& observedLink() { return *parts->link; }
    controller::Controller& controller();
    downloader::Downloader& worker() { return *parts->worker; }
    /** The worker's thread is running, in this state. */
    bool threadIn(downloader::Downloader::State state) const;
    const Options& getOptions() const { return options; }
    /** The messages of the image the parts send, as the model hands them out. */
    std::vector<Bytes> imageMessages() const;

private:
    class ObservedController;
    using RecordingView = Recorder<view::ViewInterface>;
    using RigParts = app::Parts<ObservedController, RecordingView, ObservedLink>;

    static Options withImage(Options options);
    static app::PartFactory factoryFor(const Options& options);
    /** The view while the parts exist. */
    const RecordingView* recordingView() const;

    const Options options;
    const app::PartFactory factory;
    std::atomic<int> quits{0};
    int lastExitCode = 0;
    emulator::VirtualMidiPorts ports;
    std::vector<std::unique_ptr<emulator::PedalEmulator>> pedals;

    std::unique_ptr<RigParts> parts;
    app::DesktopSignals* desktopSignals = nullptr;
};

} // namespace testsupport
