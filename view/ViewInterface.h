#pragma once

#include "controller/ControllerIF.h"

namespace view
{

/** The view as the controller sees it; the view posts everything it has to say to the controller.
 */
class ViewInterface : public message::Listener
{
public:
    explicit ViewInterface(controller::ControllerIF* controllerToUse)
        : controller(controllerToUse)
    {
    }
    ~ViewInterface() override = default;

protected:
    controller::ControllerIF* const controller;
};

} // namespace view
