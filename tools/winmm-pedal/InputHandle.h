#pragma once

#include "midi/MidiPorts.h"
#include "tools/winmm-pedal/ClientCallback.h"
#include "tools/winmm-pedal/DriverSettings.h"
#include "tools/winmm-pedal/WinMm.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace winmmpedal
{

/** An opened MIDI input as a WinMM driver keeps it. Between midiInStart and midiInStop,
    the device's messages reach the program's callback on the port's own delivery thread:
    short ones as MIM_DATA, SysEx written into the buffers the program added, in the order
    it added them, at most bufferFillBytes to a buffer (all it holds when 0), one MIM_LONGDATA
    per buffer. SysEx with no buffer left to take it is dropped (MIM_LONGERROR is not sent:
    there is no header to give). The settings' input faults come on top: damaged copies ending
    in MIM_LONGERROR, MIM_ERROR, real-time bytes as MIM_DATA amid a SysEx. Once the device has
    vanished every call fails with MMSYSERR_NODRIVER, and with goneInputCloseBusy its close
    answers MIDIERR_STILLPLAYING for good. */
class InputHandle final : public juce::MidiInputCallback
{
public:
    /** What the inputs of a driver told the program beyond the device's own messages. */
    struct Faults
    {
        std::atomic<int> longErrors{0}, shortErrors{0}, realTimeBytes{0};
    };

    /** faults outlives the handle. */
    InputHandle(juce::MidiDeviceInfo busPort, ClientCallback callback,
                const DriverSettings& settings, Faults& faults, std::function<bool()> isPresent);
    ~InputHandle() override;

    /** Opens the bus port; false when it is gone. */
    bool attach(midi::MidiPorts& ports);

    const juce::MidiDeviceInfo& getBusPort() const { return busPort; }
    bool isPresent() const { return presence(); }
    int getDroppedCount() const { return dropped; }

    MMRESULT prepare(MIDIHDR* header, UINT size);
    MMRESULT unprepare(MIDIHDR* header, UINT size);
    MMRESULT addBuffer(MIDIHDR* header, UINT size);
    MMRESULT start();
    MMRESULT stop();
    MMRESULT reset();
    /** MIDIERR_STILLPLAYING while buffers are queued on a present device. */
    MMRESULT close();

private:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;
    void deliverSysEx(const juce::uint8* bytes, int size, DWORD_PTR timeStamp, UINT lastMessage);
    int nextRealTimeAt(int position, int size) const;
    void sendRealTime(DWORD_PTR timeStamp);
    void sendFaultsAhead(const juce::uint8* bytes, int size, DWORD_PTR timeStamp);
    DWORD_PTR timeStamp() const;
    HANDLE self() { return (HANDLE)this; }

    const juce::MidiDeviceInfo busPort;
    const ClientCallback callback;
    const int fillBytes;
    const int damagedSysExEvery, badShortEvery, realTimeEveryBytes;
    const bool busyOnceGone;
    const std::vector<juce::uint8> realTimeBytes;
    Faults& faults;
    const std::function<bool()> presence;

    std::mutex lock;
    std::deque<MIDIHDR*> buffers;
    std::atomic<bool> started{false};
    std::atomic<DWORD> startTick{0};
    std::atomic<int> dropped{0};
    // Touched on the port's delivery thread only.
    int sysExCount = 0;
    size_t realTimeNext = 0;
    std::unique_ptr<midi::MidiInputPort> port;
};

} // namespace winmmpedal
