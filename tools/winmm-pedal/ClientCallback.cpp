/*
 * Keeps how a client wants to hear of device events and delivers each one by that route, doing
 * nothing when no callback was asked for.
 */
#include "tools/winmm-pedal/ClientCallback.h"

namespace winmmpedal
{

ClientCallback::ClientCallback(DWORD openFlags, DWORD_PTR targetToUse, DWORD_PTR instanceToUse)
    : type(openFlags & CALLBACK_TYPEMASK)
    , target(targetToUse)
    , instance(instanceToUse)
{
}

void ClientCallback::notify(HANDLE device, UINT message, DWORD_PTR param1, DWORD_PTR param2) const
{
    switch (type)
    {
    case CALLBACK_FUNCTION:
        if (target != 0)
            reinterpret_cast<DRVCALLBACK*>(target)((HDRVR)device, message, instance, param1,
                                                   param2);
        break;
    // An event carries no data, so the client learns only that something happened.
    case CALLBACK_EVENT:
        SetEvent((HANDLE)target);
        break;
    case CALLBACK_WINDOW:
        // A posted message has room for the device and param1 only; param2 and instance are
        // dropped.
        PostMessageW((HWND)target, message, (WPARAM)device, (LPARAM)param1);
        break;
    case CALLBACK_THREAD:
        PostThreadMessageW((DWORD)target, message, (WPARAM)device, (LPARAM)param1);
        break;
    default:
        break;
    }
}

} // namespace winmmpedal
