#pragma once

#include "FakeCard.h"
#include "PacedUpdater.h"
#include "PedalMessages.h"
#include "RecordingGadget.h"

#include "support/SmallImage.h"
#include "tools/emulator/PedalEmulator.h"
#include "tools/gadget-pedal/GadgetBridge.h"

#include <functional>
#include <memory>

namespace gadgettest
{

/** The pedal's times in these tests: the realistic ones shrunk (erase 60 ms, a block 1 ms,
    the restart 15 ms), still far above the bridge's checks a few milliseconds apart. */
emulator::PedalTimes shortTimes();

/** The tool's pedal for image, with short times. */
emulator::PedalSettings pedalFor(const FirmwareBaseClass& image);

/** The emulated pedal for a small image bridged to a recording gadget and a card of
    sockets, wired as the tool wires them; the bridge goes first at the end, as in the tool. */
struct BridgeRig
{
    /** adjust changes the pedal's settings; the gadget refuses its first failingBinds binds. */
    explicit BridgeRig(const std::function<void(emulator::PedalSettings&)>& adjust = nullptr,
                       int failingBinds = 0);
    ~BridgeRig();

    testsupport::SmallImage image;
    PedalMessages messages{image};
    emulator::PedalSettings settings;
    RecordingGadget gadget;
    FakeCard card{gadget.udcFile()};
    emulator::VirtualMidiPorts ports;
    std::unique_ptr<emulator::PedalEmulator> pedal;
    std::unique_ptr<gadget::GadgetBridge> bridge;
    std::unique_ptr<PacedUpdater> updater;
};

} // namespace gadgettest
