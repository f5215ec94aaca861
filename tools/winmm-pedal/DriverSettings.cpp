#include "tools/winmm-pedal/DriverSettings.h"

#include "model/FirmwareClass.h"
#include "model/Model.h"

namespace winmmpedal
{

namespace
{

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
    static const FirmwareClass image;
    emulator::PedalSettings pedal;
    pedal.midiId = (juce::uint16)intOr(entry, "midiId", model::Model::readMidiId(image));
    pedal.newNumber = intOr(entry, "newNumber", image.getSvnNumber());
    pedal.installedNumber = intOr(entry, "installedNumber", pedal.installedNumber);
    pedal.bootMode = boolOr(entry, "bootMode", pedal.bootMode);
    pedal.bootPortName = stringOr(entry, "bootPortName", pedal.bootPortName);
    pedal.normalPortName = stringOr(entry, "normalPortName", pedal.normalPortName);
    pedal.answersProbe = boolOr(entry, "answersProbe", pedal.answersProbe);
    pedal.returnsAfterRestart = boolOr(entry, "returnsAfterRestart", pedal.returnsAfterRestart);
    pedal.vanishAfterBlocks = intOr(entry, "vanishAfterBlocks", pedal.vanishAfterBlocks);
    pedal.unansweredReads = intOr(entry, "unansweredReads", pedal.unansweredReads);
    pedal.times.eraseMs = intOr(entry, "eraseMs", pedal.times.eraseMs);
    pedal.times.blockWriteMs = intOr(entry, "blockWriteMs", pedal.times.blockWriteMs);
    pedal.times.restartMs = intOr(entry, "restartMs", pedal.times.restartMs);
    return pedal;
}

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
            settings.pedals.push_back(readPedal(entry));
            settings.pedalPortNames.push_back(readPortNames(entry));
        }

    settings.doneDelayMs = intOr(root, "doneDelayMs", settings.doneDelayMs);
    settings.bufferFillBytes = intOr(root, "bufferFillBytes", settings.bufferFillBytes);
    if (stringOr(root, "vanishedSend", {}) == "doneWithError")
        settings.vanishedSend = VanishedSend::doneWithError;
    if (auto* held = root["heldPorts"].getArray())
        for (const auto& name : *held)
            settings.heldPorts.add(name.toString());
    settings.heldForMs = intOr(root, "heldForMs", settings.heldForMs);
    settings.inputSuffix = stringOr(root, "inputSuffix", {});
    settings.outputSuffix = stringOr(root, "outputSuffix", {});
    settings.interfacePaths = boolOr(root, "interfacePaths", settings.interfacePaths);
    settings.damagedSysExEvery = intOr(root, "damagedSysExEvery", settings.damagedSysExEvery);
    settings.badShortEvery = intOr(root, "badShortEvery", settings.badShortEvery);
    settings.realTimeEveryBytes = intOr(root, "realTimeEveryBytes", settings.realTimeEveryBytes);
    if (auto* bytes = root["realTimeBytes"].getArray())
    {
        settings.realTimeBytes.clear();
        for (const auto& byte : *bytes)
            settings.realTimeBytes.push_back((juce::uint8)(int)byte);
    }
    settings.notReadyForMs = intOr(root, "notReadyForMs", settings.notReadyForMs);
    settings.doneWhenBuffered = boolOr(root, "doneWhenBuffered", settings.doneWhenBuffered);
    settings.deliveryJitterMs = intOr(root, "deliveryJitterMs", settings.deliveryJitterMs);
    settings.stallAtLongMessage = intOr(root, "stallAtLongMessage", settings.stallAtLongMessage);
    settings.closeBusyTries = intOr(root, "closeBusyTries", settings.closeBusyTries);
    settings.unprepareFails = boolOr(root, "unprepareFails", settings.unprepareFails);
    return settings;
}

} // namespace winmmpedal
