#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace gadget
{

/** Turns the bytes read from a raw MIDI device, in whatever pieces the reads give them, into
    whole MIDI messages, as a device's MIDI receiver does:

    1. A SysEx is kept from 0xF0 until its 0xF7 across any number of reads and comes out
       whole, once.
    2. A real-time byte (0xF8 to 0xFF) comes out at once as a message of its own, wherever it
       stands: inside a SysEx or a channel message it is taken out and the rest goes on.
    3. Any other status byte ends a SysEx still open: that SysEx comes out as it stands,
       without its 0xF7, as a receiver sees one cut short, and the new message begins.
    4. Channel messages take running status; system common messages have their fixed lengths.
       Data bytes without a status, a lone 0xF7 and the undefined 0xF4 and 0xF5 are dropped.
    5. A SysEx longer than maxSysExSize is dropped whole, so a device that never ends one
       cannot make the parser grow.

    One parser per byte stream; not thread-safe. */
class MidiByteParser
{
public:
    using Bytes = juce::Array<juce::uint8>;

    /** Far above the pedal's longest message (599 bytes). */
    static constexpr int maxSysExSize = 65536;

    /** Takes the bytes of one read and returns the messages they complete, in order. */
    std::vector<Bytes> take(const juce::uint8* data, int size);

    /** Bytes dropped so far (rule 4 and 5). */
    int getDroppedBytes() const { return dropped; }

private:
    void takeByte(juce::uint8 byte, std::vector<Bytes>& complete);
    void takeStatus(juce::uint8 status, std::vector<Bytes>& complete);
    void takeData(juce::uint8 byte, std::vector<Bytes>& complete);
    void endSysEx(std::vector<Bytes>& complete);
    void startMessage(juce::uint8 status, int length, std::vector<Bytes>& complete);

    Bytes pending;
    bool inSysEx = false;
    bool overlong = false;
    /** The length of the message pending (0 for a SysEx). */
    int expectedLength = 0;
    /** The status a channel message's data may run on; 0: none. */
    juce::uint8 runningStatus = 0;
    int dropped = 0;

    JUCE_LEAK_DETECTOR(MidiByteParser)
};

} // namespace gadget
