#include "tools/winmm-pedal/DriverSettings.h"

#include "model/FirmwareClass.h"
#include "model/Model.h"

namespace winmmpedal
{

namespace
{

// A key that is present wins even when its value is null: {"heldForMs": null} gives 0, not the
// fallback.
int intOr(const juce::var& object, const char* key, int fallback)
{
    return object.hasProperty(key) ? (int)object[key] : fallback;
}

bool boolOr(const juce::var& object, const char* key, bool fallback)
{
    return object.hasProperty(key) ? (bool)object[key] : fallback;
}

juce::String stringOr(const juce::var& object, const char* key, const juce::String& fallback)
{
    return object.hasProperty(key) ? object[key].toString() : fallback;
}

// A setting read into its field, which keeps its value when the setting is absent.
void readInto(const juce::var& object, const char* key, int& field)
{
    field = intOr(object, key, field);
}

void readInto(const juce::var& object, const char* key, bool& field)
{
    field = boolOr(object, key, field);
}

void readInto(const juce::var& object, const char* key, juce::String& field)
{
    field = stringOr(object, key, field);
}

// Appends instead of replacing, so it suits fields that start out empty. A value that is not an
// array, such as a single name as plain text, leaves the field as it was.
void readInto(const juce::var& object, const char* key, juce::StringArray& field)
{
    if (auto* names = object[key].getArray())
        for (const auto& name : *names)
            field.add(name.toString());
}

std::vector<BlockedCall> readBlockedCalls(const juce::var& list)
{
    std::vector<BlockedCall> calls;
    if (auto* array = list.getArray())
        for (const auto& entry : *array)
        {
            BlockedCall call;
            readInto(entry, "port", call.port);
            readInto(entry, "call", call.call);
            readInto(entry, "from", call.from);
            readInto(entry, "to", call.to);
            readInto(entry, "ms", call.ms);
            calls.push_back(call);
        }
    return calls;
}

// The braces fill OtherDevice by position, so the order here must follow its members: swapping the
// two flags or the two shown names would still compile.
std::vector<OtherDevice> readDevices(const juce::var& list)
{
    std::vector<OtherDevice> devices;
    if (auto* array = list.getArray())
        for (const auto& entry : *array)
            devices.push_back({stringOr(entry, "name", "MIDI device"),
                               boolOr(entry, "hasInput", true), boolOr(entry, "hasOutput", true),
                               stringOr(entry, "inputName", {}),
                               stringOr(entry, "outputName", {})});
    return devices;
}

emulator::PedalSettings readPedal(const juce::var& entry)
{
    // Built on the first pedal read and shared by later ones.
    static const FirmwareClass image;
    emulator::PedalSettings pedal;
    // The cast keeps the low 16 bits, so 65537 would become 1.
    pedal.midiId = (juce::uint16)intOr(entry, "midiId", model::Model::readMidiId(image));
    pedal.newNumber = intOr(entry, "newNumber", image.getSvnNumber());
    readInto(entry, "installedNumber", pedal.installedNumber);
    readInto(entry, "bootMode", pedal.bootMode);
    readInto(entry, "bootPortName", pedal.bootPortName);
    readInto(entry, "normalPortName", pedal.normalPortName);
    readInto(entry, "answersProbe", pedal.answersProbe);
    readInto(entry, "returnsAfterRestart", pedal.returnsAfterRestart);
    readInto(entry, "vanishAfterBlocks", pedal.vanishAfterBlocks);
    readInto(entry, "unansweredReads", pedal.unansweredReads);
    // The three durations are stored in pedal.times, but their keys stand directly in the pedal's
    // entry, not in a nested object.
    readInto(entry, "eraseMs", pedal.times.eraseMs);
    readInto(entry, "blockWriteMs", pedal.times.blockWriteMs);
    readInto(entry, "restartMs", pedal.times.restartMs);
    readInto(entry, "bootloaderMaxGapMs", pedal.bootloaderMaxGapMs);
    return pedal;
}

// Filled by position too, boot pair first. The keys come from the same pedal entry that readPedal
// reads.
PedalPortNames readPortNames(const juce::var& entry)
{
    return {stringOr(entry, "bootInputName", {}), stringOr(entry, "bootOutputName", {}),
            stringOr(entry, "normalInputName", {}), stringOr(entry, "normalOutputName", {})};
}

} // namespace

DriverSettings DriverSettings::fromJson(const juce::String& json)
{
    const auto root = juce::JSON::parse(json);
    DriverSettings settings;
    settings.devicesBefore = readDevices(root["devicesBefore"]);
    settings.devicesAfter = readDevices(root["devicesAfter"]);
    if (auto* pedals = root["pedals"].getArray())
        for (const auto& entry : *pedals)
        {
            // Both lists grow together, so pedalPortNames[i] belongs to pedals[i]; skipping one
            // push would shift the names of the pedals after it.
            settings.pedals.push_back(readPedal(entry));
            settings.pedalPortNames.push_back(readPortNames(entry));
        }

    readInto(root, "doneDelayMs", settings.doneDelayMs);
    readInto(root, "bufferFillBytes", settings.bufferFillBytes);
    // Only this exact text switches the behaviour; a misspelt value silently keeps neverDone.
    if (stringOr(root, "vanishedSend", {}) == "doneWithError")
        settings.vanishedSend = VanishedSend::doneWithError;
    readInto(root, "heldPorts", settings.heldPorts);
    readInto(root, "heldForMs", settings.heldForMs);
    settings.inputSuffix = stringOr(root, "inputSuffix", {});
    settings.outputSuffix = stringOr(root, "outputSuffix", {});
    readInto(root, "interfacePaths", settings.interfacePaths);
    readInto(root, "damagedSysExEvery", settings.damagedSysExEvery);
    readInto(root, "badShortEvery", settings.badShortEvery);
    readInto(root, "realTimeEveryBytes", settings.realTimeEveryBytes);
    if (auto* bytes = root["realTimeBytes"].getArray())
    {
        // The field starts with two default bytes, which would otherwise stay ahead of the listed
        // ones. JSON has no hexadecimal numbers, so 0xF8 is written as 248. An empty array leaves
        // no bytes at all.
        settings.realTimeBytes.clear();
        for (const auto& byte : *bytes)
            settings.realTimeBytes.push_back((juce::uint8)(int)byte);
    }
    readInto(root, "notReadyForMs", settings.notReadyForMs);
    readInto(root, "doneWhenBuffered", settings.doneWhenBuffered);
    readInto(root, "deliveryJitterMs", settings.deliveryJitterMs);
    readInto(root, "stallDeliveryEvery", settings.stallDeliveryEvery);
    readInto(root, "stallDeliveryMs", settings.stallDeliveryMs);
    readInto(root, "longMessagePieceBytes", settings.longMessagePieceBytes);
    readInto(root, "longMessagePieceGapMs", settings.longMessagePieceGapMs);
    readInto(root, "stallAtLongMessage", settings.stallAtLongMessage);
    readInto(root, "closeBusyTries", settings.closeBusyTries);
    readInto(root, "closeBusyPorts", settings.closeBusyPorts);
    readInto(root, "unprepareFails", settings.unprepareFails);
    settings.blockedCalls = readBlockedCalls(root["blockedCalls"]);
    readInto(root, "goneInputCloseBusy", settings.goneInputCloseBusy);
    return settings;
}

} // namespace winmmpedal
