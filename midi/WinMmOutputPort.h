#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS

#include "midi/MidiOutputPort.h"

#include <memory>
#include <vector>

namespace midi
{

/** A MIDI output opened through WinMM directly, in place of the framework's on Windows:
    the framework there waits without end for the driver to finish a SysEx message, ignores
    every error, and opens the software synth when the port asked for has gone.

    This one opens exactly the port it is asked for (the identifier as the framework lists
    it, checked again once the port is open) or nothing; waits at most doneTimeoutMs for the
    driver to finish each message; and once a call fails or a message is not finished in
    time, takes it that the device is gone and sends nothing more. A message the driver never
    gives back keeps its memory for the life of the process, since the driver may still write
    to its header. Used from one thread at a time. */
class WinMmOutputPort final : public MidiOutputPort
{
public:
    /** nullptr when no listed output has this identifier, or it cannot be opened (another
        program holds it: tried a few times), or the list changed under the opening. */
    static std::unique_ptr<WinMmOutputPort> open(const juce::String& identifier, int doneTimeoutMs);
    ~WinMmOutputPort() override;

    /** False when the driver did not take this message, or an earlier one already failed. */
    bool sendMessageNow(const juce::MidiMessage& message) override;

    /** Whether a call on the device failed: nothing is sent after that. */
    bool hasFailed() const { return failed; }

private:
    struct Pending;

    WinMmOutputPort(void* handle, int doneTimeoutMs);
    bool sendLong(const juce::MidiMessage& message);
    bool sendShort(const juce::MidiMessage& message);
    bool waitUntilDone(const Pending& pending, int timeoutMs) const;
    bool unprepare(Pending& pending);

    void* const handle;
    const int doneTimeoutMs;
    bool failed = false;
    std::vector<std::unique_ptr<Pending>> abandoned;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WinMmOutputPort)
};

} // namespace midi

#endif
