#pragma once

#include "message/Listener.h"

namespace controller
{

/** The controller as the other parts see it: everything they have to say is posted here. */
class ControllerIF : public message::Listener
{
public:
    ~ControllerIF() override = default;

    /** Asked by the worker's thread just before it sends the pedal the first message of the
        firmware, which starts the erase of the pedal's flash. True lets it send; false means
        the run is ending and nothing may be sent. Safe from any thread. */
    virtual bool admitFlashing() { return true; }

    /** Whether the window should ask the user before it closes: in an interactive run, while
        the pedal's flash may be half-written (from the first firmware message to the
        verdict). Message thread. */
    virtual bool asksBeforeClosing() const { return false; }
};

} // namespace controller
