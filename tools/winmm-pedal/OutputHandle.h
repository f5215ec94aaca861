#pragma once

#include "midi/MidiOutputPort.h"
#include "tools/winmm-pedal/ClientCallback.h"
#include "tools/winmm-pedal/DriverSettings.h"
#include "tools/winmm-pedal/WinMm.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace winmmpedal
{

/** An opened MIDI output as a WinMM driver keeps it. midiOutLongMsg queues the program's
    header; a thread of the handle's own hands each message to the device and marks its
    header done doneDelayMs later (and tells the program, as it asked when it opened).
    Once the device has vanished every call fails with MMSYSERR_NODRIVER, and a message in
    flight ends as the settings say: never marked done, or done although it never arrived. */
class OutputHandle
{
public:
    OutputHandle(juce::MidiDeviceInfo busPort, std::unique_ptr<midi::MidiOutputPort> output,
                 ClientCallback callback, const DriverSettings& settings,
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

private:
    void runSender();
    void finish(MIDIHDR* header, bool delivered);
    HANDLE self() { return (HANDLE)this; }

    const juce::MidiDeviceInfo busPort;
    const std::unique_ptr<midi::MidiOutputPort> output;
    const ClientCallback callback;
    const int doneDelayMs;
    const DriverSettings::VanishedSend vanishedSend;
    const std::function<bool()> presence;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<MIDIHDR*> queue;
    MIDIHDR* inFlight = nullptr;
    bool closing = false;
    std::thread sender;
};

} // namespace winmmpedal
