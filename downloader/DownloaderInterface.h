#pragma once

#include "controller/ControllerIF.h"

namespace downloader
{

/** The update worker as the controller sees it. */
class DownloaderInterface : public message::Listener
{
public:
    explicit DownloaderInterface(controller::ControllerIF* controllerToUse)
        : controller(controllerToUse)
    {
    }
    ~DownloaderInterface() override = default;

protected:
    controller::ControllerIF* const controller;
};

} // namespace downloader
