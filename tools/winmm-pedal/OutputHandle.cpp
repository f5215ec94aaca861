/*
 * Accepts a program's MIDI output calls and passes the messages to a port, with a driver's timing
 * and failures added. Long messages wait in a queue for the sender thread, which either delivers
 * them itself or, with doneWhenBuffered, copies them for the deliverer thread and marks the header
 * done at once. Short messages go out on the caller's thread. The two threads, reset() and the
 * destructor share one lock and one condition variable, and each waiter tests its own condition on
 * waking. Flag changes after a header was queued pass through writeFlags(), which relies on what
 * prepare() recorded.
 */
#include "tools/winmm-pedal/OutputHandle.h"

#include "tools/winmm-pedal/MidiHeader.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace winmmpedal
{

namespace
{

constexpr int channels = 16;
constexpr juce::uint8 controlChange = 0xB0;
constexpr juce::uint8 sustainPedal = 64;
constexpr juce::uint8 allNotesOff = 123;
// The fewest bytes a piece of a long message can have: juce::MidiMessage takes 3 or fewer only
// as a whole short message.
constexpr int smallestPiece = 4;

// Shared by all handles, whose locks are separate, and raised from the program's threads as well
// as the sender threads, hence atomic.
std::atomic<int> resetCount{0};
std::atomic<int> freedHeaderWrites{0};
std::atomic<int> sendsToGoneDevice{0};
std::atomic<int> busyCloses{0};

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

// The threads start in the initialiser list and use the other members at once, so they must stay
// declared last in the class. A piece size of 2 is raised to 4, while 0 or less turns splitting
// off.
OutputHandle::OutputHandle(juce::MidiDeviceInfo port, std::unique_ptr<midi::MidiOutputPort> out,
                           ClientCallback callbackToUse, const DriverSettings& settings,
                           int busyCloseTries, std::function<bool()> isPresent)
    : busPort(std::move(port))
    , output(std::move(out))
    , callback(callbackToUse)
    , doneDelayMs(settings.doneDelayMs)
    , vanishedSend(settings.vanishedSend)
    , doneWhenBuffered(settings.doneWhenBuffered)
    , deliveryJitterMs(settings.deliveryJitterMs)
    , stallDeliveryEvery(settings.stallDeliveryEvery)
    , stallDeliveryMs(settings.stallDeliveryMs)
    , pieceBytes(settings.longMessagePieceBytes > 0
                     ? std::max(settings.longMessagePieceBytes, smallestPiece)
                     : 0)
    , pieceGapMs(settings.longMessagePieceGapMs)
    , stallAtLongMessage(settings.stallAtLongMessage)
    , closeBusyTries(busyCloseTries)
    , unprepareFails(settings.unprepareFails)
    , presence(std::move(isPresent))
    , sender([this] { runSender(); })
    , deliverer([this] { runDeliverer(); })
{
    callback.notify(self(), MOM_OPEN, 0, 0);
}

OutputHandle::~OutputHandle()
{
    {
        // Set under the lock so that a thread between testing its condition and falling asleep
        // cannot miss the wake-up. Headers still queued are left as they are, whereas buffered
        // deliveries are sent before the join returns.
        const std::lock_guard<std::mutex> guard(lock);
        closing = true;
    }
    changed.notify_all();
    sender.join();
    deliverer.join();
}

int OutputHandle::getResetCount()
{
    return resetCount;
}

int OutputHandle::getBusyCloses()
{
    return busyCloses;
}

int OutputHandle::getFreedHeaderWrites()
{
    return freedHeaderWrites;
}

int OutputHandle::getSendsToGoneDevice()
{
    return sendsToGoneDevice;
}

bool OutputHandle::refusedAsGone()
{
    if (presence())
        return false;
    ++sendsToGoneDevice;
    return true;
}

void OutputHandle::clearCounts()
{
    resetCount = 0;
    freedHeaderWrites = 0;
    sendsToGoneDevice = 0;
    busyCloses = 0;
}

MMRESULT OutputHandle::prepare(MIDIHDR* header, UINT size)
{
    if (refusedAsGone())
        return MMSYSERR_NODRIVER;
    if (!isHeaderWithBuffer(header, size))
        return MMSYSERR_INVALPARAM;
    const std::lock_guard<std::mutex> guard(lock);
    // Remembers where the buffer was and how long. A program that changes either before the
    // message ends makes writeFlags() treat the header as freed, so it is not marked done.
    prepared[header] = {header->lpData, header->dwBufferLength};
    markPrepared(header);
    return MMSYSERR_NOERROR;
}

MMRESULT OutputHandle::unprepare(MIDIHDR* header, UINT size)
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    if (!isHeaderWithBuffer(header, size))
        return MMSYSERR_INVALPARAM;
    const std::lock_guard<std::mutex> guard(lock);
    if (isQueued(header))
        return MIDIERR_STILLPLAYING;
    // Tested after the queue check, so a queued header still answers "still playing". The header
    // stays in the prepared list, and close() clears its flag later.
    if (unprepareFails)
        return MMSYSERR_ERROR;
    markUnprepared(header);
    prepared.erase(header);
    return MMSYSERR_NOERROR;
}

MMRESULT OutputHandle::sendLong(MIDIHDR* header, UINT size)
{
    if (refusedAsGone())
        return MMSYSERR_NODRIVER;
    if (!isHeaderWithNonEmptyBuffer(header, size))
        return MMSYSERR_INVALPARAM;
    {
        // Testing the flags, setting them and queueing happen under one lock, so the same header
        // sent from two threads is queued once.
        const std::lock_guard<std::mutex> guard(lock);
        if (!isPrepared(header))
            return MIDIERR_UNPREPARED;
        if (isQueued(header))
            return MIDIERR_STILLPLAYING;
        markQueued(header);
        queue.push_back(header);
    }
    changed.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT OutputHandle::sendShort(DWORD message)
{
    if (refusedAsGone())
        return MMSYSERR_NODRIVER;
    const auto status = (juce::uint8)(message & 0xFF);
    // A message must bring its own status byte; running status is refused.
    if (status < 0x80)
        return MIDIERR_BADOPENMODE;
    const juce::uint8 bytes[3] = {status, (juce::uint8)(message >> 8),
                                  (juce::uint8)(message >> 16)};
    // Bypasses the queue, so a short message can overtake long ones or fall between the pieces of
    // one. The status decides how many of the three bytes count.
    output->sendMessageNow(
        juce::MidiMessage(bytes, juce::MidiMessage::getMessageLengthFromFirstByte(status)));
    return MMSYSERR_NOERROR;
}

MMRESULT OutputHandle::reset()
{
    if (!presence())
        return MMSYSERR_NODRIVER;
    ++resetCount;
    std::deque<MIDIHDR*> returned;
    {
        std::unique_lock<std::mutex> guard(lock);
        // Emptying the queue first leaves the sender nothing further to pick up from it while this
        // call waits for the message in flight.
        returned.swap(queue);
        // Bytes the driver buffered are dropped.
        deliveries.clear();
        // Releases a sender held in stallUntilReset(); without it the wait below would not end.
        // Because of that wait, reset() must not be called on the sender's own thread, for
        // instance from its MOM_DONE callback.
        resetAsked = true;
        changed.notify_all();
        // The message being handed over now is finished first, as a driver does.
        changed.wait(guard, [this] { return inFlight == nullptr; });
        resetAsked = false;
        for (auto* header : returned)
            writeFlags(header, MHDR_DONE, MHDR_INQUEUE);
    }
    // Called without the lock, so the program can unprepare or send a header again from the
    // callback. The message in flight was reported before these.
    for (auto* header : returned)
        callback.notify(self(), MOM_DONE, (DWORD_PTR)header, 0);
    sendOffs();
    return MMSYSERR_NOERROR;
}

void OutputHandle::sendOffs()
{
    // The framework counts channels from 1. Two messages for each of the 16 make 32 per reset.
    for (int channel = 1; channel <= channels; ++channel)
    {
        output->sendMessageNow(juce::MidiMessage::controllerEvent(channel, sustainPedal, 0));
        output->sendMessageNow(juce::MidiMessage::controllerEvent(channel, allNotesOff, 0));
    }
}

MMRESULT OutputHandle::close()
{
    const bool present = presence();
    {
        const std::lock_guard<std::mutex> guard(lock);
        // With a setting of 2 the first two closes are refused and the third goes on to the real
        // checks; these refusals apply to a vanished device too.
        if (closeBusyTries < 0 || closeTries++ < closeBusyTries)
        {
            ++busyCloses;
            return MIDIERR_STILLPLAYING;
        }
        if (present && (!queue.empty() || inFlight != nullptr))
            return MIDIERR_STILLPLAYING;
        // A vanished device lets go of headers it will never finish.
        queue.clear();
        // Headers still prepared are let go of as well: the driver writes to them a last time.
        const auto held = prepared;
        // A header that no longer matches its record is counted here and not written to.
        for (const auto& entry : held)
            writeFlags(entry.first, 0, MHDR_PREPARED);
        // If the message in flight on a vanished device is marked after this, its header is no
        // longer found and the write is counted as one to a freed header.
        prepared.clear();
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

        // Moved from the queue to inFlight under one lock, so close() and reset() find it in one
        // place or the other. The message then copies the bytes, and the buffer is not read again.
        inFlight = queue.front();
        queue.pop_front();
        const juce::MidiMessage message(inFlight->lpData, (int)inFlight->dwBufferLength);

        // The count starts at 1 and moves on for every long message, so a setting of 3 stalls the
        // third one once, and 0 stalls none.
        if (++longMessages == stallAtLongMessage)
        {
            stallUntilReset(guard, message);
        }
        else if (doneWhenBuffered)
        {
            deliveries.push_back(
                {message, stallDeliveryEvery > 0 && longMessages % stallDeliveryEvery == 0});
            finish(inFlight, true);
        }
        else
        {
            // Delivery and the delay can take long, so the program's calls must not be locked out.
            // The header keeps its queued flag meanwhile, and unprepare() refuses it.
            guard.unlock();
            const bool delivered = deliver(message);
            pause(doneDelayMs);
            guard.lock();
            // A message the device took is done even when the device vanishes right after
            // it, as the pedal does when it restarts on its last firmware message: a USB
            // driver marks a message done once it went out, whatever becomes of the device.
            finish(inFlight, delivered);
        }
        // Cleared after finish() has told the program, so a waiting reset() does not report later
        // headers before this one.
        inFlight = nullptr;
        // Wakes a waiting reset(), and also the deliverer when a delivery was added above.
        changed.notify_all();
    }
}

void OutputHandle::stallUntilReset(std::unique_lock<std::mutex>& guard,
                                   const juce::MidiMessage& message)
{
    changed.wait(guard, [this] { return closing || resetAsked; });
    // The device got the first half of the message, with no end-of-exclusive byte.
    const juce::MidiMessage cut(message.getRawData(), message.getRawDataSize() / 2);
    guard.unlock();
    if (presence())
        output->sendMessageNow(cut);
    guard.lock();
    // Reported as done although the device got half of it, or nothing if it had vanished.
    finish(inFlight, true);
}

void OutputHandle::runDeliverer()
{
    std::unique_lock<std::mutex> guard(lock);
    // How many of the messages waiting still go out back to back, after a stall.
    size_t burstLeft = 0;
    for (;;)
    {
        // Closing lets the buffered bytes out first.
        changed.wait(guard, [this] { return closing || !deliveries.empty(); });
        // An empty list gets past the wait only when closing, so this is the thread's one way out.
        if (deliveries.empty())
            return;
        if (deliveries.front().stallsFirst)
        {
            deliveries.front().stallsFirst = false;
            // Closing ends a stall, so the handle's end waits for no more than the bytes.
            changed.wait_for(guard, std::chrono::milliseconds(stallDeliveryMs),
                             [this] { return closing; });
            // What the program handed over meanwhile, marked done long since, bursts out.
            burstLeft = deliveries.size();
            // Starts over because a reset may have emptied the list during the stall, leaving no
            // front to send.
            continue;
        }
        // The upper bound is exclusive, so a setting of 5 gives 0 to 5 ms. If 4 messages wait when
        // a stall ends, those 4 go out with no delay and the next one is uneven again.
        const int delayMs =
            burstLeft == 0 && deliveryJitterMs > 0 ? jitter.nextInt(deliveryJitterMs + 1) : 0;
        guard.unlock();
        pause(delayMs);
        guard.lock();
        // A reset during the pause dropped it.
        if (deliveries.empty())
        {
            burstLeft = 0;
            continue;
        }
        // Copied and removed before the lock is released, since a reset clears the list. From here
        // on a reset no longer stops this message.
        const auto message = deliveries.front().message;
        deliveries.pop_front();
        burstLeft = burstLeft > 0 ? burstLeft - 1 : 0;
        guard.unlock();
        deliver(message);
        guard.lock();
    }
}

bool OutputHandle::deliver(const juce::MidiMessage& message)
{
    const auto* bytes = message.getRawData();
    const int size = message.getRawDataSize();
    if (pieceBytes == 0 || size <= pieceBytes)
    {
        if (!presence())
            return false;
        output->sendMessageNow(message);
        return true;
    }
    for (int offset = 0; offset < size;)
    {
        // A remainder under 4 bytes is joined to the current piece: with pieces of 8, 18 bytes go
        // out as 8 and 10, and 20 bytes as 8, 8 and 4.
        int length = std::min(pieceBytes, size - offset);
        if (size - offset - length < smallestPiece)
            length = size - offset;
        if (offset > 0)
            pause(pieceGapMs);
        // Asked again before each piece, as the device may vanish during a gap. The message then
        // counts as undelivered although its first pieces went out.
        if (!presence())
            return false;
        output->sendMessageNow(juce::MidiMessage(bytes + offset, length));
        offset += length;
    }
    return true;
}

bool OutputHandle::writeFlags(MIDIHDR* header, DWORD set, DWORD clear)
{
    const auto found = prepared.find(header);
    if (found == prepared.end() || header->lpData != found->second.data ||
        header->dwBufferLength != found->second.length)
    {
        ++freedHeaderWrites;
        return false;
    }
    changeFlags(header, set, clear);
    return true;
}

void OutputHandle::finish(MIDIHDR* header, bool delivered)
{
    // The header keeps its queued flag for good in this case. With the other setting it is marked
    // done below, but the program gets no MOM_DONE for it.
    if (!delivered && vanishedSend == DriverSettings::VanishedSend::neverDone)
        return;

    writeFlags(header, MHDR_DONE, MHDR_INQUEUE);
    if (delivered)
    {
        // The caller's unique_lock still counts itself as owner, so the mutex must be locked again
        // before returning. Other threads may change the queues during the callback.
        lock.unlock();
        callback.notify(self(), MOM_DONE, (DWORD_PTR)header, 0);
        lock.lock();
    }
}

} // namespace winmmpedal
