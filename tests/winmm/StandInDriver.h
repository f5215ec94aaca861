#pragma once

#include "winmm/DriverReport.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace winmmtest
{

/** The stand-in winmm.dll of this test process (copied beside the test executable and loaded
    through Wine's DLL override), reached through its control functions. */
class StandInDriver
{
public:
    /** Whether the process's winmm is the stand-in. */
    static bool isLoaded();

    /** Replaces every device by those of the JSON settings. */
    static void configure(const juce::String& settingsJson);
    static DriverReport report();
    /** Sends a message from the named device's input to this process. */
    static bool sendFromDevice(const juce::String& deviceName,
                               const juce::Array<juce::uint8>& bytes);
};

/** The Windows path of a file of the build machine (Wine's drive Z: is its root). */
juce::File windowsFile(const juce::String& unixPath);

} // namespace winmmtest
