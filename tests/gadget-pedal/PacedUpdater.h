#pragma once

#include "HostEnd.h"
#include "PedalMessages.h"

#include "tools/emulator/PedalEmulator.h"

#include <vector>

namespace gadgettest
{

/** The test as the updater, sending through the host end of the device, paced by the pedal's
    own clock: after each message it waits until the pedal has it and then for as long as the
    pedal is busy with it (the erase, a block's write), so no message is lost however loaded
    the machine, and the gaps between blocks are at least a block's write. */
class PacedUpdater
{
public:
    PacedUpdater(const emulator::PedalEmulator& pedal, emulator::PedalTimes times,
                 const PedalMessages& messages);

    bool send(HostEnd& host, const juce::Array<juce::uint8>& message, int busyMs = 0);

    /** StartUpdate, the blocks in this order and, when asked, EndOfData; the block numbered
        corruptBlock goes with one byte of its payload changed. */
    bool sendImage(HostEnd& host, const std::vector<int>& blockOrder, bool endOfData,
                   int corruptBlock = -1);

private:
    const emulator::PedalEmulator& pedal;
    const emulator::PedalTimes times;
    const PedalMessages& messages;
};

} // namespace gadgettest
