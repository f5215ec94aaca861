#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS

#include "midi/DriverCallThread.h"
#include "midi/MidiInputPort.h"
#include "midi/Timing.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace midi
{

/** A MIDI input opened through WinMM directly, in place of the framework's on Windows: the
    framework makes the driver's calls on the caller's thread without a bound, and when a close
    keeps failing (as it does for good once a device is removed under Windows' newer MIDI
    service) it frees buffers the driver still holds.

    Every call into the driver goes through a thread of the port's own, each waited for at most
    Timing::driverCallTimeoutMs; a call that misses it leaves the port stuck: it is never called
    again, nor opened again while the call has not returned. Once it returns, the port's own
    thread takes back the buffers and closes the handle, and a later search may try the port
    again. What the driver may still write to or call back into
    (the buffers, the callback's state) is freed only once the driver has let go of the port;
    otherwise it is kept for the life of the process. SysEx is handed on whole, from its 0xF0 to
    its 0xF7, however the driver splits it over buffers; one the driver reports damaged is
    dropped. Messages reach the callback on the driver's thread, between start() and stop(). */
class WinMmInputPort final : public MidiInputPort
{
public:
    /** nullptr when no listed input has this identifier, it cannot be opened, or its driver
        has not returned yet from a call on it that missed its bound. */
    static std::unique_ptr<WinMmInputPort>
    open(const juce::String& identifier, juce::MidiInputCallback* callback, const Timing& timing);
    ~WinMmInputPort() override;

    void start() override;
    void stop() override;
    juce::String getName() const override { return name; }

    /** Whether the driver has not returned yet from a call on the input with this identifier
        that missed its bound. */
    static bool isStuck(const juce::String& identifier);

private:
    struct Receiver;

    WinMmInputPort(const juce::MidiDeviceInfo& port, void* handle,
                   std::unique_ptr<Receiver> receiver, std::unique_ptr<DriverCallThread> calls,
                   const Timing& timing);
    unsigned int callDriver(DriverCallThread::Call call);
    /** Takes the buffers back from the driver; false when it keeps one. */
    bool giveBackBuffers();
    bool closeHandle();

    const juce::String name, identifier;
    void* const handle;
    std::unique_ptr<Receiver> receiver;
    const std::unique_ptr<DriverCallThread> calls;
    const int closeAttempts;
    const int closeRetryPauseMs;
    bool buffersAdded = false;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WinMmInputPort)
};

} // namespace midi

#endif
