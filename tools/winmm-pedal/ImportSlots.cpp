// The framework's code linked into the stand-in calls WinMM functions through import
// slots (__imp_<name>), as it would call Windows' winmm. The slots point at the stand-in's
// own functions, so that nothing is taken from another winmm.dll.
#include "tools/winmm-pedal/WinMm.h"

extern "C"
{

    extern decltype(&timeGetTime) __imp_timeGetTime;
    decltype(&timeGetTime) __imp_timeGetTime = &timeGetTime;
    extern decltype(&timeBeginPeriod) __imp_timeBeginPeriod;
    decltype(&timeBeginPeriod) __imp_timeBeginPeriod = &timeBeginPeriod;
    extern decltype(&timeEndPeriod) __imp_timeEndPeriod;
    decltype(&timeEndPeriod) __imp_timeEndPeriod = &timeEndPeriod;
    extern decltype(&timeGetDevCaps) __imp_timeGetDevCaps;
    decltype(&timeGetDevCaps) __imp_timeGetDevCaps = &timeGetDevCaps;
    extern decltype(&midiOutGetNumDevs) __imp_midiOutGetNumDevs;
    decltype(&midiOutGetNumDevs) __imp_midiOutGetNumDevs = &midiOutGetNumDevs;
    extern decltype(&midiOutGetDevCapsW) __imp_midiOutGetDevCapsW;
    decltype(&midiOutGetDevCapsW) __imp_midiOutGetDevCapsW = &midiOutGetDevCapsW;
    extern decltype(&midiOutGetDevCapsA) __imp_midiOutGetDevCapsA;
    decltype(&midiOutGetDevCapsA) __imp_midiOutGetDevCapsA = &midiOutGetDevCapsA;
    extern decltype(&midiOutOpen) __imp_midiOutOpen;
    decltype(&midiOutOpen) __imp_midiOutOpen = &midiOutOpen;
    extern decltype(&midiOutClose) __imp_midiOutClose;
    decltype(&midiOutClose) __imp_midiOutClose = &midiOutClose;
    extern decltype(&midiOutPrepareHeader) __imp_midiOutPrepareHeader;
    decltype(&midiOutPrepareHeader) __imp_midiOutPrepareHeader = &midiOutPrepareHeader;
    extern decltype(&midiOutUnprepareHeader) __imp_midiOutUnprepareHeader;
    decltype(&midiOutUnprepareHeader) __imp_midiOutUnprepareHeader = &midiOutUnprepareHeader;
    extern decltype(&midiOutShortMsg) __imp_midiOutShortMsg;
    decltype(&midiOutShortMsg) __imp_midiOutShortMsg = &midiOutShortMsg;
    extern decltype(&midiOutLongMsg) __imp_midiOutLongMsg;
    decltype(&midiOutLongMsg) __imp_midiOutLongMsg = &midiOutLongMsg;
    extern decltype(&midiOutReset) __imp_midiOutReset;
    decltype(&midiOutReset) __imp_midiOutReset = &midiOutReset;
    extern decltype(&midiOutGetID) __imp_midiOutGetID;
    decltype(&midiOutGetID) __imp_midiOutGetID = &midiOutGetID;
    extern decltype(&midiOutMessage) __imp_midiOutMessage;
    decltype(&midiOutMessage) __imp_midiOutMessage = &midiOutMessage;
    extern decltype(&midiInGetNumDevs) __imp_midiInGetNumDevs;
    decltype(&midiInGetNumDevs) __imp_midiInGetNumDevs = &midiInGetNumDevs;
    extern decltype(&midiInGetDevCapsW) __imp_midiInGetDevCapsW;
    decltype(&midiInGetDevCapsW) __imp_midiInGetDevCapsW = &midiInGetDevCapsW;
    extern decltype(&midiInGetDevCapsA) __imp_midiInGetDevCapsA;
    decltype(&midiInGetDevCapsA) __imp_midiInGetDevCapsA = &midiInGetDevCapsA;
    extern decltype(&midiInOpen) __imp_midiInOpen;
    decltype(&midiInOpen) __imp_midiInOpen = &midiInOpen;
    extern decltype(&midiInClose) __imp_midiInClose;
    decltype(&midiInClose) __imp_midiInClose = &midiInClose;
    extern decltype(&midiInPrepareHeader) __imp_midiInPrepareHeader;
    decltype(&midiInPrepareHeader) __imp_midiInPrepareHeader = &midiInPrepareHeader;
    extern decltype(&midiInUnprepareHeader) __imp_midiInUnprepareHeader;
    decltype(&midiInUnprepareHeader) __imp_midiInUnprepareHeader = &midiInUnprepareHeader;
    extern decltype(&midiInAddBuffer) __imp_midiInAddBuffer;
    decltype(&midiInAddBuffer) __imp_midiInAddBuffer = &midiInAddBuffer;
    extern decltype(&midiInStart) __imp_midiInStart;
    decltype(&midiInStart) __imp_midiInStart = &midiInStart;
    extern decltype(&midiInStop) __imp_midiInStop;
    decltype(&midiInStop) __imp_midiInStop = &midiInStop;
    extern decltype(&midiInReset) __imp_midiInReset;
    decltype(&midiInReset) __imp_midiInReset = &midiInReset;
    extern decltype(&midiInGetID) __imp_midiInGetID;
    decltype(&midiInGetID) __imp_midiInGetID = &midiInGetID;
    extern decltype(&midiInMessage) __imp_midiInMessage;
    decltype(&midiInMessage) __imp_midiInMessage = &midiInMessage;

} // extern "C"
