/*
 * Finds a visible top-level window by process and exact title, then reads or presses its controls
 * through Win32 calls. The public methods look the window up through findNow instead of keeping a
 * handle, and those that deal with controls pass it to controlsOf, which returns the child windows
 * of one class sorted by position. A missing dialog travels through as a null handle and ends as
 * an empty or false result.
 */
#include "winmm/DialogWindow.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace winmmtest
{

namespace
{

// Text beyond 511 characters is cut off. The buffer starts zeroed, so a failed read gives an empty
// string.
juce::String textOf(HWND window)
{
    wchar_t text[512]{};
    GetWindowTextW(window, text, (int)juce::numElementsInArray(text));
    return juce::String(text);
}

juce::String classOf(HWND window)
{
    wchar_t name[64]{};
    GetClassNameW(window, name, (int)juce::numElementsInArray(name));
    return juce::String(name);
}

struct DialogSearch
{
    DWORD processId;
    // A reference, so the search must not outlive the caller's string; findNow finishes the
    // enumeration before it returns.
    const juce::String& title;
    HWND found;
};

BOOL CALLBACK findDialog(HWND window, LPARAM searchPointer)
{
    auto* search = reinterpret_cast<DialogSearch*>(searchPointer);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window) || textOf(window) != search->title)
        return TRUE;
    search->found = window;
    // FALSE ends the enumeration at the first match; the TRUE above moves on to the next window.
    return FALSE;
}

HWND findNow(DWORD processId, const juce::String& title)
{
    DialogSearch search{processId, title, nullptr};
    // The return value is no use here, since stopping at a match also makes EnumWindows return
    // FALSE. The found handle tells the outcome.
    EnumWindows(findDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct Control
{
    HWND window;
    RECT bounds;
};

struct ControlSearch
{
    HWND dialog;
    const juce::String& className;
    std::vector<Control> found;
};

BOOL CALLBACK collectControl(HWND window, LPARAM searchPointer)
{
    auto* search = reinterpret_cast<ControlSearch*>(searchPointer);
    RECT bounds{};
    // Its own controls only, not those of a control's children.
    if (GetParent(window) == search->dialog && IsWindowVisible(window) &&
        classOf(window).equalsIgnoreCase(search->className) && GetWindowRect(window, &bounds))
        search->found.push_back({window, bounds});
    // TRUE for rejected windows too: FALSE would stop the enumeration and lose the controls after
    // this one.
    return TRUE;
}

// The dialog's shown controls of this class, in the order they stand: row by row, left to
// right.
std::vector<Control> controlsOf(HWND dialog, const juce::String& className)
{
    ControlSearch search{dialog, className, {}};
    // Given a null parent, EnumChildWindows would go through the desktop's top-level windows
    // instead.
    if (dialog != nullptr)
        EnumChildWindows(dialog, collectControl, reinterpret_cast<LPARAM>(&search));
    // Controls at (top 10, left 200), (40, 0) and (10, 50) come out as (10, 50), (10, 200), (40,
    // 0). A row means exactly equal tops.
    std::sort(search.found.begin(), search.found.end(),
              [](const Control& a, const Control& b)
              {
                  return a.bounds.top != b.bounds.top ? a.bounds.top < b.bounds.top
                                                      : a.bounds.left < b.bounds.left;
              });
    return search.found;
}

juce::StringArray textsOf(const std::vector<Control>& controls)
{
    juce::StringArray texts;
    for (const auto& control : controls)
        texts.add(textOf(control.window));
    return texts;
}

} // namespace

void* DialogWindow::find(int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    for (;;)
    {
        if (auto dialog = findNow(processId, title))
            return dialog;
        // Checked after the look-up, so a timeout of 0 still looks once.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return nullptr;
        juce::Thread::sleep(50);
    }
}

bool DialogWindow::waitUntilGone(int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    for (;;)
    {
        // A hidden dialog counts as gone, because findDialog skips invisible windows.
        if (findNow(processId, title) == nullptr)
            return true;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep(50);
    }
}

void* DialogWindow::owner() const
{
    const auto dialog = findNow(processId, title);
    return dialog != nullptr ? GetWindow(dialog, GW_OWNER) : nullptr;
}

juce::StringArray DialogWindow::buttons() const
{
    return textsOf(controlsOf(findNow(processId, title), "Button"));
}

juce::String DialogWindow::defaultButton(int timeoutMs) const
{
    const auto dialog = findNow(processId, title);
    DWORD_PTR answer = 0;
    // The time limit keeps a hung dialog from blocking the test. The answer holds two parts:
    // DC_HASDEFID in the high word says there is a default button, and the low word is its id.
    if (dialog == nullptr ||
        SendMessageTimeoutW(dialog, DM_GETDEFID, 0, 0, SMTO_BLOCK, (UINT)timeoutMs, &answer) == 0 ||
        HIWORD(answer) != DC_HASDEFID)
        return {};
    for (const auto& button : controlsOf(dialog, "Button"))
        if (GetDlgCtrlID(button.window) == (int)LOWORD(answer))
            return textOf(button.window);
    return {};
}

juce::StringArray DialogWindow::labels() const
{
    return textsOf(controlsOf(findNow(processId, title), "Static"));
}

bool DialogWindow::press(const juce::String& buttonText) const
{
    // When two buttons share the text, the first in standing order is pressed. True means the
    // click was queued, not that the dialog has acted on it.
    for (const auto& button : controlsOf(findNow(processId, title), "Button"))
        if (textOf(button.window) == buttonText)
            return PostMessageW(button.window, BM_CLICK, 0, 0) != FALSE;
    return false;
}

} // namespace winmmtest
