// The WinMM functions the project's Windows programs import, as a driver answers them, and
// the stand-in's own control functions for tests that load it in their own process. Each is
// exported through its entry in the one list of the stand-in's exports (Exports.h): a function
// defined here and not listed there is not exported.
#include "tools/winmm-pedal/Driver.h"
#include "tools/winmm-pedal/DriverSettings.h"

#include <cstring>

using winmmpedal::Driver;

namespace
{

// Finds the open input behind a handle and runs call on it, or answers MMSYSERR_INVALHANDLE
// without running it. The local shared_ptr keeps the object alive until call returns, even if
// another thread closes the handle in the meantime.
template <typename Handle, typename Call>
MMRESULT onInput(Handle handle, Call&& call)
{
    auto input = Driver::instance().findInput((HMIDIIN)handle);
    return input != nullptr ? call(*input) : MMSYSERR_INVALHANDLE;
}

// The same for outputs. Since call runs only for a handle that was found, whatever a caller puts
// inside its lambda is skipped for an unknown one.
template <typename Handle, typename Call>
MMRESULT onOutput(Handle handle, Call&& call)
{
    auto output = Driver::instance().findOutput((HMIDIOUT)handle);
    return output != nullptr ? call(*output) : MMSYSERR_INVALHANDLE;
}

} // namespace

// C linkage switches off C++ name mangling, so the names match the plain ones in the export list.
// It also rules out overloads here. The time functions answer on their own; the device functions
// go through Driver::instance(), so the first of them to be called creates the driver.
extern "C"
{

    // Time: what Windows' winmm answers, from kernel32's clock.
    DWORD WINAPI timeGetTime(void)
    {
        // Milliseconds since the system started, in a DWORD that wraps to 0 after about 49.7 days;
        // differences of two readings stay right across one wrap when taken unsigned.
        return GetTickCount();
    }

    MMRESULT WINAPI timeBeginPeriod(UINT period)
    {
        // Any period but 0 is accepted, yet nothing is changed or remembered, so timeEndPeriod
        // cannot tell whether a matching call came before it.
        return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
    }

    MMRESULT WINAPI timeEndPeriod(UINT period)
    {
        return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
    }

    MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS caps, UINT size)
    {
        // Checked before the writes below, so a structure that is too small is left untouched.
        if (caps == nullptr || size < sizeof(TIMECAPS))
            return TIMERR_NOCANDO;
        caps->wPeriodMin = 1;
        caps->wPeriodMax = 1000000;
        return TIMERR_NOERROR;
    }

    // Outputs
    UINT WINAPI midiOutGetNumDevs(void)
    {
        return Driver::instance().countPorts(false);
    }

    MMRESULT WINAPI midiOutGetDevCapsW(UINT_PTR id, LPMIDIOUTCAPSW caps, UINT size)
    {
        // The last argument tells getCaps, which takes an untyped pointer, whether caps is the
        // wide or the ANSI structure; it must match the function's suffix.
        return Driver::instance().getCaps(false, id, caps, size, true);
    }

    MMRESULT WINAPI midiOutGetDevCapsA(UINT_PTR id, LPMIDIOUTCAPSA caps, UINT size)
    {
        return Driver::instance().getCaps(false, id, caps, size, false);
    }

    MMRESULT WINAPI midiOutOpen(LPHMIDIOUT handle, UINT id, DWORD_PTR callback, DWORD_PTR instance,
                                DWORD flags)
    {
        // No handle exists yet, so the port is named by its id. The hold comes before the open:
        // while it lasts, the program has no handle, and with a negative ms the open is not
        // reached.
        Driver::instance().holdIfBlocked("midiOutOpen", false, id);
        return Driver::instance().openOutput(handle, id, callback, instance, flags);
    }

    MMRESULT WINAPI midiOutClose(HMIDIOUT handle)
    {
        // The handle is still open while this blocks. The close then goes to the driver and not
        // through onOutput, because the driver must also forget the handle once it has closed.
        Driver::instance().holdIfBlocked("midiOutClose", handle);
        return Driver::instance().closeOutput(handle);
    }

    MMRESULT WINAPI midiOutPrepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size)
    {
        // The handle is looked up only after the hold, so one that another thread closed during
        // the wait gets MMSYSERR_INVALHANDLE. The other functions that hold and then use onOutput
        // or onInput follow the same order.
        Driver::instance().holdIfBlocked("midiOutPrepareHeader", handle);
        return onOutput(handle, [&](auto& out) { return out.prepare(header, size); });
    }

    MMRESULT WINAPI midiOutUnprepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size)
    {
        Driver::instance().holdIfBlocked("midiOutUnprepareHeader", handle);
        return onOutput(handle, [&](auto& out) { return out.unprepare(header, size); });
    }

    MMRESULT WINAPI midiOutShortMsg(HMIDIOUT handle, DWORD message)
    {
        Driver::instance().holdIfBlocked("midiOutShortMsg", handle);
        return onOutput(handle,
                        [&](auto& out)
                        {
                            // Asked inside the lambda, so a send on an unknown handle gets
                            // MMSYSERR_INVALHANDLE and is not counted as a refusal.
                            return Driver::instance().refusesSends() ? (MMRESULT)MIDIERR_NOTREADY
                                                                     : out.sendShort(message);
                        });
    }

    MMRESULT WINAPI midiOutLongMsg(HMIDIOUT handle, LPMIDIHDR header, UINT size)
    {
        Driver::instance().holdIfBlocked("midiOutLongMsg", handle);
        return onOutput(handle,
                        [&](auto& out)
                        {
                            // A refused message does not reach sendLong, so its header is not
                            // queued and the program can send it again.
                            return Driver::instance().refusesSends() ? (MMRESULT)MIDIERR_NOTREADY
                                                                     : out.sendLong(header, size);
                        });
    }

    MMRESULT WINAPI midiOutReset(HMIDIOUT handle)
    {
        Driver::instance().holdIfBlocked("midiOutReset", handle);
        return onOutput(handle, [](auto& out) { return out.reset(); });
    }

    MMRESULT WINAPI midiOutGetID(HMIDIOUT handle, LPUINT id)
    {
        return Driver::instance().getId(false, handle, id);
    }

    MMRESULT WINAPI midiOutMessage(HMIDIOUT handle, UINT message, DWORD_PTR param1,
                                   DWORD_PTR param2)
    {
        // The handle is passed on as a plain number, since WinMM lets a device id stand in for it
        // here; a lookup through onOutput would turn such ids away.
        return Driver::instance().queryInterface(false, (UINT_PTR)handle, message, param1, param2);
    }

    // Inputs
    UINT WINAPI midiInGetNumDevs(void)
    {
        return Driver::instance().countPorts(true);
    }

    MMRESULT WINAPI midiInGetDevCapsW(UINT_PTR id, LPMIDIINCAPSW caps, UINT size)
    {
        return Driver::instance().getCaps(true, id, caps, size, true);
    }

    MMRESULT WINAPI midiInGetDevCapsA(UINT_PTR id, LPMIDIINCAPSA caps, UINT size)
    {
        return Driver::instance().getCaps(true, id, caps, size, false);
    }

    MMRESULT WINAPI midiInOpen(LPHMIDIIN handle, UINT id, DWORD_PTR callback, DWORD_PTR instance,
                               DWORD flags)
    {
        // The flag is true for inputs; ids count separately on each side, so id 0 here and id 0 in
        // midiOutOpen are different ports.
        Driver::instance().holdIfBlocked("midiInOpen", true, id);
        return Driver::instance().openInput(handle, id, callback, instance, flags);
    }

    MMRESULT WINAPI midiInClose(HMIDIIN handle)
    {
        Driver::instance().holdIfBlocked("midiInClose", handle);
        return Driver::instance().closeInput(handle);
    }

    MMRESULT WINAPI midiInPrepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size)
    {
        // Preparing, unpreparing and adding input buffers have no hold, so a blockedCalls entry
        // that names one of these functions has no effect.
        return onInput(handle, [&](auto& in) { return in.prepare(header, size); });
    }

    MMRESULT WINAPI midiInUnprepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size)
    {
        return onInput(handle, [&](auto& in) { return in.unprepare(header, size); });
    }

    MMRESULT WINAPI midiInAddBuffer(HMIDIIN handle, LPMIDIHDR header, UINT size)
    {
        return onInput(handle, [&](auto& in) { return in.addBuffer(header, size); });
    }

    MMRESULT WINAPI midiInStart(HMIDIIN handle)
    {
        Driver::instance().holdIfBlocked("midiInStart", handle);
        return onInput(handle, [](auto& in) { return in.start(); });
    }

    MMRESULT WINAPI midiInStop(HMIDIIN handle)
    {
        Driver::instance().holdIfBlocked("midiInStop", handle);
        return onInput(handle, [](auto& in) { return in.stop(); });
    }

    MMRESULT WINAPI midiInReset(HMIDIIN handle)
    {
        // Must be the function's exact Windows name, as the settings spell it, for an entry to
        // match this call.
        Driver::instance().holdIfBlocked("midiInReset", handle);
        return onInput(handle, [](auto& in) { return in.reset(); });
    }

    MMRESULT WINAPI midiInGetID(HMIDIIN handle, LPUINT id)
    {
        return Driver::instance().getId(true, handle, id);
    }

    MMRESULT WINAPI midiInMessage(HMIDIIN handle, UINT message, DWORD_PTR param1, DWORD_PTR param2)
    {
        return Driver::instance().queryInterface(true, (UINT_PTR)handle, message, param1, param2);
    }

    // Control, for tests in the same process (found with GetProcAddress; no Windows winmm has
    // them, and the updater never looks for them).

    /** Replaces every device by those of the JSON settings. */
    void WINAPI PivlenDriverConfigure(const char* settingsJson)
    {
        // The settings are parsed completely before configure is called, so the old devices stay
        // in place until then. Text that is not valid JSON gives the defaults, which leaves the
        // driver without devices.
        Driver::instance().configure(
            winmmpedal::DriverSettings::fromJson(juce::String::fromUTF8(settingsJson)));
    }

    /** The devices' state as JSON (UTF-8) into buffer; returns the size it needs with its zero. */
    int WINAPI PivlenDriverReport(char* buffer, int size)
    {
        // Held as UTF-8 so that the size below counts bytes, not characters.
        const auto text = Driver::instance().report().toStdString();
        const int needed = (int)text.size() + 1;
        // Copies all or nothing: a report of 10 bytes needs 11, and with a size of 10 the buffer
        // stays untouched while 11 is returned. A caller can pass null first to learn the size,
        // but must compare the second result too, as the state may have grown between the calls.
        if (buffer != nullptr && size >= needed)
            std::memcpy(buffer, text.c_str(), (size_t)needed);
        return needed;
    }

    /** Sends bytes from the input of the named device to the program; false when it is gone. */
    BOOL WINAPI PivlenDriverSendFromDevice(const char* deviceName, const unsigned char* bytes,
                                           int size)
    {
        // Refused before a MidiMessage is built from them, so FALSE can also mean that there was
        // nothing to send.
        if (bytes == nullptr || size <= 0)
            return FALSE;
        // The MidiMessage takes its own copy of the bytes, so the caller may reuse its buffer
        // after the return.
        return Driver::instance().sendFromDevice(juce::String::fromUTF8(deviceName),
                                                 juce::MidiMessage(bytes, size))
                   ? TRUE
                   : FALSE;
    }

} // extern "C"
