/*
 * Builds a complete test setup around one small image: the pedal, the bridge and the updater share
 * a single set of shortened times, and teardown runs in dependency order.
 */
#include "BridgeRig.h"

#include "model/Model.h"
#include "tools/gadget-pedal/PedalOptions.h"

namespace gadgettest
{

emulator::PedalTimes shortTimes()
{
    return emulator::PedalTimes().scaled(0.005);
}

emulator::PedalSettings pedalFor(const FirmwareBaseClass& image)
{
    gadget::PedalOptions options;
    options.times = shortTimes();
    return options.pedalSettings(image);
}

BridgeRig::BridgeRig(const std::function<void(emulator::PedalSettings&)>& adjust, int failingBinds)
    : settings(pedalFor(image))
{
    // Runs before the pedal and the updater are made, because both are given these settings.
    if (adjust)
        adjust(settings);
    gadget.failBinds(failingBinds);
    pedal = std::make_unique<emulator::PedalEmulator>(ports, settings);
    bridge = std::make_unique<gadget::GadgetBridge>(ports, gadget, card,
                                                    gadget::GadgetBridge::Options());
    updater = std::make_unique<PacedUpdater>(*pedal, settings.times, messages);
}

BridgeRig::~BridgeRig()
{
    // The updater refers to the pedal, so it goes before it.
    updater.reset();
    bridge.reset();
    pedal.reset();
}

} // namespace gadgettest
