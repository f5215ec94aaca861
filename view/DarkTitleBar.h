#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{

/** Asks Windows to draw a window's native title bar dark, to match the dark window under it
    (DwmSetWindowAttribute with DWMWA_USE_IMMERSIVE_DARK_MODE, Windows 10 20H1 and later).
    Windows before that refuses the attribute and draws its light title bar, as it did before;
    nothing happens on other systems. Call it once the window has the native title bar it
    keeps: the framework makes a new native window when the title bar changes, and the new one
    is drawn light again. Message thread. */
class DarkTitleBar
{
public:
    /** Whether the system took the attribute; always false where there is none. */
    static bool apply(juce::Component& window);
};

} // namespace view
