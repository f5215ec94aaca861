#pragma once

#include "CountingDownloader.h"
#include "app/PartFactory.h"
#include "app/Parts.h"
#include "controller/Controller.h"
#include "controller/RunMode.h"
#include "midi/Timing.h"
#include "tools/emulator/PedalEmulator.h"
#include "tools/emulator/VirtualMidiPorts.h"
#include "view/ViewInterface.h"

#include <memory>
#include <ostream>

namespace benchmark
{

/** One complete update at the documented timing: the application's parts, built, wired and
    started by its own PartFactory, against an emulated pedal (its own default times) on in-memory
    ports, with a view that only waits for the verdict. */
class BenchmarkRun
{
public:
    explicit BenchmarkRun(controller::RunMode mode);
    ~BenchmarkRun();

    /** Runs the message loop from the controller's start until the success or failure text,
        the end of the worker's thread and, in an automatic run, the quit. */
    bool execute(int timeoutMs);

    void printReport(std::ostream& out) const;

private:
    class VerdictView;

    bool finished() const;
    double floorMs() const;

    const bool automatic;
    const app::PartFactory factory;
    const midi::Timing& timing;
    bool quitRequested = false;
    double elapsedMs = 0.0;
    double worstMessageLatencyMs = 0.0;
    int probeIntervalMs = 0;

    emulator::VirtualMidiPorts ports;
    std::unique_ptr<emulator::PedalEmulator> pedal;

    using RunParts =
        app::Parts<controller::Controller, VerdictView, midi::MidiIf, CountingDownloader>;
    std::unique_ptr<RunParts> parts;
};

} // namespace benchmark
