#pragma once

#include "downloader/DownloaderInterface.h"
#include "downloader/PackageQueue.h"
#include "midi/MidiIf.h"
#include "midi/Timing.h"

#include <atomic>

namespace downloader
{

/** The update worker: finds the pedal at start-up, collects the firmware image from the
    model, and on its own thread sends it, waits for the pedal to restart and reads the
    pedal's build number back for the controller to confirm.

    Every call into the MIDI link, from either thread, is made under one lock, so the
    message thread's searches can never use the ports while the worker thread sends or reads
    through them. After the restart the worker asks the message thread for
    one search at a time and waits for its answer, so no search is ever left queued to
    replace the ports once the pedal has been found again. After a failed read of the
    pedal's number it is looked for again before the next read, so every read goes to ports
    that answered a probe since the last failure. After the restart the pedal counts as found
    only where it answers on ports out of boot mode: ports still in boot mode belong to a pedal
    that has not restarted yet, or came back without a whole image, and are never read back.

    Right before the thread that sends the first firmware message starts, the pedal is looked
    for again beside the pair kept open since the start-up search (one probe pause): the
    update starts only when exactly one pedal answers, on the ports shown; otherwise nothing
    is sent and DeviceNotFound is posted, as the start-up search posts it.

    The re-check of a number that differs from the image's runs on the worker thread too, so
    the window goes on painting through its pauses.

    A firmware message (or Finish) the port did not take ends the update at once as failed:
    the pedal is missing part of its image, so nothing more is sent and no restart is waited
    for, and no message is ever sent again to make up for a lost one. The link is closed
    before the failure is reported. */
class Downloader : public DownloaderInterface, public juce::Thread
{
public:
    enum State
    {
        SendStart = 0,
        Erasing = 1,
        SendData = 2,
        Reconnect = 3,
        ReadBack = 4,
        WaitAck = 5,
        SendFinish = 6,
        Idle = 7,
        Recheck = 8
    };

    /** autoUpdate shortens the pause between data messages; waitForAcks waits for the
        pedal's EraseDone and BlockAck instead of fixed times; longForm and numericNumber
        choose the forms of ReadNumber and of its reply. */
    Downloader(controller::ControllerIF* controller, midi::MidiIf* midiLink, bool autoUpdate,
               bool waitForAcks, bool longForm, bool numericNumber, midi::Timing timing = {});

    /** Stops the thread: its pauses end on the stop request, a send or read under way runs
        to its own bound first (ARCHITECTURE.md, "Threads"). */
    ~Downloader() override;

    void onMessage(const message::BaseMessage& message) override;

    State getState() const noexcept { return (State)state.load(); }

private:
    void run() override;
    bool runPass();

    // Message thread
    void startUpdate();
    void collectPackage(int index, int count, const juce::Array<juce::uint8>& data);
    void findDevice(juce::uint16 idToFind);
    void reopenDevice(juce::uint16 idToFind);
    void recheckFirmwareNumber();
    bool foundOutOfBootMode();
    bool onlyThePedalShownAnswers();

    // Worker thread, one pass of a state each; false ends the thread.
    bool sendStartPackage();
    bool erasePass();
    bool timedErasePass();
    bool acknowledgedErasePass();
    bool sendDataPass();
    bool waitAckPass();
    bool reconnectPhase();
    void readBackPhase();
    void recheckPhase();

    bool readFirmwareNumber();
    bool sendFinish();
    bool stepProgress();

    /** False when the port did not take the message; the link is closed then. */
    bool send(const juce::Array<juce::uint8>& package);
    /** Closes the link (under linkLock) and returns false. */
    bool letGoOfLostPort();
    bool waitForBlockAck();
    bool searchOnce();
    bool searchAgain();
    bool waitForSearchAnswer();

    bool pause(int milliseconds);
    bool fail();
    void postStatus(int status);
    void postProgress();

    midi::MidiIf* const midiLink;
    const bool autoUpdate;
    const bool waitForAcks;
    const bool longForm;
    const bool numericNumber;
    const midi::Timing timing;

    PackageQueue packageQueue;
    std::atomic<int> state{Idle};
    juce::uint16 midiId = 0;
    /** The port the start-up search found the pedal on, as shown (message thread). */
    juce::String shownPortName;
    int packageCount = 0;
    int sentCount = 0;
    double progress = 0.0;
    int eraseTicks = 0;
    std::atomic<int> retriesLeft{0};
    std::atomic<bool> reopened{false};

    /** False from the moment the worker thread asks for a search until the message thread
        has made it; true while no search is asked for. */
    std::atomic<bool> searchAnswered{true};

    juce::CriticalSection linkLock;
    bool collecting = false; // message thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Downloader)
};

} // namespace downloader
