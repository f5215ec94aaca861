/*
 * Turns what a MIDI port delivers into WinMM input callbacks, writing SysEx into headers the
 * program has lent. The program's calls check the device and the header, then change the buffer
 * queue under the lock, while the port's delivery thread fills the header at its front and takes
 * it off once it is finished. Callbacks go out with the lock released, so the program may call
 * back into the handle from one. A header must be prepared before it is added, and nothing is
 * delivered until start() opens the gate.
 */
#include "tools/winmm-pedal/InputHandle.h"

#include "midi/SysExProtocol.h"
#include "tools/winmm-pedal/MidiHeader.h"

#include <algorithm>
#include <cstring>

namespace winmmpedal
{

// Without real-time bytes to send, their interval is forced to 0, which keeps sendRealTime() from
// being reached with an empty list.
InputHandle::InputHandle(juce::MidiDeviceInfo port, ClientCallback callbackToUse,
                         const DriverSettings& settings, Faults& faultsToCount,
                         std::function<bool()> isPresent)
    : busPort(std::move(port))
    , callback(callbackToUse)
    , fillBytes(settings.bufferFillBytes)
    , damagedSysExEvery(settings.damagedSysExEvery)
    , badShortEvery(settings.badShortEvery)
    , realTimeEveryBytes(settings.realTimeBytes.empty() ? 0 : settings.realTimeEveryBytes)
    , busyOnceGone(settings.goneInputCloseBusy)
    , realTimeBytes(settings.realTimeBytes)
    , faults(faultsToCount)
    , presence(std::move(isPresent))
{
}

InputHandle::~InputHandle()
{
    // Deleting the port waits for a delivery in progress: nothing reaches the program after.
    port.reset();
}

bool InputHandle::attach(midi::MidiPorts& ports)
{
    port = ports.openInput(busPort.identifier, this);
    if (port == nullptr)
        return false;
    // The port delivers all the time; started gates what reaches the program, so that
    // midiInStop never waits for the program's own callback.
    port->start();
    // The gate is still shut here, so a message the port delivers early is dropped.
    callback.notify(self(), MIM_OPEN, 0, 0);
    return true;
}

MMRESULT InputHandle::prepare(MIDIHDR* header, UINT size)
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    if (!isHeaderWithNonEmptyBuffer(header, size))
        return MMSYSERR_INVALPARAM;
    const std::lock_guard<std::mutex> guard(lock);
    markPrepared(header);
    return MMSYSERR_NOERROR;
}

MMRESULT InputHandle::unprepare(MIDIHDR* header, UINT size)
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    if (!isHeaderWithNonEmptyBuffer(header, size))
        return MMSYSERR_INVALPARAM;
    const std::lock_guard<std::mutex> guard(lock);
    // The queue holds the bare pointer, so a header must stay prepared until it has been filled or
    // returned by reset().
    if (isQueued(header))
        return MIDIERR_STILLPLAYING;
    markUnprepared(header);
    return MMSYSERR_NOERROR;
}

MMRESULT InputHandle::addBuffer(MIDIHDR* header, UINT size)
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    if (!isHeaderWithNonEmptyBuffer(header, size))
        return MMSYSERR_INVALPARAM;
    const std::lock_guard<std::mutex> guard(lock);
    if (!isPrepared(header))
        return MIDIERR_UNPREPARED;
    if (isQueued(header))
        return MIDIERR_STILLPLAYING;
    // deliverSysEx() appends at dwBytesRecorded, so a buffer added a second time has to start from
    // 0 again.
    header->dwBytesRecorded = 0;
    markQueued(header);
    buffers.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT InputHandle::start()
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    // The tick is set before the gate opens, so the first message let through is stamped from this
    // start and not from an earlier one.
    startTick = GetTickCount();
    started = true;
    return MMSYSERR_NOERROR;
}

MMRESULT InputHandle::stop()
{
    // Unlike reset(), this leaves the added buffers queued for the next start().
    started = false;
    return presence() ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
}

MMRESULT InputHandle::reset()
{
    started = false;
    std::deque<MIDIHDR*> returned;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The whole queue is taken under the lock, but the callbacks wait until it is released: a
        // program that calls addBuffer() or unprepare() from MIM_LONGDATA would otherwise lock the
        // same mutex twice.
        returned.swap(buffers);
        for (auto* header : returned)
        {
            header->dwBytesRecorded = 0;
            markDone(header);
        }
    }
    // Buffers go back to the program also from a vanished device, so it may free them.
    for (auto* header : returned)
        callback.notify(self(), MIM_LONGDATA, (DWORD_PTR)header, timeStamp());
    return presence() ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
}

MMRESULT InputHandle::close()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // On a present device, queued buffers decide the answer; on a vanished one the setting
        // alone does, even with an empty queue.
        if (presence() ? !buffers.empty() : busyOnceGone)
            return MIDIERR_STILLPLAYING;
        buffers.clear();
    }
    started = false;
    // Done outside the lock, because deleting the port waits for a running delivery, and that
    // delivery may itself need the lock in deliverSysEx().
    port.reset();
    callback.notify(self(), MIM_CLOSE, 0, 0);
    return MMSYSERR_NOERROR;
}

DWORD_PTR InputHandle::timeStamp() const
{
    // Unsigned subtraction keeps the difference right when the tick count wraps past its 32-bit
    // limit.
    return (DWORD_PTR)(GetTickCount() - startTick.load());
}

void InputHandle::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    // Checked once per message, so a SysEx already under way goes on to its end after stop().
    if (!started || !presence())
        return;

    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    if (size <= 0)
        return;
    if (raw[0] == midi::sysex::start)
    {
        sendFaultsAhead(raw, size, timeStamp());
        deliverSysEx(raw, size, timeStamp(), MIM_LONGDATA);
        return;
    }
    DWORD packed = 0;
    // Goes from the last byte down so that the status lands in the lowest byte: 90 3C 64 becomes
    // 0x643C90.
    for (int i = std::min(size, 3); --i >= 0;)
        packed = (packed << 8) | raw[i];
    callback.notify(self(), MIM_DATA, packed, timeStamp());
}

void InputHandle::sendFaultsAhead(const juce::uint8* bytes, int size, DWORD_PTR stamp)
{
    ++sysExCount;
    if (badShortEvery > 0 && sysExCount % badShortEvery == 0)
    {
        // Two data bytes where a status byte belongs.
        callback.notify(self(), MIM_ERROR, 0x4040, stamp);
        ++faults.shortErrors;
    }
    // With a setting of 4, the 4th, 8th and 12th SysEx are hit; one of 11 bytes gives a copy of 5.
    // The copy uses up buffers of its own before the whole message follows.
    if (damagedSysExEvery > 0 && sysExCount % damagedSysExEvery == 0)
    {
        // Cut before its end: the driver gives back what it got when the next status byte
        // came instead of the end of the SysEx.
        deliverSysEx(bytes, std::max(2, size / 2), stamp, MIM_LONGERROR);
        ++faults.longErrors;
    }
}

int InputHandle::nextRealTimeAt(int position, int size) const
{
    if (realTimeEveryBytes <= 0)
        return size;
    // The next multiple strictly after position: with an interval of 8, position 0 gives 8 and
    // position 8 gives 16. In a SysEx of 16 bytes the latter means none is left.
    const int next = (position / realTimeEveryBytes + 1) * realTimeEveryBytes;
    // Only between two bytes of the SysEx, never after its end.
    return next < size ? next : size;
}

void InputHandle::sendRealTime(DWORD_PTR stamp)
{
    // The index runs on from one SysEx to the next, so the list is cycled through as a whole.
    const auto byte = realTimeBytes[realTimeNext++ % realTimeBytes.size()];
    callback.notify(self(), MIM_DATA, byte, stamp);
    ++faults.realTimeBytes;
}

void InputHandle::deliverSysEx(const juce::uint8* bytes, int size, DWORD_PTR stamp,
                               UINT lastMessage)
{
    int offset = 0;
    int realTimeAt = nextRealTimeAt(0, size);
    while (offset < size)
    {
        if (offset == realTimeAt)
        {
            // The buffer being written stays with the driver meanwhile, as on the wire.
            sendRealTime(stamp);
            realTimeAt = nextRealTimeAt(offset, size);
            continue;
        }
        MIDIHDR* finished = nullptr;
        {
            const std::lock_guard<std::mutex> guard(lock);
            // The rest of this SysEx is lost even if the program adds a buffer right after; it
            // counts as one drop, however many bytes were left.
            if (buffers.empty())
            {
                ++dropped;
                return;
            }
            auto* header = buffers.front();
            auto room = (int)header->dwBufferLength;
            if (fillBytes > 0)
                room = std::min(room, fillBytes);
            // Copies up to the nearest of three limits. For 20 bytes, room for 8 and a real-time
            // byte every 6, the steps are 6, 2, 4, 4, 2 and 2, which gives buffers of 8, 8 and 4
            // bytes.
            const int count =
                std::min({room - (int)header->dwBytesRecorded, size - offset, realTimeAt - offset});
            std::memcpy(header->lpData + header->dwBytesRecorded, bytes + offset, (size_t)count);
            header->dwBytesRecorded += (DWORD)count;
            offset += count;
            // A buffer stopped short by a real-time byte stays at the front and is continued; one
            // that ends a SysEx is given back part full, so no buffer mixes two messages.
            if (offset == size || (int)header->dwBytesRecorded == room)
            {
                buffers.pop_front();
                markDone(header);
                finished = header;
            }
        }
        // Just the buffer with the last byte carries lastMessage; the full ones before it go out
        // as MIM_LONGDATA, also for a damaged copy.
        if (finished != nullptr)
            callback.notify(self(), offset == size ? lastMessage : MIM_LONGDATA,
                            (DWORD_PTR)finished, stamp);
    }
}

} // namespace winmmpedal
