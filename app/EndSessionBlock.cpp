/*
 * Registers a shutdown reason with Windows on the window's native handle, and keeps that handle as
 * the sign that a reason is held.
 */
#include "app/EndSessionBlock.h"

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace app
{

EndSessionBlock::EndSessionBlock(juce::Component& windowToUse)
    : window(windowToUse)
{
}

EndSessionBlock::~EndSessionBlock()
{
    release();
}

bool EndSessionBlock::hold(const juce::String& reason)
{
    // A second hold keeps the first reason.
    if (heldFor != nullptr)
        return true;
#if JUCE_WINDOWS
    auto* handle = window.getWindowHandle();
    if (handle == nullptr ||
        !ShutdownBlockReasonCreate(static_cast<HWND>(handle), reason.toWideCharPointer()))
        return false;
    // Release must name the window that was given the reason, even if the component has another
    // handle by then.
    heldFor = handle;
    return true;
#else
    juce::ignoreUnused(reason);
    return false;
#endif
}

void EndSessionBlock::release()
{
    if (heldFor == nullptr)
        return;
#if JUCE_WINDOWS
    // A window already destroyed took its reason with it; the call then fails harmlessly.
    ShutdownBlockReasonDestroy(static_cast<HWND>(heldFor));
#endif
    heldFor = nullptr;
}

} // namespace app
