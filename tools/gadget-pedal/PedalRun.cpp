/*
 * Runs an emulated pedal and its bridge and keeps a report of them up to date until the run is
 * stopped. run() polls from the caller's thread: it takes the bridge's stats, compares a few key
 * figures with those last reported, rewrites the report on a change and touches the ready file
 * once. A failed write does not end the run; it only shows in the exit code.
 */
#include "tools/gadget-pedal/PedalRun.h"

#include <iostream>

namespace gadget
{

namespace
{

using Clock = std::chrono::steady_clock;

} // namespace

PedalRun::PedalRun(const PedalOptions& optionsToUse, const FirmwareBaseClass& imageToJudge,
                   GadgetInterface& gadget, CardInterface& card,
                   GadgetBridge::Options bridgeOptions)
    : options(optionsToUse)
    , image(imageToJudge)
{
    if (options.reportFile != juce::File())
        report.emplace(options.reportFile);
    // The pedal comes first because the bridge works on the same ports. These are a member
    // declared ahead of both, so they outlive the two.
    pedal = std::make_unique<emulator::PedalEmulator>(ports, options.pedalSettings(image));
    bridge = std::make_unique<GadgetBridge>(ports, gadget, card, bridgeOptions);
}

// The bridge goes first: it holds ports of the pedal open.
PedalRun::~PedalRun()
{
    bridge.reset();
    pedal.reset();
}

int PedalRun::run(const std::function<bool()>& stopRequested)
{
    const auto deadline = options.endOfTimeLimit();
    auto stopping = [&] { return stopRequested() || Clock::now() >= deadline; };
    bool ok = true;
    bool ready = false;
    // Starts empty while keyFigures() gives ten entries, so the first pass of the loop writes a
    // report even if nothing has happened yet.
    std::vector<juce::String> written;
    while (!stopping())
    {
        // One look at the bridge for both, so that the ready file never comes before a
        // report that shows the device open.
        const auto stats = bridge->getStats();
        const auto figures = keyFigures(stats);
        if (figures != written)
        {
            // The write stands left of `&&` so that it runs even after an earlier failure. The
            // figures count as written either way: after a failure the next attempt waits for the
            // next change.
            ok = writeReport(stats, false) && ok;
            written = figures;
        }
        if (!ready && stats.listening)
        {
            // Tried once only: ready is set even when the file could not be created.
            ok = touchReady() && ok;
            ready = true;
        }
        pedal->waitUntil(stopping, pollMs);
    }
    return writeReport(bridge->getStats(), true) && ok ? 0 : 1;
}

// Message and block counts are left out, since they would rewrite the report all through a
// transfer. As strings, flags, numbers and the product name compare as one vector.
std::vector<juce::String> PedalRun::keyFigures(const GadgetBridge::Stats& b) const
{
    return {juce::String((int)pedal->isPresent()),
            juce::String((int)pedal->isBootMode()),
            juce::String(pedal->getInstalledNumber()),
            juce::String(pedal->getRestartCount()),
            juce::String(pedal->getLostCount()),
            juce::String(pedal->getRejectedCount()),
            juce::String((int)b.bound),
            b.product,
            juce::String((int)b.listening),
            juce::String(b.gadgetErrors)};
}

bool PedalRun::writeReport(const GadgetBridge::Stats& stats, bool final)
{
    if (!report.has_value())
        return true;
    const auto text = PedalReport::of(*pedal, image, stats, final).toText();
    const auto result = report->write(text);
    if (result.failed())
        std::cerr << "gadget-pedal: " << result.getErrorMessage() << std::endl;
    return result.wasOk();
}

bool PedalRun::touchReady()
{
    if (options.readyFile == juce::File())
        return true;
    if (options.readyFile.create().wasOk())
        return true;
    std::cerr << "gadget-pedal: cannot create " << options.readyFile.getFullPathName() << std::endl;
    return false;
}

} // namespace gadget
