#include "winmm/AutomationElement.h"

#include <windows.h>

#include <ole2.h>
#include <oleauto.h>

#include <thread>

namespace winmmtest
{

namespace
{

// The MinGW headers declare none of the client functions, and the system's library is
// loaded as Windows programs load it, by name.
DECLARE_HANDLE(Node);
using NodeFromHandle = HRESULT(WINAPI*)(HWND, Node*);
using GetPropertyValue = HRESULT(WINAPI*)(Node, int, VARIANT*);
using NodeRelease = BOOL(WINAPI*)(Node);

constexpr int namePropertyId = 30005;
constexpr int controlTypePropertyId = 30003;
constexpr int isEnabledPropertyId = 30010;

template <typename Function>
Function entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::optional<AutomationElement> read(HWND window)
{
    const auto module = LoadLibraryW(L"uiautomationcore.dll");
    if (module == nullptr)
        return std::nullopt;
    const auto fromHandle = entry<NodeFromHandle>(module, "UiaNodeFromHandle");
    const auto getProperty = entry<GetPropertyValue>(module, "UiaGetPropertyValue");
    const auto release = entry<NodeRelease>(module, "UiaNodeRelease");
    Node node = nullptr;
    if (fromHandle == nullptr || getProperty == nullptr || release == nullptr ||
        FAILED(fromHandle(window, &node)) || node == nullptr)
        return std::nullopt;

    AutomationElement element;
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(getProperty(node, namePropertyId, &value)) && value.vt == VT_BSTR)
        element.name = juce::String(value.bstrVal);
    VariantClear(&value);
    if (SUCCEEDED(getProperty(node, controlTypePropertyId, &value)) && value.vt == VT_I4)
        element.controlType = (int)value.lVal;
    VariantClear(&value);
    if (SUCCEEDED(getProperty(node, isEnabledPropertyId, &value)) && value.vt == VT_BOOL)
        element.enabled = value.boolVal != VARIANT_FALSE;
    VariantClear(&value);
    release(node);
    return element;
}

} // namespace

std::optional<AutomationElement> AutomationElement::ofWindow(void* window)
{
    // On a thread of its own in the multithreaded apartment, as a screen reader's client
    // runs: the test's message thread keeps its own apartment.
    std::optional<AutomationElement> element;
    std::thread client(
        [&]
        {
            const auto initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            element = read(static_cast<HWND>(window));
            if (SUCCEEDED(initialised))
                CoUninitialize();
        });
    client.join();
    return element;
}

} // namespace winmmtest
