#include "winmm/UpdaterWindow.h"

#include <windows.h>

namespace winmmtest
{

namespace
{

struct WindowSearch
{
    DWORD processId;
    /** Only the lasting main window; otherwise any window of the process. */
    bool mainWindowOnly;
    HWND found;
};

// The native title bar tells the lasting main window from the one built first, its shadows
// and the framework's hidden message windows; having no owner tells it from the system's
// dialogs shown over it, which have a title bar too and lie above it.
bool isLastingMainWindow(HWND window)
{
    const auto style = (DWORD)GetWindowLongPtrW(window, GWL_STYLE);
    return IsWindowVisible(window) && (style & WS_CAPTION) == WS_CAPTION &&
           GetWindow(window, GW_OWNER) == nullptr;
}

BOOL CALLBACK findWindow(HWND window, LPARAM searchPointer)
{
    auto* search = reinterpret_cast<WindowSearch*>(searchPointer);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || (search->mainWindowOnly && !isLastingMainWindow(window)))
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND findNow(DWORD processId, bool mainWindowOnly = true)
{
    WindowSearch search{processId, mainWindowOnly, nullptr};
    // The result is ignored because EnumWindows also returns FALSE when findWindow stops it at a
    // match; found stays null if nothing matched.
    EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

void* UpdaterWindow::find(int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    // Looks before checking the deadline, so a timeout of 0 still makes one attempt.
    for (;;)
    {
        if (auto window = findNow(processId))
            return window;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return nullptr;
        juce::Thread::sleep(50);
    }
}

std::optional<bool> UpdaterWindow::queryEndSession(int timeoutMs) const
{
    const auto window = findNow(processId);
    if (window == nullptr)
        return std::nullopt;
    // lParam 0: the system restarts or shuts down (neither a log-off nor a single program
    // being closed for an update).
    DWORD_PTR answer = 0;
    // A zero return means failure or timeout, and answer then holds no reply.
    if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, (UINT)timeoutMs,
                            &answer) == 0)
        return std::nullopt;
    return answer != FALSE;
}

bool UpdaterWindow::click(juce::Point<int> clientPoint) const
{
    const auto window = findNow(processId);
    POINT point{clientPoint.x, clientPoint.y};
    if (window == nullptr || !ClientToScreen(window, &point) || !SetCursorPos(point.x, point.y))
        return false;
    // Neither event carries coordinates: both act where SetCursorPos has just put the pointer.
    INPUT presses[2]{};
    presses[0].type = INPUT_MOUSE;
    presses[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    presses[1].type = INPUT_MOUSE;
    presses[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(2, presses, sizeof(INPUT)) == 2;
}

std::optional<juce::Rectangle<int>> UpdaterWindow::clientArea() const
{
    const auto window = findNow(processId);
    RECT area{};
    if (window == nullptr || !GetClientRect(window, &area))
        return std::nullopt;
    return juce::Rectangle<int>(area.left, area.top, area.right - area.left,
                                area.bottom - area.top);
}

juce::String UpdaterWindow::title() const
{
    const auto window = findNow(processId);
    wchar_t text[256]{};
    // Zero stands for failure and for an empty title alike; titles beyond 255 characters are cut.
    if (window == nullptr || GetWindowTextW(window, text, (int)juce::numElementsInArray(text)) == 0)
        return {};
    return juce::String(text);
}

bool UpdaterWindow::isEnabled() const
{
    const auto window = findNow(processId);
    return window != nullptr && IsWindowEnabled(window) != FALSE;
}

bool UpdaterWindow::close() const
{
    const auto window = findNow(processId);
    // Posted, not sent: true means the request was queued, not that the window has closed.
    return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) != FALSE;
}

std::optional<int> UpdaterWindow::answerTimeMs(int timeoutMs) const
{
    const auto window = findNow(processId, false);
    if (window == nullptr)
        return std::nullopt;
    const auto sent = juce::Time::getMillisecondCounterHiRes();
    DWORD_PTR result = 0;
    // Cleared first, so that an older ERROR_TIMEOUT on this thread can't pass for this call's own.
    SetLastError(ERROR_SUCCESS);
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, (UINT)timeoutMs, &result) != 0)
        return (int)(juce::Time::getMillisecondCounterHiRes() - sent);
    if (GetLastError() == ERROR_TIMEOUT)
        return timeoutMs;
    return std::nullopt;
}

} // namespace winmmtest
