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

    /** What the window does with a press of its close button. */
    enum class Closing
    {
        /** The run has ended at the press: the window posts CloseRequest. */
        now,
        /** The pedal may be half-written: the window asks, and only "Close anyway" posts
            CloseRequest. */
        afterAsking
    };

    /** Decides a press of the window's close button, at the press. A close that is not
        asked about ends the run there and then, in the same lock as admitFlashing, so no
        firmware message can follow it. Asks in an interactive run while the pedal's flash
        may be half-written (from the first firmware message to the verdict). Message
        thread. */
    virtual Closing decideClose() { return Closing::now; }
};

} // namespace controller
