// How the driver hands long messages to the device, on the application's Windows MIDI path
// over the stand-in driver: a backlog that stalls and then bursts, as a service that marks a
// header done once it has queued the message lets it, and SysEx handed on in pieces. Each
// fault has a control row with the same settings but for the fault's size, so the fault is
// what decides the verdict.
#include "controller/StatusText.h"
#include "model/FirmwareClass.h"
#include "tools/emulator/PedalTimes.h"
#include "winmm/DriverRig.h"
#include "winmm/StandInDriverTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using winmmtest::DriverRig;
using winmmtest::PedalState;
using winmmtest::StandInDriver;

/** A run over a driver with these delivery settings, and what it must end with. */
struct Delivery
{
    const char* name;
    juce::String driverKeys;
    juce::String pedalKeys;
    /** The pause after each data message. A driver that delivers a message late needs the
        documented one, as on a real machine: shrunk below the lateness, any late message would
        reach the pedal with the next. */
    int autoDataPauseMs;
    bool succeeds;
    /** The pedal's count of the messages the fault cost: none when it succeeds. */
    int PedalState::*faultCount;
    /** Every data block reached the pedal in more than one piece. */
    bool blocksInPieces;
};

const int documentedPauseMs = midi::Timing().autoDataPauseMs;
const int shrunkPauseMs = DriverRig::timing().autoDataPauseMs;
const int blockWriteMs = emulator::PedalTimes().scaled(DriverRig::timeFactor).blockWriteMs;

// Every 100th message of the pedal's output comes after the search's probes and the erase,
// among the data blocks. Stalled for 200 ms, with 40 ms between messages, a few wait and then
// reach the pedal back to back, far inside its block write.
const juce::String backlog =
    "\"doneWhenBuffered\": true, \"stallDeliveryEvery\": 100, \"stallDeliveryMs\": ";
// A data block's message of about 600 bytes in two pieces. The bootloader waits 40 ms for the
// next piece: a gap of 60 ms always exceeds it, one of 2 ms stays far inside it however loaded
// the machine.
const juce::String pieces = "\"longMessagePieceBytes\": 300, \"longMessagePieceGapMs\": ";
const juce::String waitingBootloader = "\"bootloaderMaxGapMs\": 40";

const Delivery deliveries[] = {
    {"a backlog bursting blocks into the pedal's write",
     backlog + "200",
     {},
     documentedPauseMs,
     false,
     &PedalState::lost,
     false},
    {"the same driver without the stall",
     backlog + "0",
     {},
     documentedPauseMs,
     true,
     &PedalState::lost,
     false},
    {"pieces further apart than the bootloader waits", pieces + "60", waitingBootloader,
     shrunkPauseMs, false, &PedalState::rejected, true},
    {"the same pieces closer together", pieces + "2", waitingBootloader, shrunkPauseMs, true,
     &PedalState::rejected, true},
};

juce::String settings(const Delivery& delivery)
{
    return "{\"pedals\": [" + DriverRig::pedal(delivery.pedalKeys) + "], " + delivery.driverKeys +
           "}";
}

std::vector<const winmmtest::DriverMessage*> dataBlocks(const PedalState& pedal)
{
    std::vector<const winmmtest::DriverMessage*> blocks;
    for (const auto& message : pedal.received)
        if (message.block >= 0)
            blocks.push_back(&message);
    return blocks;
}

// The shortest time between two data blocks reaching the pedal.
double closestBlocksMs(const PedalState& pedal)
{
    const auto blocks = dataBlocks(pedal);
    double closest = 1e9;
    for (size_t i = 1; i < blocks.size(); ++i)
        closest = std::min(closest, blocks[i]->ms - blocks[i - 1]->ms);
    return closest;
}

class DriverDelivery : public winmmtest::StandInDriverTest
{
};

} // namespace

TEST_F(DriverDelivery, ABurstIntoThePedalsWriteOrPiecesTooFarApartFailTheUpdateAndOnlyThey)
{
    const auto imageBlocks = winmmtest::imageBlockDigests().size();
    ASSERT_GT(imageBlocks, 1u);
    for (const auto& delivery : deliveries)
    {
        SCOPED_TRACE(delivery.name);
        {
            auto timing = DriverRig::timing();
            timing.autoDataPauseMs = delivery.autoDataPauseMs;
            DriverRig rig(settings(delivery), timing);
            ASSERT_TRUE(rig.runToVerdict()) << rig.texts().joinIntoString(" | ");
            const auto texts = rig.texts();
            const auto shown = texts.joinIntoString(" | ");
            EXPECT_EQ(rig.exitCode(), delivery.succeeds ? 0 : -1) << shown;
            EXPECT_EQ(texts.contains(controller::statusText::succeeded), delivery.succeeds)
                << shown;
            EXPECT_EQ(texts.contains(controller::statusText::failed), !delivery.succeeds) << shown;

            const auto report = StandInDriver::report();
            ASSERT_EQ(report.pedals.size(), 1u);
            const auto& pedal = report.pedals[0];
            const auto blocks = dataBlocks(pedal);
            ASSERT_EQ(blocks.size(), imageBlocks) << "every block was sent to the pedal once";
            for (const auto* block : blocks)
            {
                EXPECT_EQ(block->pieces > 1, delivery.blocksInPieces) << "block " << block->block;
            }
            EXPECT_EQ(report.freedHeaderWrites, 0);

            if (delivery.succeeds)
            {
                EXPECT_EQ(pedal.*delivery.faultCount, 0);
                winmmtest::expectWholeImageWrittenInOrder(pedal);
                EXPECT_EQ(pedal.installedNumber, FirmwareClass().getSvnNumber());
                EXPECT_FALSE(pedal.bootMode);
            }
            else
            {
                EXPECT_GT(pedal.*delivery.faultCount, 0) << "the fault never reached the pedal";
                EXPECT_LT(pedal.flash.size(), imageBlocks);
                EXPECT_TRUE(pedal.bootMode) << "the pedal left its bootloader";
                EXPECT_NE(pedal.installedNumber, FirmwareClass().getSvnNumber());
                if (delivery.faultCount == &PedalState::lost)
                {
                    EXPECT_LT(closestBlocksMs(pedal), blockWriteMs)
                        << "no two blocks came within the pedal's write";
                }
                else
                {
                    // Every block came in pieces too far apart: none is written.
                    EXPECT_EQ(pedal.rejected, (int)imageBlocks);
                    EXPECT_TRUE(pedal.flash.empty());
                }
            }
        }
        winmmtest::emptyDriver();
    }
}
