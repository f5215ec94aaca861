#pragma once

#include "controller/ControllerIF.h"
#include "controller/RunMode.h"
#include "controller/WritingWatchInterface.h"

#include <functional>
#include <mutex>

namespace model
{
class ModelInterface;
}
namespace view
{
class ViewInterface;
}
namespace downloader
{
class DownloaderInterface;
}

namespace controller
{

/** The hub: every message of the model, the view and the worker comes here and is passed on
    or answered. Decides readiness (a port named "boot"), whether an automatic run starts its
    update or ends at once, whether the pedal's build number confirms the update, the status
    texts (statusText), the exit code and the end of the run. Runs on the message thread only; owns
   none of the parts it points to. */
class Controller : public ControllerIF
{
public:
    using QuitRequest = std::function<void()>;
    /** Whether a MIDI port of this process could not be closed: the driver holds it until
        the pedal is plugged in again, so a new start alone cannot reach the pedal. */
    using HeldPortCheck = std::function<bool()>;

    /** requestQuit is called when the run ends; by default it has the JUCE application quit
        (directly: a quit asked of the application by the system may be held off). */
    explicit Controller(QuitRequest requestQuit = askApplicationToQuit);
    ~Controller() override;

    void setModel(model::ModelInterface* modelToUse);
    void setView(view::ViewInterface* viewToUse);
    void setDownloader(downloader::DownloaderInterface* downloaderToUse);
    /** Without one, no port is ever taken to be held. When one is, the failure text and a
        missing pedal come with statusText::replugAdvice. */
    void setHeldPortCheck(HeldPortCheck check);
    /** Not owned; it must outlive the controller's messages, or be set to null first. */
    void setWritingWatch(WritingWatchInterface* watch);

    /** Fixes the mode and posts the start-up requests; nothing is delivered before the
        message loop runs. */
    void start(RunMode mode);

    void onMessage(const message::BaseMessage& message) override;

    /** Lets the worker begin writing the pedal until the run ends (a close, or the exit code
        read at shut-down); from then on it refuses. Safe from any thread. */
    bool admitFlashing() override;

    /** 0 until an automatic run finds no pedal, or one not in boot mode, or an update fails
        (-1); 0 again after a confirmed update. -1 whenever the pedal's flash may have been written
       and its new build number was not confirmed, however the run ended. Reading it ends the run:
       no write of the pedal may begin afterwards, so none can start behind the code read. */
    virtual int getExitCode() const;

    /** From the worker's admission of its first firmware message until the verdict (success
        or failure), in either mode: ending the run now may leave the pedal half-written,
        and it will not work until it is updated again. Safe from any thread. */
    bool isPedalBeingWritten() const;

    /** Ends the run unless the pedal is being written (isPedalBeingWritten), in the same lock
        as admitFlashing: true when it ended it, and then no firmware message can follow. For
        a quit the system asks for. Safe from any thread. */
    bool endRunUnlessPedalBeingWritten();

    /** Asks while the pedal is being written in an interactive run; an unattended run is
        never asked about, and its close ends it at once. */
    Closing decideClose() override;

private:
    static void askApplicationToQuit();

    void deliver(message::Listener* target, message::BaseMessage* message);
    void passOn(message::Listener* target, const message::BaseMessage& message);

    void onUpdateRequest();
    void onNextPackageResponse(const message::BaseMessage& response);
    void onDeviceNotFound(const message::BaseMessage& notFound);
    void onDeviceFound(const juce::String& portName);
    /** An automatic run's decision on the first pedal found. */
    void startOrEndAutomaticRun(const juce::String& portName);
    void onUpdateStatus(int status);
    void onFirmwareNumber(int source, const juce::String& number);
    void endAutomaticRun();
    void close();
    void endRun();
    bool isAPortHeld() const;
    void watchWriting();
    void endWriting(bool confirmed);
    void onProgress(const message::BaseMessage& progress);

    view::ViewInterface* view = nullptr;
    model::ModelInterface* model = nullptr;
    downloader::DownloaderInterface* downloader = nullptr;

    // Whether a number has arrived is kept apart from its text, so that a pedal reporting -1
    // is compared like any other number instead of looking as if it never answered.
    juce::String deviceSvn{"-1"};
    juce::String imageSvn{"-1"};
    bool deviceSvnReceived = false;
    bool imageSvnReceived = false;

    bool interactive = true;
    int exitCode = 0;
    bool deviceSeen = false;
    /** The pedal's number has matched the image's. */
    bool updateConfirmed = false;

    // Shared with the worker's thread. A run that has ended admits no write of the pedal;
    // flashTouched records that one was admitted, before its first message was sent.
    mutable std::mutex flashLock;
    mutable bool runEnded = false;
    bool flashTouched = false;
    bool verdictGiven = false;

    /** What the writing watch was last told. */
    bool watchedWriting = false;
    WritingWatchInterface* writingWatch = nullptr;

    const QuitRequest requestQuit;
    HeldPortCheck heldPortCheck;
};

} // namespace controller
