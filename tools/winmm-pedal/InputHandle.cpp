#include "tools/winmm-pedal/InputHandle.h"

#include "midi/SysExProtocol.h"

#include <algorithm>
#include <cstring>

namespace winmmpedal
{

namespace
{

bool validHeader(const MIDIHDR* header, UINT size)
{
    return header != nullptr && size >= sizeof(MIDIHDR) && header->lpData != nullptr &&
           header->dwBufferLength > 0;
}

void markDone(MIDIHDR* header)
{
    header->dwFlags = (header->dwFlags | MHDR_DONE) & ~(DWORD)MHDR_INQUEUE;
}

} // namespace

InputHandle::InputHandle(juce::MidiDeviceInfo port, ClientCallback callbackToUse, int fill,
                         std::function<bool()> isPresent)
    : busPort(std::move(port))
    , callback(callbackToUse)
    , fillBytes(fill)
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
    callback.notify(self(), MIM_OPEN, 0, 0);
    return true;
}

MMRESULT InputHandle::prepare(MIDIHDR* header, UINT size)
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    if (!validHeader(header, size))
        return MMSYSERR_INVALPARAM;
    const std::lock_guard<std::mutex> guard(lock);
    header->dwFlags = (header->dwFlags | MHDR_PREPARED) & ~(DWORD)(MHDR_DONE | MHDR_INQUEUE);
    return MMSYSERR_NOERROR;
}

MMRESULT InputHandle::unprepare(MIDIHDR* header, UINT size)
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    if (!validHeader(header, size))
        return MMSYSERR_INVALPARAM;
    const std::lock_guard<std::mutex> guard(lock);
    if ((header->dwFlags & MHDR_INQUEUE) != 0)
        return MIDIERR_STILLPLAYING;
    header->dwFlags &= ~(DWORD)MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT InputHandle::addBuffer(MIDIHDR* header, UINT size)
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    if (!validHeader(header, size))
        return MMSYSERR_INVALPARAM;
    const std::lock_guard<std::mutex> guard(lock);
    if ((header->dwFlags & MHDR_PREPARED) == 0)
        return MIDIERR_UNPREPARED;
    if ((header->dwFlags & MHDR_INQUEUE) != 0)
        return MIDIERR_STILLPLAYING;
    header->dwBytesRecorded = 0;
    header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~(DWORD)MHDR_DONE;
    buffers.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT InputHandle::start()
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    startTick = GetTickCount();
    started = true;
    return MMSYSERR_NOERROR;
}

MMRESULT InputHandle::stop()
{
    started = false;
    return presence() ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
}

MMRESULT InputHandle::reset()
{
    started = false;
    std::deque<MIDIHDR*> returned;
    {
        const std::lock_guard<std::mutex> guard(lock);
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
        if (presence() && !buffers.empty())
            return MIDIERR_STILLPLAYING;
        buffers.clear();
    }
    started = false;
    port.reset();
    callback.notify(self(), MIM_CLOSE, 0, 0);
    return MMSYSERR_NOERROR;
}

DWORD_PTR InputHandle::timeStamp() const
{
    return (DWORD_PTR)(GetTickCount() - startTick.load());
}

void InputHandle::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    if (!started || !presence())
        return;

    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    if (size <= 0)
        return;
    if (raw[0] == midi::sysex::start)
    {
        deliverSysEx(raw, size, timeStamp());
        return;
    }
    DWORD packed = 0;
    for (int i = std::min(size, 3); --i >= 0;)
        packed = (packed << 8) | raw[i];
    callback.notify(self(), MIM_DATA, packed, timeStamp());
}

void InputHandle::deliverSysEx(const juce::uint8* bytes, int size, DWORD_PTR stamp)
{
    int offset = 0;
    while (offset < size)
    {
        MIDIHDR* header = nullptr;
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (buffers.empty())
            {
                ++dropped;
                return;
            }
            header = buffers.front();
            buffers.pop_front();
            auto room = (int)header->dwBufferLength;
            if (fillBytes > 0)
                room = std::min(room, fillBytes);
            const int count = std::min(room, size - offset);
            std::memcpy(header->lpData, bytes + offset, (size_t)count);
            header->dwBytesRecorded = (DWORD)count;
            markDone(header);
            offset += count;
        }
        callback.notify(self(), MIM_LONGDATA, (DWORD_PTR)header, stamp);
    }
}

} // namespace winmmpedal
