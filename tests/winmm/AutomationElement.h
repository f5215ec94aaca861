#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace winmmtest
{

/** A window's UI Automation element as a screen reader in another process reads it, through
    the system's UI Automation client (uiautomationcore: UiaNodeFromHandle, then
    UiaGetPropertyValue), which asks the window for its provider with WM_GETOBJECT.

    Only the window's own element is read. Under Wine 8.0 a client can read that element's
    properties, but not go below it: on UiaNavigate to the window's first child, Wine's
    provider thread in the program calls the framework's provider back on the window's
    thread while that thread waits for it. The client's call never returns, and the program
    no longer ends when asked to. Wine 8.0 also has no BoundingRectangle property (E_NOTIMPL)
    and no invoking (InvokePattern_Invoke is a stub). */
class AutomationElement
{
public:
    /** UIA_WindowControlTypeId. */
    static constexpr int windowControlType = 50032;

    /** The element of the window (an HWND); nothing when the system found none for it. */
    static std::optional<AutomationElement> ofWindow(void* window);

    /** UIA_NamePropertyId; empty when the element gives none. */
    juce::String name;
    /** UIA_ControlTypePropertyId; 0 when the element gives none. */
    int controlType = 0;
    /** UIA_IsEnabledPropertyId. */
    bool enabled = false;
};

} // namespace winmmtest
