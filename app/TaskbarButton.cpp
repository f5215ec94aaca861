/*
 * Drives the taskbar button through a COM object that taskbar() creates on demand and Native owns.
 * Each call fetches the window's handle and skips its work when the handle or the COM object is
 * missing. Flashing needs no COM object, so it works even where the bar could not be made.
 */
#include "app/TaskbarButton.h"

#if JUCE_WINDOWS
#include <windows.h>

#include <shobjidl.h>
#endif

namespace app
{

#if JUCE_WINDOWS
struct TaskbarButton::Native
{
    // Gives back the one reference that CoCreateInstance returned.
    ~Native()
    {
        if (list != nullptr)
            list->Release();
    }

    ITaskbarList3* list = nullptr;
};

namespace
{
/** The bar's steps: fine enough that every visible step of the window's bar shows. */
constexpr ULONGLONG progressSteps = 1000;

TBPFLAG flagFor(TaskbarButtonInterface::State state)
{
    switch (state)
    {
    case TaskbarButtonInterface::State::normal:
        return TBPF_NORMAL;
    case TaskbarButtonInterface::State::error:
        return TBPF_ERROR;
    case TaskbarButtonInterface::State::none:
        break;
    }
    return TBPF_NOPROGRESS;
}
} // namespace
#else
// Empty, but unique_ptr needs a complete type to destroy.
struct TaskbarButton::Native
{
};
#endif

TaskbarButton::TaskbarButton(juce::Component& windowToUse)
    : window(windowToUse)
{
}

// Defaulted here because Native is incomplete in the header.
TaskbarButton::~TaskbarButton() = default;

TaskbarButton::Native* TaskbarButton::taskbar()
{
    // One attempt only: after a failure, later calls get null without trying COM again.
    if (made)
        return native.get();
    made = true;
#if JUCE_WINDOWS
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&list))))
        return nullptr;
    native = std::make_unique<Native>();
    // Owned before HrInit is tried, so the reset on failure also releases the interface.
    native->list = list;
    if (FAILED(list->HrInit()))
        native.reset();
#endif
    return native.get();
}

void TaskbarButton::showState(State state)
{
#if JUCE_WINDOWS
    auto* handle = static_cast<HWND>(window.getWindowHandle());
    if (auto* bar = taskbar(); bar != nullptr && handle != nullptr)
        bar->list->SetProgressState(handle, flagFor(state));
#else
    juce::ignoreUnused(state);
#endif
}

void TaskbarButton::showProgress(double share)
{
#if JUCE_WINDOWS
    auto* handle = static_cast<HWND>(window.getWindowHandle());
    // Truncates to whole steps: 0.4567 gives 456 of 1000, and only a share of 1.0 or more fills
    // the bar.
    const auto done = static_cast<ULONGLONG>(juce::jlimit(0.0, 1.0, share) * progressSteps);
    if (auto* bar = taskbar(); bar != nullptr && handle != nullptr)
        bar->list->SetProgressValue(handle, done, progressSteps);
#else
    juce::ignoreUnused(share);
#endif
}

void TaskbarButton::flashUnlessInFront()
{
#if JUCE_WINDOWS
    auto* handle = static_cast<HWND>(window.getWindowHandle());
    // With the window already in front, FLASHW_TIMERNOFG would have nothing to wait for.
    if (handle == nullptr || GetForegroundWindow() == handle)
        return;
    FLASHWINFO flash{};
    flash.cbSize = sizeof(flash);
    flash.hwnd = handle;
    // Until the user brings the window to the front; uCount and dwTimeout then do not apply.
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
#endif
}

} // namespace app
