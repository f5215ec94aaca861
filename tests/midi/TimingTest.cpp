// The updater's pauses, time-outs and budgets are the pedal's documented timing. Every other
// test shrinks them, so only this one notices when a default drifts from its figure.
#include "midi/Timing.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <iterator>

namespace
{

enum Kind
{
    shrunk, // a time, shrunk by scaled()
    count,  // kept by scaled()
    bound   // kept: a bound on something other than the pedal (a shut-down, a driver's call)
};

struct Documented
{
    const char* name;
    int midi::Timing::*field;
    int figure;
    Kind kind;
};

const Documented documentedTiming[] = {
    {"probe answer awaited per port pair (ms)", &midi::Timing::probePauseMs, 300, shrunk},
    {"pause between polls for a reply (ms)", &midi::Timing::pollMs, 10, shrunk},
    {"polls for a reply", &midi::Timing::requestPolls, 20, count},
    // Not a figure of the pedal's: the longest a port may take to finish sending one message
    // before it is taken as gone (a USB device finishes in a few milliseconds).
    {"platform's finishing of a sent message awaited (ms)", &midi::Timing::sendDoneTimeoutMs, 1000,
     shrunk},
    // Ours too: how long one call into the driver may take once begun (a working one returns in
    // well under a millisecond) before its port is left alone for the run.
    {"call into the MIDI driver awaited (ms)", &midi::Timing::driverCallTimeoutMs, 400, bound},
    // Ours too: how often, and how far apart, a port the driver is still busy with is closed.
    {"tries to close a busy output port", &midi::Timing::closeAttempts, 10, count},
    {"pause between tries to close a busy output port (ms)", &midi::Timing::closeRetryPauseMs, 100,
     shrunk},
    {"erase pause (ms)", &midi::Timing::erasePauseMs, 500, shrunk},
    {"erase pauses", &midi::Timing::eraseTicks, 40, count},
    {"erase pauses awaiting EraseDone", &midi::Timing::ackEraseTicks, 80, count},
    {"pause after a data message (ms)", &midi::Timing::dataPauseMs, 50, shrunk},
    {"pause after a data message, automatic update (ms)", &midi::Timing::autoDataPauseMs, 40,
     shrunk},
    {"BlockAck awaited (ms)", &midi::Timing::blockAckTimeoutMs, 1500, shrunk},
    {"pause before and between searches after the restart (ms)", &midi::Timing::reconnectPauseMs,
     1000, shrunk},
    {"searches after the restart", &midi::Timing::reconnectAttempts, 30, count},
    {"pause between reads of the number (ms)", &midi::Timing::readBackPauseMs, 1000, shrunk},
    {"reads of the number", &midi::Timing::readBackAttempts, 5, count},
    {"pause before a re-check (ms)", &midi::Timing::recheckPauseMs, 1000, shrunk},
    {"wait for the worker's thread to stop (ms)", &midi::Timing::stopTimeoutMs, 2500, bound},
    {"pause at shut-down (ms)", &midi::Timing::shutdownPauseMs, 200, shrunk},
};

} // namespace

TEST(Timing, DefaultsAreTheDocumentedFigures)
{
    const midi::Timing defaults;
    for (const auto& d : documentedTiming)
    {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(defaults.*d.field, d.figure);
    }
    // Every field is in the table: Timing holds nothing but these ints.
    EXPECT_EQ(sizeof(midi::Timing), std::size(documentedTiming) * sizeof(int));
}

TEST(Timing, ScalingShrinksTimesAndKeepsCountsAndBudgets)
{
    const auto scaled = midi::Timing().scaled(0.01);
    for (const auto& d : documentedTiming)
    {
        SCOPED_TRACE(d.name);
        const int expected =
            d.kind == shrunk ? juce::jmax(1, juce::roundToInt(d.figure * 0.01)) : d.figure;
        EXPECT_EQ(scaled.*d.field, expected);
    }
}
