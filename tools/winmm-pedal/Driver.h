#pragma once

#include "tools/emulator/PedalEmulator.h"
#include "tools/emulator/VirtualMidiPorts.h"
#include "tools/winmm-pedal/DriverSettings.h"
#include "tools/winmm-pedal/InputHandle.h"
#include "tools/winmm-pedal/OutputHandle.h"
#include "tools/winmm-pedal/WinMm.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace winmmpedal
{

/** The stand-in MIDI driver of one process: emulated pedals and other devices on in-memory
    ports, listed to the program as WinMM devices in the order the ports were added, and the
    handles the program opened on them.

    Created on first use from the JSON file named by PIVLEN_WINMM_SETTINGS (no devices
    without it); the state of every device is written as JSON to the file named by
    PIVLEN_WINMM_REPORT whenever it changes and whenever a handle is closed. It lives until
    the process ends. Thread-safe; no call blocks on the program's callbacks while holding
    the driver's lock. */
class Driver
{
public:
    static Driver& instance();

    UINT countPorts(bool inputs);
    MMRESULT getCaps(bool inputs, UINT_PTR idOrHandle, void* caps, UINT size, bool wide);
    MMRESULT queryInterface(bool inputs, UINT_PTR idOrHandle, UINT message, DWORD_PTR param1,
                            DWORD_PTR param2);
    MMRESULT getId(bool inputs, HANDLE handle, UINT* id);

    MMRESULT openInput(HMIDIIN* handle, UINT id, DWORD_PTR callback, DWORD_PTR instance,
                       DWORD flags);
    MMRESULT openOutput(HMIDIOUT* handle, UINT id, DWORD_PTR callback, DWORD_PTR instance,
                        DWORD flags);
    std::shared_ptr<InputHandle> findInput(HMIDIIN handle);
    std::shared_ptr<OutputHandle> findOutput(HMIDIOUT handle);
    MMRESULT closeInput(HMIDIIN handle);
    MMRESULT closeOutput(HMIDIOUT handle);

    /** Replaces every device by those of the settings; handles on the old ones are dead. */
    void configure(const DriverSettings& settings);
    /** Sends bytes from the input port of the device with this name to the program. */
    bool sendFromDevice(const juce::String& name, const juce::MidiMessage& message);
    /** Every device's state as JSON. */
    juce::String report();
    /** Whether sends are to be answered MIDIERR_NOTREADY now (counted when they are). */
    bool refusesSends();

    /** Blocks the calling thread as the settings' blockedCalls ask for this call on this
        port (by handle, or by device id for an open), outside the driver's lock; counted. */
    void holdIfBlocked(const char* call, HMIDIOUT handle);
    void holdIfBlocked(const char* call, HMIDIIN handle);
    void holdIfBlocked(const char* call, bool inputs, UINT id);

private:
    struct Listed
    {
        juce::MidiDeviceInfo busPort;
        juce::String shownName;
        juce::String interfacePath;
    };

    struct Other
    {
        OtherDevice device;
        juce::String inputId, outputId;
        std::vector<emulator::ReceivedMessage> received;
    };

    Driver();

    /** The open device of a handle in handles (inputs or outputs), or none. */
    template <typename Handles>
    typename Handles::mapped_type findHandle(Handles& handles, void* handle);
    /** Closes the device of a handle in handles and forgets the handle when it closed. */
    template <typename Handles>
    MMRESULT closeHandle(Handles& handles, void* handle);

    std::vector<Listed> list(bool inputs);
    bool findListed(bool inputs, UINT_PTR idOrHandle, Listed& found);
    bool isListed(bool inputs, const juce::String& identifier);
    juce::String shownName(const juce::String& busName, bool inputs) const;
    bool isHeld(const Listed& port);
    bool isOpen(const juce::String& identifier);
    void holdIfBlocked(const char* call, const juce::String& busName, bool inputs);
    void removeDevices();
    void addOthers(const std::vector<OtherDevice>& devices);
    void noteOtherMessage(size_t index, const juce::MidiMessage& message);
    juce::var describePedal(const emulator::PedalEmulator& pedal) const;
    juce::var describeReceived(const std::vector<emulator::ReceivedMessage>& received) const;
    void writeReport();
    void watchForChanges();
    juce::int64 fingerprint();

    std::recursive_mutex lock;
    DriverSettings settings;
    emulator::VirtualMidiPorts ports;
    std::vector<std::unique_ptr<emulator::PedalEmulator>> pedals;
    std::vector<std::unique_ptr<Other>> others;
    std::mutex othersLock;
    std::map<void*, std::shared_ptr<InputHandle>> inputs;
    std::map<void*, std::shared_ptr<OutputHandle>> outputs;

    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // Holds and busy times count from here: a test process configures its driver many times.
    std::chrono::steady_clock::time_point configured = started;
    // When the program first met a held port: the other program lets go heldForMs later, so a
    // hold meets the program's retries however long it took to get there.
    std::optional<std::chrono::steady_clock::time_point> firstRefusal;
    InputHandle::Faults inputFaults;
    std::atomic<int> notReadyAnswers{0}, refusedOpens{0}, blockedCalls{0}, busyInputCloses{0};
    // How many calls each of settings.blockedCalls has seen.
    std::vector<int> blockedCallCounts;
    const juce::String reportPath;
    std::mutex reportLock;
    // The fingerprint of the state that the report file holds; none before the first write.
    std::atomic<juce::int64> writtenState{-1};
    std::thread watcher;
};

} // namespace winmmpedal
