#include "tools/winmm-pedal/OutputHandle.h"

#include <algorithm>
#include <chrono>

namespace winmmpedal
{

namespace
{

bool validHeader(const MIDIHDR* header, UINT size)
{
    return header != nullptr && size >= sizeof(MIDIHDR) && header->lpData != nullptr;
}

} // namespace

OutputHandle::OutputHandle(juce::MidiDeviceInfo port, std::unique_ptr<midi::MidiOutputPort> out,
                           ClientCallback callbackToUse, const DriverSettings& settings,
                           std::function<bool()> isPresent)
    : busPort(std::move(port))
    , output(std::move(out))
    , callback(callbackToUse)
    , doneDelayMs(settings.doneDelayMs)
    , vanishedSend(settings.vanishedSend)
    , presence(std::move(isPresent))
    , sender([this] { runSender(); })
{
    callback.notify(self(), MOM_OPEN, 0, 0);
}

OutputHandle::~OutputHandle()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        closing = true;
    }
    changed.notify_all();
    sender.join();
}

MMRESULT OutputHandle::prepare(MIDIHDR* header, UINT size)
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    if (!validHeader(header, size))
        return MMSYSERR_INVALPARAM;
    const std::lock_guard<std::mutex> guard(lock);
    header->dwFlags = (header->dwFlags | MHDR_PREPARED) & ~(DWORD)(MHDR_DONE | MHDR_INQUEUE);
    return MMSYSERR_NOERROR;
}

MMRESULT OutputHandle::unprepare(MIDIHDR* header, UINT size)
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

MMRESULT OutputHandle::sendLong(MIDIHDR* header, UINT size)
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    if (!validHeader(header, size) || header->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if ((header->dwFlags & MHDR_PREPARED) == 0)
            return MIDIERR_UNPREPARED;
        if ((header->dwFlags & MHDR_INQUEUE) != 0)
            return MIDIERR_STILLPLAYING;
        header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~(DWORD)MHDR_DONE;
        queue.push_back(header);
    }
    changed.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT OutputHandle::sendShort(DWORD message)
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    const auto status = (juce::uint8)(message & 0xFF);
    if (status < 0x80)
        return MIDIERR_BADOPENMODE;
    const juce::uint8 bytes[3] = {status, (juce::uint8)(message >> 8),
                                  (juce::uint8)(message >> 16)};
    output->sendMessageNow(
        juce::MidiMessage(bytes, juce::MidiMessage::getMessageLengthFromFirstByte(status)));
    return MMSYSERR_NOERROR;
}

MMRESULT OutputHandle::reset()
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    std::deque<MIDIHDR*> returned;
    {
        std::unique_lock<std::mutex> guard(lock);
        returned.swap(queue);
        // The message being handed over now is finished first, as a driver does.
        changed.wait(guard, [this] { return inFlight == nullptr; });
        for (auto* header : returned)
            header->dwFlags = (header->dwFlags | MHDR_DONE) & ~(DWORD)MHDR_INQUEUE;
    }
    for (auto* header : returned)
        callback.notify(self(), MOM_DONE, (DWORD_PTR)header, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT OutputHandle::close()
{
    const bool present = presence();
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (present && (!queue.empty() || inFlight != nullptr))
            return MIDIERR_STILLPLAYING;
        // A vanished device lets go of headers it will never finish.
        queue.clear();
    }
    callback.notify(self(), MOM_CLOSE, 0, 0);
    return MMSYSERR_NOERROR;
}

void OutputHandle::runSender()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        changed.wait(guard, [this] { return closing || !queue.empty(); });
        if (closing)
            return;

        inFlight = queue.front();
        queue.pop_front();
        const juce::MidiMessage message(inFlight->lpData, (int)inFlight->dwBufferLength);
        guard.unlock();

        const bool delivered = presence();
        if (delivered)
            output->sendMessageNow(message);
        std::this_thread::sleep_for(std::chrono::milliseconds(doneDelayMs));

        guard.lock();
        // A message the device took is done even when the device vanishes right after it,
        // as the pedal does when it restarts on its last firmware message: a USB driver marks
        // a message done once it went out, whatever becomes of the device then.
        finish(inFlight, delivered);
        inFlight = nullptr;
        changed.notify_all();
    }
}

void OutputHandle::finish(MIDIHDR* header, bool delivered)
{
    if (!delivered && vanishedSend == DriverSettings::VanishedSend::neverDone)
        return;

    header->dwFlags = (header->dwFlags | MHDR_DONE) & ~(DWORD)MHDR_INQUEUE;
    if (delivered)
    {
        lock.unlock();
        callback.notify(self(), MOM_DONE, (DWORD_PTR)header, 0);
        lock.lock();
    }
}

} // namespace winmmpedal
