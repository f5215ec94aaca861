/*
 * Turns a run mode into one set of flags and hands each part its share as it is built. The factory
 * keeps no part: ownership passes to the caller, and attach gives the controller plain pointers.
 * Calls go create, attach, then start.
 */
#include "app/PartFactory.h"

#include "midi/Midi.h"

namespace app
{

// The modes differ in autoUpdate alone: automatic gives true, interactive false, and the other
// flags keep their defaults.
PartFactory::Wiring PartFactory::Wiring::of(controller::RunMode mode)
{
    Wiring wiring;
    wiring.mode = mode;
    wiring.autoUpdate = mode == controller::RunMode::automatic;
    return wiring;
}

PartFactory::PartFactory(controller::RunMode mode, midi::Timing timingToUse)
    : PartFactory(Wiring::of(mode), timingToUse)
{
}

PartFactory::PartFactory(Wiring wiringToUse, midi::Timing timingToUse)
    : PartFactory(wiringToUse, timingToUse, nullptr)
{
}

PartFactory::PartFactory(Wiring wiringToUse, midi::Timing timingToUse,
                         const FirmwareBaseClass* imageToUse)
    : wiring(wiringToUse)
    , timing(timingToUse)
    , image(imageToUse)
{
}

std::unique_ptr<FirmwareBaseClass> PartFactory::createFirmware() const
{
    if (image != nullptr)
        return std::make_unique<FirmwareBaseClass>(*image);
    return std::make_unique<FirmwareClass>();
}

std::unique_ptr<model::Model> PartFactory::createModel(controller::ControllerIF* controller,
                                                       const FirmwareBaseClass* firmware) const
{
    return std::make_unique<model::Model>(controller, firmware, wiring.useSvnNumber);
}

std::unique_ptr<midi::MidiIf> PartFactory::createLink(std::unique_ptr<midi::MidiPorts> ports,
                                                      controller::Controller& controller) const
{
    auto link = std::make_unique<midi::Midi>(std::move(ports), wiring.linkLongForm, timing);
    // Taken while the link is still at hand as midi::Midi; the caller receives it as a MidiIf and
    // may wrap it.
    controller.setHeldPortCheck(link->pedalPortHeldCheck());
    return link;
}

void PartFactory::attach(controller::Controller& controller, model::ModelInterface* model,
                         view::ViewInterface* view, downloader::DownloaderInterface* worker)
{
    controller.setModel(model);
    controller.setView(view);
    controller.setDownloader(worker);
}

// Must follow attach: the controller drops a message whose target is null, so the requests to the
// model would be lost.
void PartFactory::start(controller::Controller& controller) const
{
    controller.start(wiring.mode);
}

} // namespace app
