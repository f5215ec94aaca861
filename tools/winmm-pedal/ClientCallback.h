#pragma once

#include "tools/winmm-pedal/WinMm.h"

namespace winmmpedal
{

/** How a program opened a device asks to be told of its events (CALLBACK_FUNCTION, _EVENT,
    _WINDOW, _THREAD or none), and the telling. */
class ClientCallback
{
public:
    ClientCallback() = default;
    ClientCallback(DWORD openFlags, DWORD_PTR target, DWORD_PTR instance);

    void notify(HANDLE device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const;

private:
    DWORD type = CALLBACK_NULL;
    DWORD_PTR target = 0;
    DWORD_PTR instance = 0;
};

} // namespace winmmpedal
