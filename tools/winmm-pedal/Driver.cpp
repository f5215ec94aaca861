/*
 * Answers WinMM calls for emulated MIDI devices on an in-memory bus, with the names, refusals,
 * blocked calls and faults its settings ask for. A port's id is its place in a list built anew for
 * each call, while an open handle keeps to its port's identifier. One recursive mutex guards the
 * settings and the handle maps; othersLock guards what the other devices received and is taken
 * after it where both are held. Calls into handles that may take long or call back are made
 * without the driver's lock. A JSON report follows the state, written by some calls directly and
 * otherwise by a polling thread.
 */
#include "tools/winmm-pedal/Driver.h"

#include "midi/SysExProtocol.h"
#include "tools/winmm-pedal/BlockDigest.h"

#include <algorithm>
#include <cstring>

namespace winmmpedal
{

namespace
{

// The longest name a WinMM device reports (MAXPNAMELEN with its terminating zero).
constexpr int longestName = MAXPNAMELEN - 1;
// The pause between two looks of the watcher, so a change may reach the report about a tenth of a
// second late.
constexpr int reportIntervalMs = 100;
// The placeholder maker and product ids every device reports.
constexpr WORD makerId = 0xFF;
constexpr WORD productId = 0x01;

// Empty when the variable is not set, which the constructor takes as not asked for.
juce::String environment(const char* name)
{
    return juce::SystemStats::getEnvironmentVariable(name, {});
}

template <typename Caps, typename Char>
void fillCaps(Caps& caps, const juce::String& name)
{
    caps.wMid = makerId;
    caps.wPid = productId;
    caps.vDriverVersion = 0x0100;
    // Zeroed in full first: a name is cut to longestName characters, so at least one zero is left
    // to end it.
    std::fill(std::begin(caps.szPname), std::end(caps.szPname), (Char)0);
    const auto shown = name.substring(0, longestName);
    for (int i = 0; i < shown.length(); ++i)
        caps.szPname[i] = (Char)shown[i];
}

template <typename Caps>
MMRESULT copyCaps(const Caps& caps, void* target, UINT size)
{
    if (target == nullptr)
        return MMSYSERR_INVALPARAM;
    // Never more than the caller's size, as a program may pass a shorter structure; it then gets
    // the first fields only.
    std::memcpy(target, &caps, std::min<size_t>(size, sizeof(Caps)));
    return MMSYSERR_NOERROR;
}

template <typename Caps, typename Char>
MMRESULT outputCaps(const juce::String& name, void* target, UINT size)
{
    Caps caps{};
    fillCaps<Caps, Char>(caps, name);
    // Goes by the shown name, so a name given in the settings can turn a port into a synth.
    caps.wTechnology = name.containsIgnoreCase("synth") ? MOD_SWSYNTH : MOD_MIDIPORT;
    caps.wChannelMask = 0xFFFF;
    return copyCaps(caps, target, size);
}

template <typename Caps, typename Char>
MMRESULT inputCaps(const juce::String& name, void* target, UINT size)
{
    Caps caps{};
    fillCaps<Caps, Char>(caps, name);
    return copyCaps(caps, target, size);
}

} // namespace

Driver& Driver::instance()
{
    // Never deleted: the program may call in until its last moment.
    static Driver* const driver = new Driver();
    return *driver;
}

// Without a settings file configure is not called, and no device is put on the bus here.
Driver::Driver()
    : reportPath(environment("PIVLEN_WINMM_REPORT"))
{
    const auto settingsFile = environment("PIVLEN_WINMM_SETTINGS");
    if (settingsFile.isNotEmpty())
        configure(DriverSettings::fromJson(juce::File(settingsFile).loadFileAsString()));
    if (reportPath.isNotEmpty())
    {
        // Written before the thread starts, so writtenState already describes a file when the
        // watcher first compares.
        writeReport();
        watcher = std::thread([this] { watchForChanges(); });
        // The thread loops until the process ends and uses this object all the while, which works
        // because instance never deletes it.
        watcher.detach();
    }
}

UINT Driver::countPorts(bool inputsWanted)
{
    return (UINT)list(inputsWanted).size();
}

// The index in this list is the id the program uses, so ids move up when an earlier port goes. The
// lock has to be recursive, since callers such as findListed hold it already.
std::vector<Driver::Listed> Driver::list(bool inputsWanted)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    std::vector<Listed> listed;
    for (const auto& port : inputsWanted ? ports.getInputs() : ports.getOutputs())
    {
        Listed entry;
        entry.busPort = port;
        entry.shownName = shownName(port.name, inputsWanted);
        // Stays empty when the settings ask for no paths; queryInterface then answers that it is
        // not supported.
        if (settings.interfacePaths)
            entry.interfacePath = "\\\\?\\SWD#PIVLENMIDI#" + port.identifier.toUpperCase() +
                                  "#{6994AD04-93EF-11D0-A3CC-00A0C9223196}";
        listed.push_back(entry);
    }
    return listed;
}

// Takes an id or an open handle in the same argument, as the WinMM calls do. The value is first
// looked up among the open handles of the wanted direction and only otherwise used as an index.
// found is left untouched when the answer is false.
bool Driver::findListed(bool inputsWanted, UINT_PTR idOrHandle, Listed& found)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    // A device's handle stands for its device, as long as the device is there.
    juce::String identifier;
    if (inputsWanted && inputs.count((void*)idOrHandle) != 0)
        identifier = inputs[(void*)idOrHandle]->getBusPort().identifier;
    if (!inputsWanted && outputs.count((void*)idOrHandle) != 0)
        identifier = outputs[(void*)idOrHandle]->getBusPort().identifier;

    const auto listed = list(inputsWanted);
    for (size_t i = 0; i < listed.size(); ++i)
    {
        // For a handle the identifier decides, so its port is found wherever it now stands in the
        // list, or not at all once it is gone. Otherwise 2 means the third port.
        if (identifier.isNotEmpty() ? listed[i].busPort.identifier == identifier : i == idOrHandle)
        {
            found = listed[i];
            return true;
        }
    }
    return false;
}

// Asked by open handles, through the callbacks given to them in openInput and openOutput, whether
// their port is still on the bus.
bool Driver::isListed(bool inputsWanted, const juce::String& identifier)
{
    for (const auto& port : inputsWanted ? ports.getInputs() : ports.getOutputs())
        if (port.identifier == identifier)
            return true;
    return false;
}

// The first rule that yields a name wins: a pedal's boot or normal port name, then another
// device's own name, then the bus name with the direction's suffix. An empty name in the settings
// counts as none and lets the next rule try.
juce::String Driver::shownName(const juce::String& busName, bool inputsWanted) const
{
    // Names and pedals pair up by index and the lists may differ in length: with 2 pedals and 1
    // set of names, the second pedal falls through to the suffix.
    for (size_t i = 0; i < settings.pedals.size() && i < settings.pedalPortNames.size(); ++i)
    {
        const auto& names = settings.pedalPortNames[i];
        const auto& pedal = settings.pedals[i];
        if (busName == pedal.bootPortName)
        {
            const auto& name = inputsWanted ? names.bootInput : names.bootOutput;
            if (name.isNotEmpty())
                return name;
        }
        if (busName == pedal.normalPortName)
        {
            const auto& name = inputsWanted ? names.normalInput : names.normalOutput;
            if (name.isNotEmpty())
                return name;
        }
    }
    for (const auto* devices : {&settings.devicesBefore, &settings.devicesAfter})
        for (const auto& device : *devices)
            if (busName == device.name)
            {
                const auto& name = inputsWanted ? device.inputName : device.outputName;
                if (name.isNotEmpty())
                    return name;
            }
    return busName + (inputsWanted ? settings.inputSuffix : settings.outputSuffix);
}

// Reads and sets firstRefusal without locking, so the caller must hold the lock. The ports may be
// listed by bus name or by shown name.
bool Driver::isHeld(const Listed& port)
{
    if (!settings.heldPorts.contains(port.busPort.name) &&
        !settings.heldPorts.contains(port.shownName))
        return false;
    const auto now = std::chrono::steady_clock::now();
    // One clock for all held ports, started by the first attempt to open any of them and not by
    // configure.
    if (!firstRefusal.has_value())
        firstRefusal = now;
    // A negative time holds the ports for good. With 500, an attempt 499 ms after the first is
    // refused and one at 500 ms goes through; with 0 not even the first is refused.
    if (settings.heldForMs >= 0 &&
        now - *firstRefusal >= std::chrono::milliseconds(settings.heldForMs))
        return false;
    ++refusedOpens;
    return true;
}

bool Driver::refusesSends()
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    // Measured from the last configure. With notReadyForMs at 0 nothing is refused, because the
    // elapsed time is never below zero.
    const auto elapsed = std::chrono::steady_clock::now() - configured;
    if (elapsed >= std::chrono::milliseconds(settings.notReadyForMs))
        return false;
    ++notReadyAnswers;
    return true;
}

// Keeps each port to one handle at a time: a second open gets MMSYSERR_ALLOCATED. The caller must
// hold the lock.
bool Driver::isOpen(const juce::String& identifier)
{
    for (const auto& entry : inputs)
        if (entry.second->getBusPort().identifier == identifier)
            return true;
    for (const auto& entry : outputs)
        if (entry.second->getBusPort().identifier == identifier)
            return true;
    return false;
}

MMRESULT Driver::getCaps(bool inputsWanted, UINT_PTR idOrHandle, void* caps, UINT size, bool wide)
{
    Listed found;
    if (!findListed(inputsWanted, idOrHandle, found))
        return MMSYSERR_BADDEVICEID;
    if (inputsWanted)
        return wide ? inputCaps<MIDIINCAPSW, WCHAR>(found.shownName, caps, size)
                    : inputCaps<MIDIINCAPSA, CHAR>(found.shownName, caps, size);
    return wide ? outputCaps<MIDIOUTCAPSW, WCHAR>(found.shownName, caps, size)
                : outputCaps<MIDIOUTCAPSA, CHAR>(found.shownName, caps, size);
}

// Asked in two steps: first for the size in bytes, then for the path itself, with param1 as the
// buffer and param2 as its size.
MMRESULT Driver::queryInterface(bool inputsWanted, UINT_PTR idOrHandle, UINT message,
                                DWORD_PTR param1, DWORD_PTR param2)
{
    if (message != DRV_QUERYDEVICEINTERFACESIZE && message != DRV_QUERYDEVICEINTERFACE)
        return MMSYSERR_NOTSUPPORTED;
    Listed found;
    if (!findListed(inputsWanted, idOrHandle, found))
        return MMSYSERR_BADDEVICEID;
    if (found.interfacePath.isEmpty())
        return MMSYSERR_NOTSUPPORTED;

    const auto wide = found.interfacePath.toWideCharPointer();
    // The terminating zero is included: a path of 50 characters needs 51 x 2 = 102 bytes. The
    // pointer belongs to found's string, so found has to live until the copy below.
    const auto bytes = (ULONG)((wcslen(wide) + 1) * sizeof(WCHAR));
    if (message == DRV_QUERYDEVICEINTERFACESIZE)
    {
        if (param1 == 0)
            return MMSYSERR_INVALPARAM;
        *reinterpret_cast<ULONG*>(param1) = bytes;
        return MMSYSERR_NOERROR;
    }
    if (param1 == 0 || param2 < bytes)
        return MMSYSERR_INVALPARAM;
    std::memcpy(reinterpret_cast<void*>(param1), wide, bytes);
    return MMSYSERR_NOERROR;
}

// Unlike findListed this accepts open handles only. The id is the port's present place: a port
// opened as 2 answers 1 once an earlier one has gone.
MMRESULT Driver::getId(bool inputsWanted, HANDLE handle, UINT* id)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    juce::String identifier;
    if (inputsWanted && inputs.count(handle) != 0)
        identifier = inputs[handle]->getBusPort().identifier;
    else if (!inputsWanted && outputs.count(handle) != 0)
        identifier = outputs[handle]->getBusPort().identifier;
    else
        return MMSYSERR_INVALHANDLE;

    const auto listed = list(inputsWanted);
    for (size_t i = 0; i < listed.size(); ++i)
    {
        if (listed[i].busPort.identifier == identifier)
        {
            if (id == nullptr)
                return MMSYSERR_INVALPARAM;
            *id = (UINT)i;
            return MMSYSERR_NOERROR;
        }
    }
    // The handle is still valid here, but its port is no longer on the bus.
    return MMSYSERR_NODRIVER;
}

MMRESULT Driver::openInput(HMIDIIN* handle, UINT id, DWORD_PTR callback, DWORD_PTR instance,
                           DWORD flags)
{
    if (handle == nullptr)
        return MMSYSERR_INVALPARAM;
    std::shared_ptr<InputHandle> opened;
    {
        const std::lock_guard<std::recursive_mutex> guard(lock);
        const auto listed = list(true);
        if (id >= listed.size())
            return MMSYSERR_BADDEVICEID;
        const auto port = listed[id].busPort;
        // isHeld comes first, so an attempt on a held port is counted in refusedOpens even when
        // the port is open already.
        if (isHeld(listed[id]) || isOpen(port.identifier))
            return MMSYSERR_ALLOCATED;

        opened = std::make_shared<InputHandle>(
            port, ClientCallback(flags, callback, instance), settings, inputFaults,
            [this, identifier = port.identifier] { return isListed(true, identifier); });
        // The object's address serves as the handle, and the map's shared pointer keeps the object
        // alive while the program has it.
        inputs[opened.get()] = opened;
    }
    *handle = (HMIDIIN)opened.get();
    // Done without the lock, and with the handle already in the map and given to the program, so a
    // callback made meanwhile could look it up. If it fails, the entry is taken out again and the
    // port can be opened anew.
    if (!opened->attach(ports))
    {
        const std::lock_guard<std::recursive_mutex> guard(lock);
        inputs.erase(opened.get());
        return MMSYSERR_NODRIVER;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT Driver::openOutput(HMIDIOUT* handle, UINT id, DWORD_PTR callback, DWORD_PTR instance,
                            DWORD flags)
{
    if (handle == nullptr)
        return MMSYSERR_INVALPARAM;
    const std::lock_guard<std::recursive_mutex> guard(lock);
    const auto listed = list(false);
    // The mapper plays through the software synth, when there is one.
    if (id == MIDI_MAPPER)
        for (size_t i = 0; i < listed.size(); ++i)
            if (listed[i].shownName.containsIgnoreCase("GS Wavetable"))
                id = (UINT)i;
    // MIDI_MAPPER is the largest UINT, so when no synth was found above it is still out of range
    // and is refused here.
    if (id >= listed.size())
        return MMSYSERR_BADDEVICEID;

    const auto port = listed[id].busPort;
    if (isHeld(listed[id]) || isOpen(port.identifier))
        return MMSYSERR_ALLOCATED;
    auto output = ports.openOutput(port.identifier);
    // The port can leave the bus between the listing and this open.
    if (output == nullptr)
        return MMSYSERR_NODRIVER;

    // An empty list means that each output closes busy; otherwise only those named in it, by bus
    // name or shown name. The others get 0 tries.
    const bool closesBusy = settings.closeBusyPorts.isEmpty() ||
                            settings.closeBusyPorts.contains(port.name) ||
                            settings.closeBusyPorts.contains(listed[id].shownName);
    auto opened = std::make_shared<OutputHandle>(
        port, std::move(output), ClientCallback(flags, callback, instance), settings,
        closesBusy ? settings.closeBusyTries : 0,
        [this, identifier = port.identifier] { return isListed(false, identifier); });
    outputs[opened.get()] = opened;
    *handle = (HMIDIOUT)opened.get();
    return MMSYSERR_NOERROR;
}

// Hands out a shared pointer, so the device outlives the unlock even if another thread closes the
// handle meanwhile. An unknown handle gives null and adds no entry to the map.
template <typename Handles>
typename Handles::mapped_type Driver::findHandle(Handles& handles, void* handle)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    const auto found = handles.find(handle);
    return found != handles.end() ? found->second : nullptr;
}

std::shared_ptr<InputHandle> Driver::findInput(HMIDIIN handle)
{
    return findHandle(inputs, handle);
}

std::shared_ptr<OutputHandle> Driver::findOutput(HMIDIOUT handle)
{
    return findHandle(outputs, handle);
}

// close runs without the lock held. When it reports an error the handle stays in the map, so the
// program can try to close it again.
template <typename Handles>
MMRESULT Driver::closeHandle(Handles& handles, void* handle)
{
    auto device = findHandle(handles, handle);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    const auto result = device->close();
    if (result != MMSYSERR_NOERROR)
        return result;
    {
        const std::lock_guard<std::recursive_mutex> guard(lock);
        handles.erase(handle);
    }
    // This reference goes before the report is written, so the device is not kept alive just for
    // the writing.
    device.reset();
    writeReport();
    return MMSYSERR_NOERROR;
}

// An unknown handle holds nothing up; the call itself then answers for it.
void Driver::holdIfBlocked(const char* call, HMIDIOUT handle)
{
    if (auto output = findOutput(handle))
        holdIfBlocked(call, output->getBusPort().name, false);
}

void Driver::holdIfBlocked(const char* call, HMIDIIN handle)
{
    if (auto input = findInput(handle))
        holdIfBlocked(call, input->getBusPort().name, true);
}

// For calls that name a port by id. An id out of range returns at once and counts for no rule.
void Driver::holdIfBlocked(const char* call, bool inputsWanted, UINT id)
{
    juce::String busName;
    {
        const std::lock_guard<std::recursive_mutex> guard(lock);
        const auto listed = list(inputsWanted);
        if (id >= listed.size())
            return;
        busName = listed[id].busPort.name;
    }
    holdIfBlocked(call, busName, inputsWanted);
}

// Counts the call against each matching rule and then waits if one applies. The wait is outside
// the lock, so other threads' calls and the watcher go on meanwhile.
void Driver::holdIfBlocked(const char* call, const juce::String& busName, bool inputsWanted)
{
    std::optional<int> blockMs;
    {
        const std::lock_guard<std::recursive_mutex> guard(lock);
        const auto shown = shownName(busName, inputsWanted);
        // configure clears the counts, and the resize brings them back as zeros, one per rule.
        blockedCallCounts.resize(settings.blockedCalls.size());
        for (size_t i = 0; i < settings.blockedCalls.size(); ++i)
        {
            const auto& blocked = settings.blockedCalls[i];
            if (blocked.call != call || (blocked.port != busName && blocked.port != shown))
                continue;
            // Counted even when an earlier rule has already set the time, so each rule's range
            // refers to all its matching calls. With from 2 and to 3, the second and third calls
            // block while the first and fourth pass; a to of 0 or less sets no upper end.
            const int count = ++blockedCallCounts[i];
            const bool inRange = count >= blocked.from && (blocked.to <= 0 || count <= blocked.to);
            if (inRange && !blockMs.has_value())
                blockMs = blocked.ms;
        }
    }
    if (!blockMs.has_value())
        return;
    // Counted and reported before the wait, as a negative time means that the call never returns.
    ++blockedCalls;
    writeReport();
    if (*blockMs >= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(*blockMs));
    else
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
}

MMRESULT Driver::closeInput(HMIDIIN handle)
{
    const auto result = closeHandle(inputs, handle);
    // closeHandle returns early on this answer without a report, so the count is written here.
    // Outputs keep their own count of busy closes in OutputHandle.
    if (result == MIDIERR_STILLPLAYING)
    {
        ++busyInputCloses;
        writeReport();
    }
    return result;
}

MMRESULT Driver::closeOutput(HMIDIOUT handle)
{
    return closeHandle(outputs, handle);
}

// Starts over with new devices and zeroed counts, all under the lock, so no call that takes it
// sees half of the change. Handles that are open stay in the maps.
void Driver::configure(const DriverSettings& newSettings)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    removeDevices();
    OutputHandle::clearCounts();
    settings = newSettings;
    // Starts the not-ready time that refusesSends measures.
    configured = std::chrono::steady_clock::now();
    firstRefusal.reset();
    inputFaults.longErrors = 0;
    inputFaults.shortErrors = 0;
    inputFaults.realTimeBytes = 0;
    notReadyAnswers = 0;
    refusedOpens = 0;
    blockedCalls = 0;
    busyInputCloses = 0;
    blockedCallCounts.clear();
    // Devices go onto the bus in this order: those before the pedals, the pedals, those after.
    addOthers(settings.devicesBefore);
    for (const auto& pedal : settings.pedals)
        pedals.push_back(std::make_unique<emulator::PedalEmulator>(ports, pedal));
    addOthers(settings.devicesAfter);
}

// The ports are removed before the entries are destroyed, because each output's receiver holds a
// raw pointer to its entry. An empty identifier means the device has no port in that direction.
void Driver::removeDevices()
{
    pedals.clear();
    for (const auto& other : others)
    {
        if (other->inputId.isNotEmpty())
            ports.removePort(other->inputId);
        if (other->outputId.isNotEmpty())
            ports.removePort(other->outputId);
    }
    const std::lock_guard<std::mutex> guard(othersLock);
    others.clear();
}

void Driver::addOthers(const std::vector<OtherDevice>& devices)
{
    for (const auto& device : devices)
    {
        auto other = std::make_unique<Other>();
        other->device = device;
        // Remains valid after the move into others: the unique pointer moves, the object it owns
        // does not.
        auto* raw = other.get();
        if (device.hasInput)
            other->inputId = ports.addInput(device.name);
        if (device.hasOutput)
            other->outputId = ports.addOutput(
                device.name,
                [this, raw](const juce::MidiMessage& m)
                {
                    // The same lock under which report and fingerprint read this list.
                    const std::lock_guard<std::mutex> guard(othersLock);
                    raw->received.push_back(
                        {juce::Array<juce::uint8>(m.getRawData(), m.getRawDataSize()),
                         std::chrono::steady_clock::now()});
                });
        const std::lock_guard<std::mutex> guard(othersLock);
        others.push_back(std::move(other));
    }
}

// Looks for the bus name, not the shown one, and uses the first input that has it. False when
// there is none or the bus does not deliver.
bool Driver::sendFromDevice(const juce::String& name, const juce::MidiMessage& message)
{
    for (const auto& port : ports.getInputs())
        if (port.name == name)
            return ports.sendToInput(port.identifier, message);
    return false;
}

juce::var Driver::describeReceived(const std::vector<emulator::ReceivedMessage>& received) const
{
    namespace sysex = midi::sysex;
    // Start, header, command and parameter come before a data block's packed bytes.
    constexpr int packedBlockOffset = 1 + sysex::headerSize + 2;
    juce::Array<juce::var> list;
    for (const auto& message : received)
    {
        // Reference counted by JUCE: the var made from it at the end of the turn takes it over, so
        // nothing is deleted here.
        auto* entry = new juce::DynamicObject();
        const auto& bytes = message.bytes;
        entry->setProperty(
            "ms", std::chrono::duration<double, std::milli>(message.arrival - started).count());
        entry->setProperty("size", bytes.size());
        entry->setProperty("pieces", message.pieces);
        entry->setProperty("gapMs",
                           std::chrono::duration<double, std::milli>(message.longestGap).count());
        // An empty message has no first or last byte, so those properties are left out.
        if (!bytes.isEmpty())
        {
            entry->setProperty("first", bytes.getFirst());
            entry->setProperty("last", bytes.getLast());
        }
        if (bytes.size() > sysex::commandOffset + 1 && bytes[0] == sysex::start)
            entry->setProperty("command", bytes[1 + sysex::commandOffset]);
        // Asks for one byte more than the index needs, so a message's last byte is never reported
        // as its parameter.
        if (bytes.size() > sysex::commandOffset + 3 && bytes[0] == sysex::start)
            entry->setProperty("parameter", bytes[2 + sysex::commandOffset]);
        if (bytes.size() > packedBlockOffset + 3 &&
            bytes[1 + sysex::commandOffset] == sysex::dataBlock)
        {
            const auto block = sysex::unpack(bytes.getRawDataPointer() + packedBlockOffset, 3);
            // The block number is the first two unpacked bytes, high byte first: 0x01 and 0x02
            // give 258.
            entry->setProperty("block", (block[0] << 8) | block[1]);
        }
        list.add(juce::var(entry));
    }
    return list;
}

// Each flash block is given by number, write count and digest, so two contents can be compared
// without the bytes being in the report.
juce::var Driver::describePedal(const emulator::PedalEmulator& pedal) const
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty("present", pedal.isPresent());
    entry->setProperty("bootMode", pedal.isBootMode());
    entry->setProperty("installedNumber", (int)pedal.getInstalledNumber());
    entry->setProperty("restarts", pedal.getRestartCount());
    entry->setProperty("lost", pedal.getLostCount());
    entry->setProperty("rejected", pedal.getRejectedCount());

    juce::Array<juce::var> flash;
    for (const auto& [number, block] : pedal.getFlash())
    {
        auto* written = new juce::DynamicObject();
        written->setProperty("block", number);
        written->setProperty("writes", block.writes);
        written->setProperty("digest",
                             blockDigest(block.payload.getRawDataPointer(), block.payload.size()));
        flash.add(juce::var(written));
    }
    entry->setProperty("flash", flash);
    entry->setProperty("received", describeReceived(pedal.getReceived()));
    return juce::var(entry);
}

// Holds the lock throughout, so pedals and handles cannot be exchanged while they are described.
juce::String Driver::report()
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    auto* root = new juce::DynamicObject();
    juce::Array<juce::var> pedalList;
    for (const auto& pedal : pedals)
        pedalList.add(describePedal(*pedal));
    root->setProperty("pedals", pedalList);

    juce::Array<juce::var> otherList;
    {
        const std::lock_guard<std::mutex> othersGuard(othersLock);
        for (const auto& other : others)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty("name", other->device.name);
            entry->setProperty("received", describeReceived(other->received));
            otherList.add(juce::var(entry));
        }
    }
    root->setProperty("devices", otherList);

    // Adds up the inputs open now; a handle's count leaves the sum when it is closed.
    int dropped = 0;
    for (const auto& input : inputs)
        dropped += input.second->getDroppedCount();
    root->setProperty("droppedSysEx", dropped);
    root->setProperty("openHandles", (int)(inputs.size() + outputs.size()));
    root->setProperty("longErrors", inputFaults.longErrors.load());
    root->setProperty("shortErrors", inputFaults.shortErrors.load());
    root->setProperty("realTimeBytes", inputFaults.realTimeBytes.load());
    root->setProperty("notReadyAnswers", notReadyAnswers.load());
    root->setProperty("refusedOpens", refusedOpens.load());
    root->setProperty("blockedCalls", blockedCalls.load());
    root->setProperty("busyInputCloses", busyInputCloses.load());
    // These four are kept for the OutputHandle class as a whole, so they include handles already
    // closed; configure clears them.
    root->setProperty("resets", OutputHandle::getResetCount());
    root->setProperty("busyCloses", OutputHandle::getBusyCloses());
    root->setProperty("freedHeaderWrites", OutputHandle::getFreedHeaderWrites());
    root->setProperty("sendsToGoneDevice", OutputHandle::getSendsToGoneDevice());
    return juce::JSON::toString(juce::var(root));
}

void Driver::writeReport()
{
    if (reportPath.isEmpty())
        return;
    // The fingerprint is taken before the text, so a change that comes in between counts as
    // not yet written and the watcher writes again.
    const auto state = fingerprint();
    const auto text = report();
    // Two writers may get here in either order. If the older text lands last, writtenState is the
    // older one too, so the watcher sees a difference and writes again.
    const std::lock_guard<std::mutex> guard(reportLock);
    // Written beside the report and moved over it in one step (a rename): a reader never finds
    // the report missing or half written, as it did while the framework's replace deleted the
    // old file first under Wine, and a program that ends mid-write leaves the last whole one.
    const juce::File target(reportPath);
    const auto next = target.getSiblingFile(target.getFileName() + ".next");
    // writtenState changes only when both steps succeed, so after a failed write the watcher tries
    // again at its next look.
    if (next.replaceWithText(text) &&
        MoveFileExW(next.getFullPathName().toWideCharPointer(),
                    target.getFullPathName().toWideCharPointer(), MOVEFILE_REPLACE_EXISTING))
        writtenState = state;
}

// Condenses what the report depends on into one number, cheap enough to compute at each look.
// Multiplying by 31 before each addition makes a value's place count, so the same change in two
// different pedals gives different results.
juce::int64 Driver::fingerprint()
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    juce::int64 value = (juce::int64)(inputs.size() + outputs.size());
    for (const auto& input : inputs)
        value = value * 31 + input.second->getDroppedCount();
    value = value * 31 + inputFaults.longErrors + inputFaults.shortErrors +
            inputFaults.realTimeBytes + notReadyAnswers + refusedOpens + blockedCalls +
            busyInputCloses;
    // The three smaller parts fill the space below the message count: 3 messages, 1 restart,
    // present and in boot mode add 24 + 4 + 2 + 1 = 31.
    for (const auto& pedal : pedals)
        value = value * 31 + (juce::int64)pedal->getReceived().size() * 8 +
                pedal->getRestartCount() * 4 + (pedal->isPresent() ? 2 : 0) +
                (pedal->isBootMode() ? 1 : 0);
    const std::lock_guard<std::mutex> othersGuard(othersLock);
    for (const auto& other : others)
        value = value * 31 + (juce::int64)other->received.size();
    return value;
}

// Opens, refusals and messages reaching a pedal write no report themselves; this loop finds them
// by polling.
void Driver::watchForChanges()
{
    // Compared with what the file holds, not with what this thread saw when it started: the
    // driver is created by the program's first call, and on a loaded machine the program may
    // have opened and probed the pedal before this thread first runs; a baseline taken then
    // would hide that change from the report for good.
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(reportIntervalMs));
        // While nothing changes the file is left alone.
        if (fingerprint() != writtenState)
            writeReport();
    }
}

} // namespace winmmpedal
