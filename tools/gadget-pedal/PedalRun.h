#pragma once

#include "tools/emulator/PedalEmulator.h"
#include "tools/gadget-pedal/GadgetBridge.h"
#include "tools/gadget-pedal/PedalOptions.h"
#include "tools/gadget-pedal/PedalReport.h"
#include "tools/gadget-pedal/ReportFile.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gadget
{

/** One run of the tool with its pedal: the emulated pedal on in-memory ports, bridged to the
    gadget (GadgetBridge), and its report (PedalReport, judged against the image given: the
    tool's is the embedded one).

    1. The pedal starts with the options' settings and the bridge binds the gadget under its
       name (GadgetBridge, PresenceFollower).
    2. run() waits, looking every pollMs, until it is asked to stop or the time limit has
       passed. The report is rewritten whenever a figure that marks a step of an update
       changes (keyFigures: presence, boot mode, number, restarts, losses, rejections, the
       gadget's binding and device), and the ready file is touched, just after the report,
       the first time the device is open and read.
    3. The report is written a last time, marked final.

    Called from one thread; the pedal and the bridge work on threads of their own. */
class PedalRun
{
public:
    PedalRun(const PedalOptions& options, const FirmwareBaseClass& image, GadgetInterface& gadget,
             CardInterface& card, GadgetBridge::Options bridgeOptions = {});
    ~PedalRun();

    /** Returns 0, or 1 when a report or the ready file could not be written. */
    int run(const std::function<bool()>& stopRequested);

    const emulator::PedalEmulator& getPedal() const { return *pedal; }
    GadgetBridge::Stats getBridgeStats() const { return bridge->getStats(); }

    static constexpr int pollMs = 5;

private:
    /** The figures whose change rewrites the report. */
    std::vector<juce::String> keyFigures(const GadgetBridge::Stats& stats) const;
    bool writeReport(const GadgetBridge::Stats& stats, bool final);
    bool touchReady();

    const PedalOptions options;
    const FirmwareBaseClass& image;
    emulator::VirtualMidiPorts ports;
    std::unique_ptr<emulator::PedalEmulator> pedal;
    std::unique_ptr<GadgetBridge> bridge;
    std::optional<ReportFile> report;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PedalRun)
};

} // namespace gadget
