#include "midi/WinMmInputPort.h"

#if JUCE_WINDOWS

#include "midi/PortSet.h"

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace midi
{

namespace
{

// The inputs whose driver has not returned from a call yet. Never destroyed: a call may
// return while the process ends.
PortSet& stuckPorts()
{
    static auto* const ports = new PortSet;
    return *ports;
}

// What a call that did not return in time, or was not made on a stuck port, counts as.
constexpr MMRESULT notReturned = MMSYSERR_ERROR;
// How often a buffer the driver still holds after a reset is asked for again, 2 ms apart.
constexpr int unprepareAttempts = 50;
// A SysEx that grows past this without its end is no message of the pedal's; it is dropped.
constexpr size_t longestSysEx = 65536;
constexpr juce::uint8 startOfExclusive = 0xF0;
constexpr juce::uint8 endOfExclusive = 0xF7;
constexpr juce::uint8 firstRealTime = 0xF8;

bool stopRequested()
{
    return juce::Thread::currentThreadShouldExit();
}

constexpr int bufferCount = 32;
constexpr int bufferBytes = 256;

/** Prepares every buffer and gives it to the driver; the first error, if any. */
MMRESULT addBuffers(HMIDIIN in, MIDIHDR* headers)
{
    for (int i = 0; i < bufferCount; ++i)
    {
        auto result = midiInPrepareHeader(in, &headers[i], sizeof(MIDIHDR));
        if (result == MMSYSERR_NOERROR)
            result = midiInAddBuffer(in, &headers[i], sizeof(MIDIHDR));
        if (result != MMSYSERR_NOERROR)
            return result;
    }
    return MMSYSERR_NOERROR;
}

/** Resets the input, which hands every buffer back marked done (one the callback was giving
    back to the driver meanwhile too), and unprepares every buffer still prepared:
    MIDIERR_STILLPLAYING when the driver still holds one, another error when it refused one,
    MMSYSERR_NOERROR when all are back. */
MMRESULT releaseBuffers(HMIDIIN in, MIDIHDR* headers)
{
    midiInReset(in);
    MMRESULT worst = MMSYSERR_NOERROR;
    for (int i = 0; i < bufferCount; ++i)
    {
        if ((headers[i].dwFlags & MHDR_PREPARED) == 0)
            continue;
        const auto result = midiInUnprepareHeader(in, &headers[i], sizeof(MIDIHDR));
        if (result == MIDIERR_STILLPLAYING)
            worst = result;
        else if (result != MMSYSERR_NOERROR && worst == MMSYSERR_NOERROR)
            worst = result;
    }
    return worst;
}

/** On the port's own thread, once the call that missed its bound has returned: takes back the
    buffers, if the driver was given them, and closes the handle the port may still hold (an
    open that gave up may have opened it after all), so that a later search can try the port
    again. What the driver may call back into stays for the life of the process. */
void closeOnceReturned(HMIDIIN handle, MIDIHDR* givenBuffers, const juce::String& identifier,
                       int closeAttempts, int closeRetryPauseMs)
{
    if (handle != nullptr)
    {
        midiInStop(handle);
        if (givenBuffers != nullptr)
            releaseBuffers(handle, givenBuffers);
        auto result = midiInClose(handle);
        for (int attempt = 1; result == MIDIERR_STILLPLAYING && attempt < closeAttempts; ++attempt)
        {
            Sleep((DWORD)closeRetryPauseMs);
            result = midiInClose(handle);
        }
    }
    stuckPorts().remove(identifier);
}

/** The port is left out of every search until its driver returns from the call it is stuck
    in; then it is closed on its own thread. */
void setAsideUntilReturned(DriverCallThread& calls, std::shared_ptr<HMIDIIN> handle,
                           MIDIHDR* givenBuffers, const juce::String& identifier, int closeAttempts,
                           int closeRetryPauseMs)
{
    stuckPorts().add(identifier);
    juce::Logger::writeToLog("The MIDI driver did not return from a call on the input port " +
                             identifier + " in time; it is left alone until the call returns.");
    calls.cleanUpWhenFree(
        [handle, givenBuffers, identifier, closeAttempts, closeRetryPauseMs] {
            closeOnceReturned(*handle, givenBuffers, identifier, closeAttempts, closeRetryPauseMs);
        });
}

} // namespace

/** What the driver may write to or call back into: the buffers and the callback's state. */
struct WinMmInputPort::Receiver
{
    explicit Receiver(juce::MidiInputCallback* callbackToUse)
        : callback(callbackToUse)
    {
        for (int i = 0; i < bufferCount; ++i)
        {
            headers[i].lpData = data[i];
            headers[i].dwBufferLength = bufferBytes;
        }
    }

    static void CALLBACK onDriverMessage(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                         DWORD_PTR param1, DWORD_PTR)
    {
        auto* receiver = reinterpret_cast<Receiver*>(instance);
        switch (message)
        {
        case MIM_DATA:
            receiver->onShort((DWORD)param1);
            break;
        case MIM_LONGDATA:
        case MIM_LONGERROR:
            receiver->onLong(handle, reinterpret_cast<MIDIHDR*>(param1), message == MIM_LONGERROR);
            break;
        default:
            break;
        }
    }

    void onShort(DWORD packed)
    {
        const auto status = (juce::uint8)(packed & 0xFF);
        if (status < 0x80 || status == startOfExclusive || status == endOfExclusive)
            return;
        const juce::uint8 bytes[] = {status, (juce::uint8)((packed >> 8) & 0x7F),
                                     (juce::uint8)((packed >> 16) & 0x7F)};
        const std::lock_guard<std::mutex> guard(lock);
        if (listening)
            callback->handleIncomingMidiMessage(
                nullptr,
                juce::MidiMessage(bytes, juce::MidiMessage::getMessageLengthFromFirstByte(status)));
    }

    void onLong(HMIDIIN handle, MIDIHDR* header, bool damaged)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            // A SysEx the driver reports damaged is dropped, whatever of it came before.
            if (damaged)
                sysEx.clear();
            else
                collect(reinterpret_cast<const juce::uint8*>(header->lpData),
                        (size_t)header->dwBytesRecorded);
        }
        // The buffer goes back to the driver for the next bytes, as long as the port is open.
        if (requeue)
        {
            header->dwBytesRecorded = 0;
            midiInAddBuffer(handle, header, sizeof(MIDIHDR));
        }
    }

    /** Called with the lock held. */
    void collect(const juce::uint8* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const auto byte = bytes[i];
            if (byte == startOfExclusive)
            {
                sysEx.assign(1, byte);
                continue;
            }
            // Real-time bytes may come between any two; any other status byte, or a SysEx
            // that never ends, breaks the one under way.
            if (sysEx.empty() || byte >= firstRealTime)
                continue;
            if ((byte >= 0x80 && byte != endOfExclusive) || sysEx.size() >= longestSysEx)
            {
                sysEx.clear();
                continue;
            }
            sysEx.push_back(byte);
            if (byte == endOfExclusive)
            {
                if (listening)
                    callback->handleIncomingMidiMessage(
                        nullptr, juce::MidiMessage(sysEx.data(), (int)sysEx.size()));
                sysEx.clear();
            }
        }
    }

    juce::MidiInputCallback* const callback;
    std::mutex lock;
    /** Between start() and stop(): delivers to the callback. */
    bool listening = false;
    std::vector<juce::uint8> sysEx;
    std::atomic<bool> requeue{false};
    MIDIHDR headers[bufferCount]{};
    char data[bufferCount][bufferBytes]{};
};

std::unique_ptr<WinMmInputPort> WinMmInputPort::open(const juce::String& identifier,
                                                     juce::MidiInputCallback* callback,
                                                     const Timing& timing)
{
    if (identifier.isEmpty() || callback == nullptr || stuckPorts().contains(identifier))
        return nullptr;
    const auto devices = juce::MidiInput::getAvailableDevices();
    int index = -1;
    for (int i = 0; i < devices.size() && index < 0; ++i)
        if (devices.getReference(i).identifier == identifier)
            index = i;
    if (index < 0)
        return nullptr;

    auto receiver = std::make_unique<Receiver>(callback);
    auto calls = std::make_unique<DriverCallThread>(timing.driverCallTimeoutMs);
    // Written by the port's thread, which may still do so after the opening gave up on it.
    const auto handle = std::make_shared<HMIDIIN>(nullptr);
    const auto opened = calls->runOr(notReturned,
                                     [handle, index, instance = (DWORD_PTR)receiver.get()]
                                     {
                                         return midiInOpen(handle.get(), (UINT)index,
                                                           (DWORD_PTR)&Receiver::onDriverMessage,
                                                           instance, CALLBACK_FUNCTION);
                                     });
    if (calls->isStuck())
    {
        setAsideUntilReturned(*calls, handle, nullptr, identifier,
                              std::max(1, timing.closeAttempts), timing.closeRetryPauseMs);
        // The driver may yet open the port and call back into it.
        static_cast<void>(receiver.release());
        return nullptr;
    }
    if (opened != MMSYSERR_NOERROR)
        return nullptr;
    return std::unique_ptr<WinMmInputPort>(new WinMmInputPort(
        devices.getReference(index), *handle, std::move(receiver), std::move(calls), timing));
}

WinMmInputPort::WinMmInputPort(const juce::MidiDeviceInfo& port, void* handleToUse,
                               std::unique_ptr<Receiver> receiverToUse,
                               std::unique_ptr<DriverCallThread> callsToUse, const Timing& timing)
    : name(port.name)
    , identifier(port.identifier)
    , handle(handleToUse)
    , receiver(std::move(receiverToUse))
    , calls(std::move(callsToUse))
    , closeAttempts(std::max(1, timing.closeAttempts))
    , closeRetryPauseMs(timing.closeRetryPauseMs)
{
}

WinMmInputPort::~WinMmInputPort()
{
    stop();
    const bool buffersBack = giveBackBuffers();
    const bool closed = closeHandle();
    if (calls->isStuck())
        setAsideUntilReturned(*calls, std::make_shared<HMIDIIN>(static_cast<HMIDIIN>(handle)),
                              buffersAdded ? receiver->headers : nullptr, identifier, closeAttempts,
                              closeRetryPauseMs);
    // A driver that kept the port, or a buffer, may still write to it or call back.
    if (!buffersBack || !closed)
        static_cast<void>(receiver.release());
}

bool WinMmInputPort::isStuck(const juce::String& identifier)
{
    return stuckPorts().contains(identifier);
}

unsigned int WinMmInputPort::callDriver(DriverCallThread::Call call)
{
    return calls->runOr(notReturned, std::move(call));
}

void WinMmInputPort::start()
{
    if (started || calls->isStuck())
        return;
    auto* const in = static_cast<HMIDIIN>(handle);
    if (!buffersAdded)
    {
        // Marked as ours before the driver has them: a buffer given to the driver once is
        // freed only after it let go of every one. All of them in one call: a search opens
        // every input, and each call is a hop to the port's thread.
        buffersAdded = true;
        if (callDriver([in, headers = receiver->headers] { return addBuffers(in, headers); }) !=
            MMSYSERR_NOERROR)
            return;
        receiver->requeue = true;
    }
    {
        const std::lock_guard<std::mutex> guard(receiver->lock);
        receiver->listening = true;
        receiver->sysEx.clear();
    }
    started = callDriver([in] { return midiInStart(in); }) == MMSYSERR_NOERROR;
}

void WinMmInputPort::stop()
{
    {
        // Once this returns, no message reaches the callback.
        const std::lock_guard<std::mutex> guard(receiver->lock);
        receiver->listening = false;
    }
    if (!started)
        return;
    started = false;
    callDriver([in = static_cast<HMIDIIN>(handle)] { return midiInStop(in); });
}

bool WinMmInputPort::giveBackBuffers()
{
    if (!buffersAdded)
        return true;
    auto* const in = static_cast<HMIDIIN>(handle);
    receiver->requeue = false;
    auto result = notReturned;
    for (int attempt = 0; attempt < unprepareAttempts && !calls->isStuck(); ++attempt)
    {
        result =
            callDriver([in, headers = receiver->headers] { return releaseBuffers(in, headers); });
        if (result != MIDIERR_STILLPLAYING || stopRequested())
            break;
        Sleep(2);
    }
    return result == MMSYSERR_NOERROR;
}

bool WinMmInputPort::closeHandle()
{
    auto* const in = static_cast<HMIDIIN>(handle);
    for (int attempt = 0; !calls->isStuck(); ++attempt)
    {
        const auto result = callDriver([in] { return midiInClose(in); });
        if (result != MIDIERR_STILLPLAYING || attempt + 1 >= closeAttempts || stopRequested())
            return result == MMSYSERR_NOERROR;
        Sleep((DWORD)closeRetryPauseMs);
    }
    return false;
}

} // namespace midi

#endif
