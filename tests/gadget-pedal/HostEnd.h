#pragma once

#include "tools/gadget-pedal/FileDescriptor.h"
#include "tools/gadget-pedal/MidiByteParser.h"

#include <deque>
#include <optional>
#include <vector>

namespace gadgettest
{

/** The host's end of a socket that stands in for the gadget's raw MIDI device: what the
    updater would send and read through the class driver. Test thread only. */
class HostEnd
{
public:
    using Bytes = juce::Array<juce::uint8>;

    explicit HostEnd(gadget::FileDescriptor socket);

    /** Each piece in a write of its own; false when one could not be written. */
    bool send(const std::vector<Bytes>& pieces);
    bool send(const Bytes& message) { return send(std::vector<Bytes>{message}); }

    /** The next whole message from the device, within timeoutMs. */
    std::optional<Bytes> receive(int timeoutMs = 5000);
    /** The next message that is a SysEx, passing over the others. */
    std::optional<Bytes> receiveSysEx(int timeoutMs = 5000);

    /** Whether the device's side was closed within timeoutMs (what was still sent before is
        read and kept). */
    bool waitUntilClosed(int timeoutMs = 5000);

private:
    bool readSome(int timeoutMs);

    gadget::FileDescriptor socket;
    gadget::MidiByteParser parser;
    std::deque<Bytes> waiting;
    bool closed = false;
};

} // namespace gadgettest
