#pragma once

#include "winmm/DriverReport.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace winmmtest
{

// How long the real executable's runs are given: an update takes about 45 s unattended and
// 50 s interactive at the documented timing, a search well under a second, a close about a
// second; the bounds leave a loaded machine room many times over.
inline constexpr int updateTimeoutMs = 180000;
inline constexpr int searchTimeoutMs = 30000;
inline constexpr int closeTimeoutMs = 30000;

/** The software synth every Windows computer lists first: an output without an input. */
inline const juce::String gsSynthName = "Microsoft GS Wavetable Synth";
inline const juce::String gsSynth = R"({"name": ")" + gsSynthName + R"(", "hasInput": false})";

/** One run of the real, unmodified updater executable, as a user would start it, in a folder
    of its own beside the stand-in winmm.dll that the test's Wine DLL override makes it load;
    the driver's settings and report go through the files PIVLEN_WINMM_SETTINGS and
    PIVLEN_WINMM_REPORT name. The process is ended when the run is destroyed. */
class UpdaterRun
{
public:
    UpdaterRun(const juce::String& name, const juce::String& driverSettingsJson);
    ~UpdaterRun();

    /** The Wine debug channels the updater is started with (WINEDEBUG), in place of the
        test's own; call before start. */
    void setWineDebug(const juce::String& channels) { wineDebug = channels; }
    bool start(const juce::String& arguments);
    /** The Windows process id; 0 before start. */
    unsigned long getProcessId() const noexcept { return processId; }
    /** The exit code as Windows reports it (signed), or nothing when it runs on. */
    std::optional<int> waitForExit(int timeoutMs);
    /** Asks the updater's window to close, as its close button does. */
    bool closeWindow();

    /** Wine's own error output so far, for this test and what it started (its debug output,
        which a started program writes where its starter does, not into its own output);
        empty unless the test runs under scripts/windows/wine-run-logged.sh. */
    static juce::String wineLog();

    /** The driver's last report; empty when it wrote none yet. */
    DriverReport report() const;
    /** Whether the updater still runs or how it ended, and what it wrote so far: for the
        message of a failed check. */
    std::string describe() const;

    /** Waits until the driver's report satisfies condition. */
    bool waitForReport(const std::function<bool(const DriverReport&)>& condition,
                       int timeoutMs) const;

private:
    juce::File folder, program, settingsFile, reportFile, outputFile;
    juce::String wineDebug;
    void* process = nullptr;
    unsigned long processId = 0;
};

} // namespace winmmtest
