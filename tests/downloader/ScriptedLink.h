#pragma once

#include "EventLog.h"
#include "midi/MidiIf.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace downloadertest
{

using Bytes = juce::Array<juce::uint8>;

/** A MIDI link that plays a pedal from a script and records every call into the log:
    "open", "close", "send", "request 3" (ReadNumber), "request 85" (Finish), "silent" (a
    request left unanswered), "lost" (a message the port did not take), ...
    It also notices when two threads are inside it at the same time. */
class ScriptedLink : public midi::MidiIf
{
public:
    explicit ScriptedLink(EventLog& log);

    // The script; set before the worker runs.
    /** Whether the n-th search (1-based: opens and checks beside the open pair alike) finds
        exactly one pedal. */
    std::function<bool(int attempt)> openAnswers = [](int) { return true; };
    int openDurationMs = 0;
    juce::String portName = "Pivlen boot";
    /** The name of the ports found by the n-th search (1-based) once the pedal took the
        image's last message (EndOfData) and restarted, as a pedal back from its restart names
        them; before that, and again from a StartUpdate on, the ports are named portName. */
    std::function<juce::String(int search)> restartedPortNameOnSearch = [](int)
    { return juce::String("Pivlen"); };
    /** Replies to the ReadNumber requests in order; nullopt is a request left unanswered. */
    std::vector<std::optional<Bytes>> numberReplies;
    /** Reply to every ReadNumber beyond the list. */
    std::optional<Bytes> laterNumberReply;
    /** The n-th pollEraseDone after a StartUpdate reports the erase done; 0 never. */
    int eraseDoneOnPoll = 0;
    /** The k-th message after a StartUpdate is never acknowledged; 0 all are. */
    int missingAck = 0;
    /** How long after its message an acknowledgement arrives, as a block being written. */
    int ackDelayMs = 0;

    /** The port takes no message from the n-th one sent on (1-based, SysEx messages and
        requests alike), as when the device vanished; 0: it takes them all. */
    int lostFromSend = 0;

    /** The pedal is put in boot mode again, as for a retry: its ports are named portName
        until it restarts after another whole image. */
    void putInBootModeAgain();

    bool open(juce::uint16 midiId) override;
    void close() override;
    /** Written to the log as "alone check"; false at once when nothing is open, which it
        leaves open either way. */
    bool answersAloneOnOpenPair() override;
    /** Written to the log as "remember others". */
    void rememberOtherDevicesPorts() override;
    void getDeviceName(juce::String& name) override;
    /** A scripted reply that wanted passes over is a request left unanswered. */
    bool sendRequest(const Bytes& request, Bytes& reply, int polls,
                     const ReplyTest& wanted = {}) override;
    bool sendSysEx(const Bytes& bytes) override;
    bool lastSendTaken() override;
    bool pollEraseDone() override;
    bool waitBlockAck(int milliseconds) override;
    juce::uint8 getMidiIdHigh() override;
    juce::uint8 getMidiIdLow() override;

    std::vector<Bytes> sent() const;
    std::vector<double> sendTimesMs() const;
    std::vector<Bytes> requests() const;
    int opens() const;
    int erasePolls() const;
    bool usedByTwoThreadsAtOnce() const { return overlapped; }

private:
    class Entry;
    std::optional<Bytes> nextNumberReply();
    bool takesNextSend();

    EventLog& log;
    mutable std::mutex mutex;
    bool isOpen = false;
    bool restarted = false;
    int searchesSinceRestart = 0;
    juce::uint16 openedId = 0;
    int openCount = 0;
    int readCount = 0;
    int pollCount = 0;
    int pollsSinceStart = 0;
    int messagesSinceStart = 0;
    int acksAvailable = 0;
    double lastSendMs = 0.0;
    int sendCount = 0;
    bool lastTaken = false;
    std::vector<Bytes> sentMessages;
    std::vector<double> sendTimes;
    std::vector<Bytes> sentRequests;
    std::atomic<int> callsInside{0};
    std::atomic<bool> overlapped{false};
};

} // namespace downloadertest
