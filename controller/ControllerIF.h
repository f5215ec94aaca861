#pragma once

#include "message/Listener.h"

namespace controller
{

/** The controller as the other parts see it: everything they have to say is posted here. */
class ControllerIF : public message::Listener
{
public:
    ~ControllerIF() override = default;
};

} // namespace controller
