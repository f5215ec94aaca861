#pragma once

// The stand-in's exports, the one list of them. Each entry is one X(name) on a line of its
// own: tools/winmm-pedal/CMakeLists.txt writes winmm.def from these lines, in this order.

// The WinMM functions the project's Windows programs import: defined in Exports.cpp, and
// each given an import slot for the framework's code linked into the stand-in
// (ImportSlots.cpp).
#define PIVLEN_WINMM_FUNCTIONS(X)                                                                  \
    X(timeGetTime)                                                                                 \
    X(timeBeginPeriod)                                                                             \
    X(timeEndPeriod)                                                                               \
    X(timeGetDevCaps)                                                                              \
    X(midiOutGetNumDevs)                                                                           \
    X(midiOutGetDevCapsW)                                                                          \
    X(midiOutGetDevCapsA)                                                                          \
    X(midiOutOpen)                                                                                 \
    X(midiOutClose)                                                                                \
    X(midiOutPrepareHeader)                                                                        \
    X(midiOutUnprepareHeader)                                                                      \
    X(midiOutShortMsg)                                                                             \
    X(midiOutLongMsg)                                                                              \
    X(midiOutReset)                                                                                \
    X(midiOutGetID)                                                                                \
    X(midiOutMessage)                                                                              \
    X(midiInGetNumDevs)                                                                            \
    X(midiInGetDevCapsW)                                                                           \
    X(midiInGetDevCapsA)                                                                           \
    X(midiInOpen)                                                                                  \
    X(midiInClose)                                                                                 \
    X(midiInPrepareHeader)                                                                         \
    X(midiInUnprepareHeader)                                                                       \
    X(midiInAddBuffer)                                                                             \
    X(midiInStart)                                                                                 \
    X(midiInStop)                                                                                  \
    X(midiInReset)                                                                                 \
    X(midiInGetID)                                                                                 \
    X(midiInMessage)

// The stand-in's own control functions, for tests that load it in their own process (found
// with GetProcAddress; no Windows winmm has them): defined in Exports.cpp.
#define PIVLEN_DRIVER_CONTROL_FUNCTIONS(X)                                                         \
    X(PivlenDriverConfigure)                                                                       \
    X(PivlenDriverReport)                                                                          \
    X(PivlenDriverSendFromDevice)
