#pragma once

#include "model/FirmwareBaseClass.h"
#include "tools/emulator/FlashBlock.h"
#include "tools/emulator/ReceivedMessage.h"
#include "tools/gadget-pedal/GapStatistics.h"

#include <map>
#include <vector>

namespace gadget
{

/** How a firmware image reached the pedal, judged against the image's own bytes, never
    against what the updater meant to send. The pedal's messages are those with the image's
    header (manufacturer ID and pedal id); a data block is a DataBlock message with parameter
    0x00 (EndOfData is the same command with parameter 0x01).

    "The last transfer" is what came after the last StartUpdate (everything, when none came):
    its data blocks are in order when they are, byte for byte, the image's data blocks from the
    first on (all of them or the first few); the image is written whole and in order when they
    are all of them and the flash holds each of the image's blocks, written once since the
    erase, byte for byte, and nothing else. */
struct TransferCheck
{
    int messagesReceived = 0;
    /** Messages before the first StartUpdate (all, when none came) that are not the pedal's
        probe: what an updater sent before it began to write. */
    int nonProbeBeforeStart = 0;
    int startUpdates = 0;
    /** Data blocks received in all, over every transfer. */
    int dataBlocksReceived = 0;
    bool dataBlocksInOrder = false;
    /** Blocks in the flash: written since the last erase. */
    int blocksWritten = 0;
    int imageBlocks = 0;
    bool imageWholeInOrder = false;
    /** Between the last transfer's data blocks, as they arrived. */
    GapStatistics gaps;

    static TransferCheck of(const std::vector<emulator::ReceivedMessage>& received,
                            const std::map<int, emulator::FlashBlock>& flash,
                            const FirmwareBaseClass& image);
};

} // namespace gadget
