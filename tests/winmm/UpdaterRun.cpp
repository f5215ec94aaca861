#include "winmm/UpdaterRun.h"

#include "winmm/StandInDriver.h"
#include "winmm/UpdaterWindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <string>

namespace winmmtest
{

UpdaterRun::UpdaterRun(const juce::String& name, const juce::String& driverSettingsJson)
{
    const auto here =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    folder = here.getChildFile("updater-runs").getChildFile(name);
    // Emptied first, so that a report or output left by an earlier run of the same name can't be
    // taken for this one's. Runs alive at the same time need different names.
    folder.deleteRecursively();
    folder.createDirectory();

    const auto updater = windowsFile(PIVLEN_UPDATER_EXE);
    program = folder.getChildFile(updater.getFileName());
    EXPECT_TRUE(updater.copyFileTo(program)) << updater.getFullPathName();
    EXPECT_TRUE(windowsFile(PIVLEN_WINMM_DLL).copyFileTo(folder.getChildFile("winmm.dll")));

    settingsFile = folder.getChildFile("driver-settings.json");
    reportFile = folder.getChildFile("driver-report.json");
    outputFile = folder.getChildFile("updater-output.txt");
    EXPECT_TRUE(settingsFile.replaceWithText(driverSettingsJson));
}

UpdaterRun::~UpdaterRun()
{
    if (process == nullptr)
        return;
    // A wait of zero only asks whether the process still runs. Termination completes
    // asynchronously, so the second wait gives it time to let go of the files in its folder.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
    {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 10000);
    }
    CloseHandle(process);
}

bool UpdaterRun::start(const juce::String& arguments)
{
    // The child takes the driver's files from the environment it inherits.
    SetEnvironmentVariableW(L"PIVLEN_WINMM_SETTINGS",
                            settingsFile.getFullPathName().toWideCharPointer());
    SetEnvironmentVariableW(L"PIVLEN_WINMM_REPORT",
                            reportFile.getFullPathName().toWideCharPointer());
    // Wine builds the child's own environment from this one, WINEDEBUG included.
    const auto testsWineDebug = juce::SystemStats::getEnvironmentVariable("WINEDEBUG", {});
    if (wineDebug.isNotEmpty())
        SetEnvironmentVariableW(L"WINEDEBUG", wineDebug.toWideCharPointer());

    // The updater writes into a file of its own, not into this test's output: under Wine the
    // desktop process that the first window of a session starts keeps its starter's output
    // open, and ctest would wait for that output to close until its time-out.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto output =
        CreateFileW(outputFile.getFullPathName().toWideCharPointer(), GENERIC_WRITE,
                    FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const auto input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    const auto line = "\"" + program.getFullPathName() + "\" " + arguments;
    std::wstring commandLine(line.toWideCharPointer());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION info{};
    const bool started =
        output != INVALID_HANDLE_VALUE && input != INVALID_HANDLE_VALUE &&
        CreateProcessW(program.getFullPathName().toWideCharPointer(), commandLine.data(), nullptr,
                       nullptr, TRUE, 0, nullptr, folder.getFullPathName().toWideCharPointer(),
                       &startup, &info) != FALSE;

    for (auto handle : {output, input})
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    SetEnvironmentVariableW(L"PIVLEN_WINMM_SETTINGS", nullptr);
    SetEnvironmentVariableW(L"PIVLEN_WINMM_REPORT", nullptr);
    if (wineDebug.isNotEmpty())
        SetEnvironmentVariableW(
            L"WINEDEBUG", testsWineDebug.isEmpty() ? nullptr : testsWineDebug.toWideCharPointer());
    if (!started)
        return false;
    CloseHandle(info.hThread);
    process = info.hProcess;
    processId = info.dwProcessId;
    return true;
}

std::optional<int> UpdaterRun::waitForExit(int timeoutMs)
{
    // An updater that was never started gives the same empty result as one still running. A
    // timeout of 0 polls without waiting.
    if (process == nullptr || WaitForSingleObject(process, (DWORD)timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    // What the updater wrote goes into the test's output, where the test run looks for the
    // framework's assertions. (Wine's debug output, the framework's assertions among it, goes
    // to the error output the updater inherits from this test, not into this file.)
    std::cout << outputFile.loadFileAsString() << std::flush;
    // The cast restores negative codes: an exit with -1 is read as 4294967295 and becomes -1
    // again.
    return (int)code;
}

bool UpdaterRun::closeWindow()
{
    return UpdaterWindow(processId).close();
}

juce::String UpdaterRun::wineLog()
{
    const auto log = juce::SystemStats::getEnvironmentVariable("PIVLEN_WINE_LOG", {});
    return log.isEmpty() ? juce::String() : windowsFile(log).loadFileAsString();
}

std::string UpdaterRun::describe() const
{
    juce::String state = "the updater was not started";
    DWORD code = 0;
    // The wait, not the exit code, tells whether it runs: a running process reports 259, which
    // could also be a real exit code.
    if (process != nullptr && WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
        state = "the updater still runs";
    else if (process != nullptr && GetExitCodeProcess(process, &code))
        state = "the updater ended with exit code " + juce::String((int)code);
    return (state + "; its output so far:\n" + outputFile.loadFileAsString() +
            "\nthe driver's last report:\n" + reportFile.loadFileAsString())
        .toStdString();
}

DriverReport UpdaterRun::report() const
{
    return reportFile.existsAsFile() ? DriverReport::fromJson(reportFile.loadFileAsString())
                                     : DriverReport{};
}

bool UpdaterRun::waitForReport(const std::function<bool(const DriverReport&)>& condition,
                               int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    for (;;)
    {
        // Tested before the deadline, so even a timeout of 0 reads the report once. The condition
        // must cope with an empty report, which is what it gets until the driver's file exists.
        if (condition(report()))
            return true;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep(50);
    }
}

} // namespace winmmtest
