#include "midi/WinMmOutputPort.h"

#if JUCE_WINDOWS

#include "midi/PortSet.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>

namespace midi
{

namespace
{

// As the framework does: another program may let go of the port a moment later.
constexpr int openAttempts = 4;
constexpr int allocatedRetryMs = 100;
// How long a driver may take to give back a header after midiOutReset, and to let go of
// a finished one.
constexpr int resetGraceMs = 100;
constexpr int unprepareAttempts = 50;
constexpr int shortMessageAttempts = 50;
constexpr juce::uint8 endOfExclusive = 0xF7;

// The outputs this process could not close, for the rest of the run, and those whose driver
// has not returned from a call yet. Never destroyed: a call may return while the process ends.
PortSet& heldPorts()
{
    static auto* const ports = new PortSet;
    return *ports;
}

PortSet& stuckPorts()
{
    static auto* const ports = new PortSet;
    return *ports;
}

// What a call that did not return in time, or was not made on a stuck port, counts as.
constexpr MMRESULT notReturned = MMSYSERR_ERROR;

HMIDIOUT asHandle(void* handle)
{
    return static_cast<HMIDIOUT>(handle);
}

int indexOf(const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (int i = 0; i < devices.size(); ++i)
        if (devices.getReference(i).identifier == identifier)
            return i;
    return -1;
}

/** The worker is being stopped: the port's retries and grace waits end at once, so that they
    never hold the thread past the stop wait. A port that then stays busy is left to the
    driver, as one that never lets go is. */
bool stopRequested()
{
    return juce::Thread::currentThreadShouldExit();
}

/** A handle written by the port's thread; shared with the call, which may return after the
    opening gave up on it. */
using HandleSlot = std::shared_ptr<HMIDIOUT>;

MMRESULT openByIndex(DriverCallThread& calls, int index, const HandleSlot& handle)
{
    MMRESULT result = MMSYSERR_ERROR;
    for (int attempt = 0; attempt < openAttempts; ++attempt)
    {
        result =
            calls.runOr(notReturned, [index, handle]
                        { return midiOutOpen(handle.get(), (UINT)index, 0, 0, CALLBACK_NULL); });
        if (result != MMSYSERR_ALLOCATED)
            break;
        Sleep(allocatedRetryMs);
    }
    return result;
}

// The framework lists a port by its position; the port opened must still be the one listed
// under this identifier, or the list changed between listing and opening.
bool isStillListedAs(DriverCallThread& calls, HMIDIOUT handle, const juce::String& identifier)
{
    auto position = std::make_shared<UINT>(0);
    if (calls.runOr(notReturned, [handle, position]
                    { return midiOutGetID(handle, position.get()); }) != MMSYSERR_NOERROR)
        return false;
    const auto devices = juce::MidiOutput::getAvailableDevices();
    return indexOf(devices, identifier) == (int)*position;
}

/** On the port's own thread, once the call that missed its bound has returned: closes the
    handle the port may still hold (an open that gave up may have opened it after all), so that
    a later search can try the port again. */
void closeOnceReturned(HMIDIOUT handle, bool reset, const juce::String& identifier,
                       int closeAttempts, int closeRetryPauseMs)
{
    if (handle != nullptr)
    {
        if (reset)
            midiOutReset(handle);
        auto result = midiOutClose(handle);
        for (int attempt = 1; result == MIDIERR_STILLPLAYING && attempt < closeAttempts; ++attempt)
        {
            Sleep((DWORD)closeRetryPauseMs);
            result = midiOutClose(handle);
        }
        if (result == MIDIERR_STILLPLAYING)
            heldPorts().add(identifier);
    }
    stuckPorts().remove(identifier);
}

/** The port is left out of every search until its driver returns from the call it is stuck
    in; then it is closed on its own thread. */
void setAsideUntilReturned(DriverCallThread& calls, std::shared_ptr<HMIDIOUT> handle, bool reset,
                           const juce::String& identifier, int closeAttempts, int closeRetryPauseMs)
{
    stuckPorts().add(identifier);
    juce::Logger::writeToLog("The MIDI driver did not return from a call on the output port " +
                             identifier + " in time; it is left alone until the call returns.");
    calls.cleanUpWhenFree(
        [handle, reset, identifier, closeAttempts, closeRetryPauseMs]
        { closeOnceReturned(*handle, reset, identifier, closeAttempts, closeRetryPauseMs); });
}

} // namespace

struct WinMmOutputPort::Pending
{
    Pending(const void* data, size_t size)
        : bytes(data, size)
    {
        header.lpData = reinterpret_cast<LPSTR>(bytes.getData());
        header.dwBufferLength = header.dwBytesRecorded = (DWORD)bytes.getSize();
    }

    juce::MemoryBlock bytes;
    MIDIHDR header{};
};

std::unique_ptr<WinMmOutputPort> WinMmOutputPort::open(const juce::String& identifier,
                                                       const Timing& timing)
{
    // A port whose driver did not return from a call is never called again in this run.
    if (identifier.isEmpty() || stuckPorts().contains(identifier))
        return nullptr;
    const int index = indexOf(juce::MidiOutput::getAvailableDevices(), identifier);
    if (index < 0)
        return nullptr;

    auto calls = std::make_unique<DriverCallThread>(timing.driverCallTimeoutMs);
    const auto handle = std::make_shared<HMIDIOUT>(nullptr);
    const auto opened = openByIndex(*calls, index, handle);
    if (calls->isStuck())
    {
        setAsideUntilReturned(*calls, handle, false, identifier, std::max(1, timing.closeAttempts),
                              timing.closeRetryPauseMs);
        return nullptr;
    }
    if (opened != MMSYSERR_NOERROR)
        return nullptr;
    std::unique_ptr<WinMmOutputPort> port(
        new WinMmOutputPort(*handle, identifier, std::move(calls), timing));
    // Closed again by the port, unless the driver stopped returning.
    if (!isStillListedAs(*port->calls, *handle, identifier))
        return nullptr;
    return port;
}

WinMmOutputPort::WinMmOutputPort(void* handleToUse, const juce::String& identifierToUse,
                                 std::unique_ptr<DriverCallThread> callsToUse, const Timing& timing)
    : handle(handleToUse)
    , identifier(identifierToUse)
    , calls(std::move(callsToUse))
    , doneTimeoutMs(timing.sendDoneTimeoutMs)
    , closeAttempts(std::max(1, timing.closeAttempts))
    , closeRetryPauseMs(timing.closeRetryPauseMs)
{
}

WinMmOutputPort::~WinMmOutputPort()
{
    // A reset makes many drivers send note-offs on every channel: only a message the driver
    // still holds is worth that.
    if (hasOutstanding())
        callDriver([handle = asHandle(handle)] { return midiOutReset(handle); });

    const auto closed = closeHandle();
    if (closed == Close::busy && isStillListed())
    {
        heldPorts().add(identifier);
        juce::Logger::writeToLog("The MIDI driver keeps the output port " + identifier +
                                 " open until its device is plugged in again.");
    }
    if (calls->isStuck())
        setAsideUntilReturned(*calls, std::make_shared<HMIDIOUT>(asHandle(handle)),
                              hasOutstanding(), identifier, closeAttempts, closeRetryPauseMs);
    // Whatever the close answered, a header the driver never let go of may still be written
    // to by a driver that does not keep to its contract; after a failed close the handle, and
    // every header on it, stays the driver's. Their memory is left for the life of the process.
    for (auto& pending : abandoned)
        static_cast<void>(pending.release());
}

bool WinMmOutputPort::wasLeftHeld(const juce::String& identifier)
{
    return heldPorts().contains(identifier);
}

bool WinMmOutputPort::isStuck(const juce::String& identifier)
{
    return stuckPorts().contains(identifier);
}

MMRESULT WinMmOutputPort::callDriver(DriverCallThread::Call call)
{
    return calls->runOr(notReturned, std::move(call));
}

WinMmOutputPort::Close WinMmOutputPort::closeHandle()
{
    for (int attempt = 0;; ++attempt)
    {
        if (calls->isStuck())
            return Close::failed;
        const auto result =
            callDriver([handle = asHandle(handle)] { return midiOutClose(handle); });
        if (result == MMSYSERR_NOERROR)
            return Close::closed;
        if (result != MIDIERR_STILLPLAYING)
            return Close::failed;
        if (attempt + 1 >= closeAttempts)
            return Close::busy;
        if (stopRequested())
            return Close::cutShort;
        Sleep((DWORD)closeRetryPauseMs);
    }
}

// A device that vanished takes its port off the list: whatever its close answered, a
// replug is not what would free it.
bool WinMmOutputPort::isStillListed() const
{
    return indexOf(juce::MidiOutput::getAvailableDevices(), identifier) >= 0;
}

bool WinMmOutputPort::hasOutstanding() const
{
    return std::any_of(abandoned.begin(), abandoned.end(),
                       [](const auto& pending)
                       { return (pending->header.dwFlags & MHDR_DONE) == 0; });
}

bool WinMmOutputPort::sendMessageNow(const juce::MidiMessage& message)
{
    if (failed)
        return false;
    const bool sent =
        message.isSysEx() || message.getRawDataSize() > 3 ? sendLong(message) : sendShort(message);
    if (!sent)
        failed = true;
    return sent;
}

bool WinMmOutputPort::sendLong(const juce::MidiMessage& message)
{
    auto pending =
        std::make_unique<Pending>(message.getRawData(), (size_t)message.getRawDataSize());
    if (!handOver(pending))
        return false;
    if (waitUntilDone(*pending, doneTimeoutMs))
    {
        // The driver finished the message, so the device has it, even when the header cannot
        // be released after it: a pedal that restarts on its last firmware message is gone
        // by then. Such a port takes nothing more.
        if (!giveBack(std::move(pending)))
            failed = true;
        return true;
    }

    // Not finished in time: the device no longer takes messages. A reset asks the driver to
    // give the header back, and may cut the SysEx short on the wire.
    const bool reset = callDriver([handle = asHandle(handle)] { return midiOutReset(handle); }) ==
                       MMSYSERR_NOERROR;
    const bool cutSysEx = message.isSysEx();
    if (waitUntilDone(*pending, resetGraceMs))
        giveBack(std::move(pending));
    else
        abandoned.push_back(std::move(pending));
    if (reset && cutSysEx)
        endCutSysEx();
    return false;
}

// WinMM leaves ending a SysEx cut short by a reset to the program. The end-of-exclusive byte
// goes as a long message of its own: SysEx data, and a SysEx sent in several buffers, is what
// midiOutLongMsg carries, while midiOutShortMsg is documented for the other messages only.
// Not finished in time, it is left to the driver like any other header.
void WinMmOutputPort::endCutSysEx()
{
    auto pending = std::make_unique<Pending>(&endOfExclusive, 1);
    if (!handOver(pending))
        return;
    if (waitUntilDone(*pending, resetGraceMs))
        giveBack(std::move(pending));
    else
        abandoned.push_back(std::move(pending));
}

bool WinMmOutputPort::handOver(std::unique_ptr<Pending>& pending)
{
    auto* header = &pending->header;
    if (callDriver([handle = asHandle(handle), header]
                   { return midiOutPrepareHeader(handle, header, sizeof(MIDIHDR)); }) !=
        MMSYSERR_NOERROR)
    {
        // A driver that did not return may still take the header.
        if (calls->isStuck())
            abandoned.push_back(std::move(pending));
        return false;
    }
    if (longMessageResult(*pending) != MMSYSERR_NOERROR)
    {
        giveBack(std::move(pending));
        return false;
    }
    return true;
}

// A driver still busy with an earlier message answers "not ready" for a moment.
MMRESULT WinMmOutputPort::longMessageResult(Pending& pending)
{
    auto result = MIDIERR_NOTREADY;
    for (int attempt = 0; attempt < shortMessageAttempts && result == MIDIERR_NOTREADY; ++attempt)
    {
        if (attempt > 0)
            Sleep(1);
        result = callDriver([handle = asHandle(handle), header = &pending.header]
                            { return midiOutLongMsg(handle, header, sizeof(MIDIHDR)); });
    }
    return result;
}

bool WinMmOutputPort::giveBack(std::unique_ptr<Pending> pending)
{
    if (unprepare(*pending))
        return true;
    // Still prepared as far as the driver knows: it may write to the header later.
    abandoned.push_back(std::move(pending));
    return false;
}

bool WinMmOutputPort::sendShort(const juce::MidiMessage& message)
{
    DWORD packed = 0;
    const auto* raw = message.getRawData();
    for (int i = message.getRawDataSize(); --i >= 0;)
        packed = (packed << 8) | raw[i];

    for (int attempt = 0; attempt < shortMessageAttempts; ++attempt)
    {
        const auto result = callDriver([handle = asHandle(handle), packed]
                                       { return midiOutShortMsg(handle, packed); });
        if (result != MIDIERR_NOTREADY)
            return result == MMSYSERR_NOERROR;
        Sleep(1);
    }
    return false;
}

bool WinMmOutputPort::waitUntilDone(const Pending& pending, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    // The driver sets the flag from a thread of its own.
    const volatile DWORD& flags = pending.header.dwFlags;
    while ((flags & MHDR_DONE) == 0)
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline || stopRequested())
            return false;
        Sleep(1);
    }
    return true;
}

bool WinMmOutputPort::unprepare(Pending& pending)
{
    for (int attempt = 0; attempt < unprepareAttempts; ++attempt)
    {
        const auto result =
            callDriver([handle = asHandle(handle), header = &pending.header]
                       { return midiOutUnprepareHeader(handle, header, sizeof(MIDIHDR)); });
        if (result != MIDIERR_STILLPLAYING)
            return result == MMSYSERR_NOERROR;
        if (stopRequested())
            return false;
        Sleep(2);
    }
    return false;
}

} // namespace midi

#endif
