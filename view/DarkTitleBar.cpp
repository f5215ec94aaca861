#include "view/DarkTitleBar.h"

#if JUCE_WINDOWS
#include <windows.h>

#include <dwmapi.h>
#endif

namespace view
{

namespace
{
// Windows 10 20H1 (build 19041) and later; the SDK this is built with has no name for it yet.
constexpr unsigned long immersiveDarkModeAttribute = 20;
} // namespace

bool DarkTitleBar::apply(juce::Component& window)
{
#if JUCE_WINDOWS
    auto* handle = static_cast<HWND>(window.getWindowHandle());
    const BOOL dark = TRUE;
    return handle != nullptr && SUCCEEDED(DwmSetWindowAttribute(handle, immersiveDarkModeAttribute,
                                                                &dark, sizeof(dark)));
#else
    juce::ignoreUnused(window, immersiveDarkModeAttribute);
    return false;
#endif
}

} // namespace view
