#include "app/PartFactory.h"

#include "midi/Midi.h"

namespace app
{

PartFactory::Wiring PartFactory::Wiring::of(Mode mode)
{
    Wiring wiring;
    wiring.interactive = mode == Mode::interactive;
    wiring.autoUpdate = mode == Mode::automatic;
    return wiring;
}

PartFactory::PartFactory(Mode mode, midi::Timing timingToUse)
    : PartFactory(Wiring::of(mode), timingToUse)
{
}

PartFactory::PartFactory(Wiring wiringToUse, midi::Timing timingToUse)
    : wiring(wiringToUse)
    , timing(timingToUse)
{
}

std::unique_ptr<FirmwareClass> PartFactory::createFirmware()
{
    return std::make_unique<FirmwareClass>();
}

std::unique_ptr<view::MainUI> PartFactory::createMainWindow(controller::ControllerIF* controller)
{
    return std::make_unique<view::MainUI>(controller);
}

std::unique_ptr<model::Model> PartFactory::createModel(controller::ControllerIF* controller,
                                                       const FirmwareClass* firmware) const
{
    return std::make_unique<model::Model>(controller, firmware, wiring.useSvnNumber);
}

std::unique_ptr<midi::MidiIf> PartFactory::createLink(std::unique_ptr<midi::MidiPorts> ports) const
{
    return std::make_unique<midi::Midi>(std::move(ports), wiring.linkLongForm, timing);
}

void PartFactory::attach(controller::Controller& controller, model::ModelInterface* model,
                         view::ViewInterface* view, downloader::DownloaderInterface* worker)
{
    controller.setModel(model);
    controller.setView(view);
    controller.setDownloader(worker);
}

void PartFactory::start(controller::Controller& controller) const
{
    controller.start(wiring.interactive);
}

} // namespace app
