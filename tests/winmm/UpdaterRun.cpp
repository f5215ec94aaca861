#include "winmm/UpdaterRun.h"

#include "winmm/StandInDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace winmmtest
{

namespace
{

struct WindowSearch
{
    DWORD processId;
    HWND found;
};

BOOL CALLBACK findProcessWindow(HWND window, LPARAM searchPointer)
{
    auto* search = reinterpret_cast<WindowSearch*>(searchPointer);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

} // namespace

UpdaterRun::UpdaterRun(const juce::String& name, const juce::String& driverSettingsJson)
{
    const auto here =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    folder = here.getChildFile("updater-runs").getChildFile(name);
    folder.deleteRecursively();
    folder.createDirectory();

    const auto updater = windowsFile(PIVLEN_UPDATER_EXE);
    program = folder.getChildFile(updater.getFileName());
    EXPECT_TRUE(updater.copyFileTo(program)) << updater.getFullPathName();
    EXPECT_TRUE(windowsFile(PIVLEN_WINMM_DLL).copyFileTo(folder.getChildFile("winmm.dll")));

    settingsFile = folder.getChildFile("driver-settings.json");
    reportFile = folder.getChildFile("driver-report.json");
    EXPECT_TRUE(settingsFile.replaceWithText(driverSettingsJson));
}

UpdaterRun::~UpdaterRun()
{
    if (process == nullptr)
        return;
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

    const auto line = "\"" + program.getFullPathName() + "\" " + arguments;
    std::wstring commandLine(line.toWideCharPointer());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const bool started =
        CreateProcessW(program.getFullPathName().toWideCharPointer(), commandLine.data(), nullptr,
                       nullptr, FALSE, 0, nullptr, folder.getFullPathName().toWideCharPointer(),
                       &startup, &info) != FALSE;

    SetEnvironmentVariableW(L"PIVLEN_WINMM_SETTINGS", nullptr);
    SetEnvironmentVariableW(L"PIVLEN_WINMM_REPORT", nullptr);
    if (!started)
        return false;
    CloseHandle(info.hThread);
    process = info.hProcess;
    processId = info.dwProcessId;
    return true;
}

std::optional<int> UpdaterRun::waitForExit(int timeoutMs)
{
    if (process == nullptr || WaitForSingleObject(process, (DWORD)timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return (int)code;
}

bool UpdaterRun::closeWindow()
{
    WindowSearch search{processId, nullptr};
    EnumWindows(findProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr && PostMessageW(search.found, WM_CLOSE, 0, 0) != FALSE;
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
        if (condition(report()))
            return true;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep(50);
    }
}

} // namespace winmmtest
