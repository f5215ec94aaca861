#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS

#include "midi/DriverCallThread.h"
#include "midi/MidiOutputPort.h"
#include "midi/Timing.h"

#include <memory>
#include <vector>

namespace midi
{

/** A MIDI output opened through WinMM directly, in place of the framework's on Windows:
    the framework there waits without end for the driver to finish a SysEx message, ignores
    every error, and opens the software synth when the port asked for has gone.

    This one opens exactly the port it is asked for (the identifier as the framework lists
    it, checked again once the port is open) or nothing; waits at most sendDoneTimeoutMs for
    the driver to finish each message; and once a call fails or a message is not finished in
    time, takes it that the device is gone and sends nothing more. A message not finished in
    time is reset (midiOutReset), and since that cuts its SysEx short on the wire, a lone
    end-of-exclusive byte follows it when the driver still takes calls.

    It never frees a header the driver has not let go of: one not given back, or whose
    midiOutUnprepareHeader failed, keeps its memory for the life of the process, since the
    driver may still write to it. Closing resets the port only when a message is still
    outstanding (a reset makes many drivers send note-offs on every channel, to the pedal and
    to every device probed); a close answered MIDIERR_STILLPLAYING is tried again
    (Timing::closeAttempts, closeRetryPauseMs), and when it never succeeds the handle stays
    open and the port stays held by this process until its device is unplugged:
    wasLeftHeld() says so, unless the port is no longer listed (its device vanished, and a
    replug would not be what frees it). Once the calling thread is asked to stop, the retries
    and grace waits end at once. Used from one thread at a time. */
class WinMmOutputPort final : public MidiOutputPort
{
public:
    /** nullptr when no listed output has this identifier, or it cannot be opened (another
        program holds it: tried a few times), or the list changed under the opening. */
    static std::unique_ptr<WinMmOutputPort> open(const juce::String& identifier,
                                                 const Timing& timing);
    ~WinMmOutputPort() override;

    /** Whether this process could not close the port with this identifier: the driver
        answered every close "still playing" while the port stayed listed, and every later
        open of it fails until its device is plugged in again. Also logged. */
    static bool wasLeftHeld(const juce::String& identifier);

    /** Whether the driver has not returned yet from a call on the port with this identifier
        that missed Timing::driverCallTimeoutMs: until it does, the port is never opened or
        called again. Once it returns, the port's own thread closes the handle and a later
        search may try the port again. */
    static bool isStuck(const juce::String& identifier);

    /** False when the driver did not take this message, or an earlier one already failed.
        A message the driver finished counts as taken even when its header cannot be released
        afterwards (the device may have gone right after it); the port then takes no more.
        A driver that answers "not ready" is asked again for a moment. */
    bool sendMessageNow(const juce::MidiMessage& message) override;

    /** Whether a call on the device failed: nothing is sent after that. */
    bool hasFailed() const { return failed; }

private:
    struct Pending;
    enum class Close
    {
        closed,
        /** Answered "still playing" on every try. */
        busy,
        /** Tried fewer times: the thread was asked to stop. */
        cutShort,
        failed
    };

    WinMmOutputPort(void* handle, const juce::String& identifier,
                    std::unique_ptr<DriverCallThread> calls, const Timing& timing);
    /** A call into the driver on the port's thread; MMSYSERR_ERROR when it did not return in
        time, or the driver is stuck since an earlier one. */
    unsigned int callDriver(DriverCallThread::Call call);
    unsigned int longMessageResult(Pending& pending);
    bool sendLong(const juce::MidiMessage& message);
    bool sendShort(const juce::MidiMessage& message);
    void endCutSysEx();
    /** Prepares and sends the header; false (the header given back or kept) on failure. */
    bool handOver(std::unique_ptr<Pending>& pending);
    /** Unprepares the header: true and freed, or false and kept in abandoned. */
    bool giveBack(std::unique_ptr<Pending> pending);
    bool waitUntilDone(const Pending& pending, int timeoutMs) const;
    bool unprepare(Pending& pending);
    /** A header handed to the driver and not yet given back. */
    bool hasOutstanding() const;
    Close closeHandle();
    bool isStillListed() const;

    void* const handle;
    const juce::String identifier;
    const std::unique_ptr<DriverCallThread> calls;
    const int doneTimeoutMs;
    const int closeAttempts;
    const int closeRetryPauseMs;
    bool failed = false;
    std::vector<std::unique_ptr<Pending>> abandoned;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WinMmOutputPort)
};

} // namespace midi

#endif
