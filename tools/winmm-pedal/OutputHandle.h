#pragma once

#include "midi/MidiOutputPort.h"
#include "tools/winmm-pedal/ClientCallback.h"
#include "tools/winmm-pedal/DriverSettings.h"
#include "tools/winmm-pedal/WinMm.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace winmmpedal
{

/** An opened MIDI output as a WinMM driver keeps it. midiOutLongMsg queues the program's
    header; a thread of the handle's own hands each message to the device and marks its
    header done doneDelayMs later (and tells the program, as it asked when it opened).
    Once the device has vanished every call fails with MMSYSERR_NODRIVER, and a message in
    flight ends as the settings say: never marked done, or done although it never arrived.

    As unkind as real drivers when the settings ask: headers done as soon as they are copied
    and delivered later, unevenly, or after a stall in a burst; long messages handed to the
    device in pieces with gaps between them; a message that stalls until a reset cuts it
    short; closes and unprepares that fail. A reset sends note-offs and sustain-offs on every
    channel to the device, as many drivers do. A closed handle lets go of the headers still
    prepared on it by clearing their prepared flag.

    Every write to a header is guarded: the header must still be the one prepared (its data
    pointer and length unchanged). A header the program freed fails the check, when freed
    memory is overwritten (the tests poison it), and the write is counted instead of made. */
class OutputHandle
{
public:
    /** closeBusyTries: how many closes answer "still playing" whatever the handle holds
        (negative: every one), DriverSettings::closeBusyTries where it applies to this port. */
    OutputHandle(juce::MidiDeviceInfo busPort, std::unique_ptr<midi::MidiOutputPort> output,
                 ClientCallback callback, const DriverSettings& settings, int closeBusyTries,
                 std::function<bool()> isPresent);
    ~OutputHandle();

    const juce::MidiDeviceInfo& getBusPort() const { return busPort; }
    bool isPresent() const { return presence(); }

    MMRESULT prepare(MIDIHDR* header, UINT size);
    MMRESULT unprepare(MIDIHDR* header, UINT size);
    MMRESULT sendLong(MIDIHDR* header, UINT size);
    MMRESULT sendShort(DWORD message);
    MMRESULT reset();
    /** MIDIERR_STILLPLAYING while headers are queued on a present device. */
    MMRESULT close();

    /** Resets, writes to headers the program had freed, messages (a header's prepare, a long
        or a short message) offered for a device that was gone, and closes answered "still
        playing" by closeBusyTries, on every handle since the last clearCounts(). */
    static int getResetCount();
    static int getBusyCloses();
    static int getFreedHeaderWrites();
    static int getSendsToGoneDevice();
    static void clearCounts();

private:
    struct Shape
    {
        LPSTR data = nullptr;
        DWORD length = 0;
    };

    /** A message copied for the device, and whether its delivery waits out a stall first. */
    struct Delivery
    {
        juce::MidiMessage message;
        bool stallsFirst = false;
    };

    /** MMSYSERR_NODRIVER is due: the device is gone (counted). */
    bool refusedAsGone();
    void runSender();
    void runDeliverer();
    /** Hands a message to the device, in pieces when the settings ask (lock not held);
        false when the device was gone before the last piece. */
    bool deliver(const juce::MidiMessage& message);
    void stallUntilReset(std::unique_lock<std::mutex>& guard, const juce::MidiMessage& message);
    void sendOffs();
    /** Sets and clears header flags, if the header still is the one prepared (lock held). */
    bool writeFlags(MIDIHDR* header, DWORD set, DWORD clear);
    void finish(MIDIHDR* header, bool delivered);
    HANDLE self() { return (HANDLE)this; }

    const juce::MidiDeviceInfo busPort;
    const std::unique_ptr<midi::MidiOutputPort> output;
    const ClientCallback callback;
    const int doneDelayMs;
    const DriverSettings::VanishedSend vanishedSend;
    const bool doneWhenBuffered;
    const int deliveryJitterMs;
    const int stallDeliveryEvery;
    const int stallDeliveryMs;
    const int pieceBytes;
    const int pieceGapMs;
    const int stallAtLongMessage;
    const int closeBusyTries;
    const bool unprepareFails;
    const std::function<bool()> presence;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<MIDIHDR*> queue;
    MIDIHDR* inFlight = nullptr;
    bool closing = false;
    bool resetAsked = false;
    int longMessages = 0;
    int closeTries = 0;
    std::map<MIDIHDR*, Shape> prepared;
    std::deque<Delivery> deliveries;
    juce::Random jitter;
    std::thread sender, deliverer;
};

} // namespace winmmpedal
