#pragma once

#include "controller/Controller.h"
#include "controller/RunMode.h"
#include "downloader/Downloader.h"
#include "midi/MidiIf.h"
#include "midi/MidiPorts.h"
#include "midi/Timing.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"
#include "view/ViewInterface.h"

#include <memory>
#include <utility>

namespace app
{

/** Builds the application's parts with the flags of a mode, and wires them together. The
    parts are built, kept and deleted in their order by app::Parts, which the application, the
    test rigs and the update benchmark all use, so that they run the application's own wiring
    rather than a copy of it. Message thread only. */
class PartFactory
{
public:
    /** Every flag the parts are built with. */
    struct Wiring
    {
        // Controller, given at its start.
        controller::RunMode mode = controller::RunMode::interactive;

        // Worker
        /** The shorter pause between data messages of an unattended update. */
        bool autoUpdate = false;
        /** Waits for the pedal's EraseDone and BlockAck instead of fixed times. */
        bool waitForAcks = false;
        /** ReadNumber in its long form. */
        bool longFormRead = false;
        /** The build number in the reply is a number, not text. */
        bool numericNumber = true;

        // MIDI link
        /** The link's own requests in their long form. */
        bool linkLongForm = false;

        // Model
        /** The image's build number is the number compiled in with it. */
        bool useSvnNumber = true;

        /** What the application uses in this mode. */
        static Wiring of(controller::RunMode mode);
    };

    /** The application's wiring in this mode. */
    PartFactory(controller::RunMode mode, midi::Timing timing);
    /** Another wiring, for a test of a combination the application does not use (start from
        Wiring::of and change one flag by name). */
    PartFactory(Wiring wiring, midi::Timing timing);
    /** Test seam: the parts hand out this image in place of the embedded one, for the rigs
        whose fault needs no whole transfer. Not owned: it must outlive the parts built. The
        application never gives one. */
    PartFactory(Wiring wiring, midi::Timing timing, const FirmwareBaseClass* image);

    const Wiring& getWiring() const noexcept { return wiring; }
    const midi::Timing& getTiming() const noexcept { return timing; }

    /** The embedded image, or a description of the test seam's (its bytes stay the seam's).
     */
    std::unique_ptr<FirmwareBaseClass> createFirmware() const;

    /** The controller, or a subclass of it built with the same arguments. */
    template <typename ControllerType = controller::Controller, typename... Args>
    static std::unique_ptr<ControllerType> createController(Args&&... args)
    {
        return std::make_unique<ControllerType>(std::forward<Args>(args)...);
    }

    std::unique_ptr<model::Model> createModel(controller::ControllerIF* controller,
                                              const FirmwareBaseClass* firmware) const;

    /** The link to the pedal on these ports; the controller learns from it whether the
        pedal's port was left held. */
    std::unique_ptr<midi::MidiIf> createLink(std::unique_ptr<midi::MidiPorts> ports,
                                             controller::Controller& controller) const;

    /** The worker, or a subclass of it that takes the worker's own constructor arguments. */
    template <typename Worker = downloader::Downloader>
    std::unique_ptr<Worker> createWorker(controller::ControllerIF* controller,
                                         midi::MidiIf* link) const
    {
        return std::make_unique<Worker>(controller, link, wiring.autoUpdate, wiring.waitForAcks,
                                        wiring.longFormRead, wiring.numericNumber, timing);
    }

    /** Tells the controller who the model, the view and the worker are. */
    static void attach(controller::Controller& controller, model::ModelInterface* model,
                       view::ViewInterface* view, downloader::DownloaderInterface* worker);

    /** The controller's start in this wiring's mode: the start-up requests go out. */
    void start(controller::Controller& controller) const;

private:
    const Wiring wiring;
    const midi::Timing timing;
    const FirmwareBaseClass* const image = nullptr;
};

} // namespace app
