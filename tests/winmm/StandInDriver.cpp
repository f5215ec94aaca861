/*
 * Reaches the control functions of the winmm.dll already loaded in this process, looking each one
 * up by name on every call. With a winmm that doesn't export them, configuring does nothing, the
 * report is empty and a send returns false.
 */
#include "winmm/StandInDriver.h"

#include <windows.h>

namespace winmmtest
{

namespace
{

using Configure = void(WINAPI*)(const char*);
using Report = int(WINAPI*)(char*, int);
using SendFromDevice = BOOL(WINAPI*)(const char*, const unsigned char*, int);

template <typename Function>
Function control(const char* name)
{
    // This only finds a module that is already loaded; it neither loads one nor adds a reference,
    // so there is nothing to release.
    const auto module = GetModuleHandleW(L"winmm.dll");
    return module != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
               : nullptr;
}

} // namespace

bool StandInDriver::isLoaded()
{
    return control<Configure>("PivlenDriverConfigure") != nullptr;
}

void StandInDriver::configure(const juce::String& settingsJson)
{
    if (auto configureDriver = control<Configure>("PivlenDriverConfigure"))
        configureDriver(settingsJson.toRawUTF8());
}

DriverReport StandInDriver::report()
{
    auto reportOf = control<Report>("PivlenDriverReport");
    if (reportOf == nullptr)
        return {};
    juce::HeapBlock<char> text;
    int size = reportOf(nullptr, 0);
    // The report may grow between asking its size and fetching it, so the fetch repeats until it
    // fits: with 900 bytes allocated and 950 needed, the next round allocates 950.
    for (;;)
    {
        text.calloc((size_t)size);
        const int needed = reportOf(text.get(), size);
        if (needed <= size)
            break;
        size = needed;
    }
    return DriverReport::fromJson(juce::String::fromUTF8(text.get()));
}

bool StandInDriver::sendFromDevice(const juce::String& deviceName,
                                   const juce::Array<juce::uint8>& bytes)
{
    auto send = control<SendFromDevice>("PivlenDriverSendFromDevice");
    return send != nullptr &&
           send(deviceName.toRawUTF8(), bytes.getRawDataPointer(), bytes.size()) != FALSE;
}

juce::File windowsFile(const juce::String& unixPath)
{
    return juce::File("Z:" + unixPath.replaceCharacter('/', '\\'));
}

} // namespace winmmtest
