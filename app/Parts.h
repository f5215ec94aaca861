#pragma once

#include "app/PartFactory.h"
#include "controller/Controller.h"
#include "downloader/Downloader.h"
#include "midi/MidiIf.h"
#include "midi/MidiPorts.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"
#include "view/MainUI.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace app
{

/** The application's parts, built and wired by a PartFactory and deleted in the reverse of
    their order here: the worker first (its thread stopped), then the link, the model, the
    view, the firmware and the controller last, so that whatever holds a pointer to a part
    goes before that part. The application, the test rigs and the update benchmark all keep
    their parts in one of these.

    A rig names a subclass where it watches a part: a controller (built with the arguments
    given after the ports), a view (built on the controller), a link that wraps the
    application's link, or a worker that takes the worker's own constructor arguments.
    Message thread only. */
template <typename ControllerType = controller::Controller, typename ViewType = view::MainUI,
          typename LinkType = midi::MidiIf, typename WorkerType = downloader::Downloader>
struct Parts
{
    template <typename... ControllerArguments>
    Parts(const PartFactory& factory, std::unique_ptr<midi::MidiPorts> ports,
          ControllerArguments&&... controllerArguments)
        : controller(PartFactory::createController<ControllerType>(
              std::forward<ControllerArguments>(controllerArguments)...))
        , firmware(factory.createFirmware())
        , view(std::make_unique<ViewType>(controller.get()))
        , model(factory.createModel(controller.get(), firmware.get()))
        , link(createLink(factory, std::move(ports), *controller))
        , worker(factory.createWorker<WorkerType>(controller.get(), link.get()))
    {
        PartFactory::attach(*controller, model.get(), view.get(), worker.get());
    }

    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    // Deleted in the reverse of this order.
    std::unique_ptr<ControllerType> controller;
    std::unique_ptr<FirmwareBaseClass> firmware;
    std::unique_ptr<ViewType> view;
    std::unique_ptr<model::Model> model;
    std::unique_ptr<LinkType> link;
    std::unique_ptr<WorkerType> worker;

private:
    static std::unique_ptr<LinkType> createLink(const PartFactory& factory,
                                                std::unique_ptr<midi::MidiPorts> ports,
                                                controller::Controller& controller)
    {
        auto link = factory.createLink(std::move(ports), controller);
        if constexpr (std::is_same_v<LinkType, midi::MidiIf>)
            return link;
        else
            return std::make_unique<LinkType>(std::move(link));
    }
};

} // namespace app
