#pragma once

#include "app/PartFactory.h"
#include "app/Parts.h"
#include "midi/Midi.h"
#include "midi/Timing.h"
#include "support/Recorder.h"
#include "view/ViewInterface.h"
#include "winmm/StandInDriver.h"

#include <memory>
#include <optional>

namespace winmmtest
{

/** The application's parts in an unattended run, on the real Windows MIDI path
    (midi::JuceMidiPorts) over the stand-in driver of this process, with every time of the
    worker, the link and the pedals shrunk by timeFactor. The controller's quit is counted
    instead of quitting. The driver is configured before the parts are built and emptied
    after they are gone. The parts send the embedded image unless given another. */
class DriverRig
{
public:
    static constexpr double timeFactor = 0.1;

    /** A pedal's JSON settings at the shrunk times, with more keys (JSON members) added. */
    static juce::String pedal(const juce::String& moreKeys = {});
    /** The documented timing shrunk by timeFactor, but for the wait for the driver to finish
        a message. */
    static midi::Timing timing();

    DriverRig(const juce::String& driverSettingsJson, midi::Timing timing = DriverRig::timing());
    /** The parts send this image in place of the embedded one: a small one
        (testsupport::SmallImage) where the search or the read-back is the point. */
    DriverRig(const juce::String& driverSettingsJson,
              std::shared_ptr<const FirmwareBaseClass> image,
              midi::Timing timing = DriverRig::timing());
    ~DriverRig();

    /** The image the parts send. */
    const FirmwareBaseClass& image() const { return *sentImage; }

    /** Starts the unattended run: the pedal is looked for and, when found, updated. */
    void start();
    /** Starts the run and waits for its verdict: the quit, with the worker's thread ended.
        False when none came. */
    bool runToVerdict();
    /** Waits for the verdict of a run already started. */
    bool waitForVerdict();
    int exitCode() const { return parts->controller->getExitCode(); }
    juce::StringArray texts() const;
    struct Closing
    {
        /** The worker's thread ended by itself, not by force at the end of the time-out. */
        bool endedByItself = false;
        double milliseconds = 0.0;
    };
    /** Stops and deletes the worker as the application does first when it closes. */
    Closing deleteWorker();

private:
    using RecordingView = testsupport::Recorder<view::ViewInterface>;
    using RigParts = app::Parts<controller::Controller, RecordingView>;

    const std::shared_ptr<const FirmwareBaseClass> sentImage;
    const app::PartFactory factory;
    int quits = 0;
    std::unique_ptr<RigParts> parts;
};

/** The number the pedal reports through the link, waited for polls times the link's poll;
    nothing when no number came. */
std::optional<juce::String> readNumber(midi::Midi& link,
                                       int polls = DriverRig::timing().requestPolls);

/** Asks the pedal for its number through the link and, in place of the pedal's own answer,
    has the pedal's device send these bytes as they came on the wire; the pedal must leave its
    reads unanswered. The reply the link took, or nothing when it took none. */
std::optional<juce::Array<juce::uint8>>
replyFromThePedalsDevice(midi::Midi& link, const juce::Array<juce::uint8>& wire);

/** Empties the driver. A handle the driver never let go of (a close that stays busy, a call
    that never returned) stays open in it for the rest of the process. */
void emptyDriver();

} // namespace winmmtest
