#pragma once

// The rules for the MIDIHDR headers a program hands over, shared by inputs and outputs: what
// a usable header is, and how its flags change as it goes through a driver.
#include "tools/winmm-pedal/WinMm.h"

namespace winmmpedal
{

/** The whole structure (by the size the program gives) with a data pointer: what an output
    prepares and unprepares, whatever its buffer's length. */
inline bool isHeaderWithBuffer(const MIDIHDR* header, UINT size)
{
    return header != nullptr && size >= sizeof(MIDIHDR) && header->lpData != nullptr;
}

/** A header with a buffer of at least one byte: what an input takes in every call, and what an
    output sends. */
inline bool isHeaderWithNonEmptyBuffer(const MIDIHDR* header, UINT size)
{
    return isHeaderWithBuffer(header, size) && header->dwBufferLength > 0;
}

inline bool isPrepared(const MIDIHDR* header)
{
    return (header->dwFlags & MHDR_PREPARED) != 0;
}

/** Whether the driver holds the header (queued, not yet done). */
inline bool isQueued(const MIDIHDR* header)
{
    return (header->dwFlags & MHDR_INQUEUE) != 0;
}

inline void changeFlags(MIDIHDR* header, DWORD set, DWORD clear)
{
    header->dwFlags = (header->dwFlags | set) & ~clear;
}

inline void markPrepared(MIDIHDR* header)
{
    changeFlags(header, MHDR_PREPARED, MHDR_DONE | MHDR_INQUEUE);
}

inline void markUnprepared(MIDIHDR* header)
{
    changeFlags(header, 0, MHDR_PREPARED);
}

inline void markQueued(MIDIHDR* header)
{
    changeFlags(header, MHDR_INQUEUE, MHDR_DONE);
}

inline void markDone(MIDIHDR* header)
{
    changeFlags(header, MHDR_DONE, MHDR_INQUEUE);
}

} // namespace winmmpedal
