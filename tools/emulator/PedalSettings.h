#pragma once

#include "model/FirmwareClass.h"
#include "tools/emulator/PedalTimes.h"

#include <juce_core/juce_core.h>

#include <limits>

namespace emulator
{

/** Everything about one emulated pedal: its identity, its times and the faults it shows.
    The defaults are a healthy pedal in boot mode in the default (unacknowledged) mode. */
struct PedalSettings
{
    /** Use for a count of reads that never ends. */
    static constexpr int always = std::numeric_limits<int>::max();

    enum class FailingPort
    {
        none,
        input,
        output
    };

    enum class NumberReplyShape
    {
        normal,
        /** The payload unpacks to two bytes: too short for a number. */
        tooShort,
        /** Header and command are right, the packed payload arrives in reverse order. */
        garbled
    };

    // Identity
    juce::uint16 midiId = 0;
    juce::int32 installedNumber = 268500000;
    /** The build a good update installs (the embedded image's). */
    juce::int32 newNumber = FirmwareClass().getSvnNumber();
    bool bootMode = true;
    juce::String bootPortName = "Pivlen boot";
    juce::String normalPortName = "Pivlen";
    /** Command byte of the number reply: anything but probe reply, erase done and ack. */
    juce::uint8 numberReplyCommand = 0x04;
    /** Sends EraseDone and a BlockAck per message, and answers Finish. */
    bool acknowledged = false;

    PedalTimes times;

    // Faults
    bool answersProbe = true;
    FailingPort failingPort = FailingPort::none;
    /** Another pair of ports with the pedal's name, listed before it, that never answers. */
    bool silentTwinFirst = false;
    /** Every message it takes is followed by probe replies, erase-done signals, acks and
        number replies of other makers and other ids, a SysEx too short for a command and a
        note, ahead of its own answer. */
    bool foreignTraffic = false;
    bool returnsAfterRestart = true;
    /** Reads are counted from each start. The first unansweredReads get no reply; of the
        answered ones, the first wrongNumberReads carry wrongNumber. */
    int unansweredReads = 0;
    int wrongNumberReads = 0;
    juce::int32 wrongNumber = -1;
    NumberReplyShape numberReplyShape = NumberReplyShape::normal;
    /** The ports vanish for good once this many data blocks are written; negative: never. */
    int vanishAfterBlocks = -1;
    /** The k-th BlockAck of an update (1-based) is not sent; 0: none. */
    int missingAck = 0;
    /** While its restart is delayed (times.lateRestartMs), number requests get no answer;
        otherwise they are answered with the number it still runs, the old one. */
    bool silentUntilRestart = false;
    /** Its own SysEx (its header, command 0x20 that the updater neither sends nor expects,
        three status bytes) goes out ahead of whatever it does with each of the first
        chattyReads number requests after each start. */
    int chattyReads = 0;
    /** How many of its own SysEx go ahead of each of those chatty answers. */
    int chatterPerRead = 1;
    /** In boot mode, the longest time its receiver waits between two pieces of one SysEx: a
        message whose pieces arrive further apart is rejected, as a bootloader that times out
        between bytes drops what it had. Negative: it waits however long it takes. */
    int bootloaderMaxGapMs = -1;
};

} // namespace emulator
