// The progress bar after each way an update ends, with the progress the application's own
// parts send (an update against the emulated pedal) replayed into the panel: the bar is full
// or where the run left it, with its percentage, and never drawn as moving stripes, which
// would say the update is still at work.
#include "ViewTestHelpers.h"
#include "lookandfeel/PixelProbe.h"

#include "message/ProgressUpdate.h"
#include "support/UpdateRig.h"
#include "view/Updater.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::UpdateRig;

namespace
{

struct Ending
{
    const char* name;
    std::function<void(emulator::PedalSettings&)> fault;
    bool succeeds;
    /** The value the bar ends at; negative: the last progress sent, which is below 1. */
    double barValue;
    /** The last progress sent is above 1: what used to be drawn as stripes. */
    bool endsAboveFull = false;
};

/** The progress values the view was sent during one interactive update with this pedal. */
std::vector<double> progressOfAnUpdate(const Ending& ending)
{
    UpdateRig::Options options;
    ending.fault(*options.pedal);
    UpdateRig rig(options);
    rig.start();
    if (!rig.waitForDeviceAnswer())
        throw std::runtime_error("the pedal was not found");
    rig.pressUpdate();
    if (!rig.runToVerdict())
        throw std::runtime_error("the update came to no verdict");
    EXPECT_EQ(rig.succeededShown(), ending.succeeds);
    EXPECT_EQ(rig.failedShown(), !ending.succeeds);
    return rig.progress();
}

/** The bar as the look-and-feel draws this value, with the percentage the bar gives it. */
juce::Image drawnBar(juce::ProgressBar& bar, double value, const juce::String& text)
{
    juce::Image image(juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    juce::Graphics g(image);
    bar.getLookAndFeel().drawProgressBar(g, bar, bar.getWidth(), bar.getHeight(), value, text);
    return image;
}

juce::String percentageOf(double value)
{
    return juce::String(juce::roundToInt(value * 100.0)) + "%";
}

} // namespace

TEST(ProgressAfterEnding, TheBarIsFullOrWhereTheRunLeftItWithItsPercentage)
{
    const Ending endings[] = {
        {"success", [](auto&) {}, true, 1.0},
        {"failed read-back",
         [](auto& p)
         {
             p.wrongNumberReads = emulator::PedalSettings::always;
             p.wrongNumber = p.installedNumber;
         },
         false, -1},
        {"restart budget run out", [](auto& p) { p.returnsAfterRestart = false; }, false, 1.0,
         true},
        {"port lost mid-transfer", [](auto& p) { p.vanishAfterBlocks = 100; }, false, -1},
    };
    for (const auto& ending : endings)
    {
        SCOPED_TRACE(ending.name);
        const auto sent = progressOfAnUpdate(ending);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back() > 1.0, ending.endsAboveFull) << sent.back();
        const double expected = ending.barValue >= 0 ? ending.barValue : sent.back();
        ASSERT_LE(expected, 1.0);

        viewtest::ControllerRecorder controller;
        view::Updater panel(&controller);
        panel.setSize(650, 270);
        for (const auto value : sent)
            panel.onMessage(message::ProgressUpdate(value));
        EXPECT_DOUBLE_EQ(panel.getProgressValue(), expected);

        // The bar moves to a new value over a few of its own refreshes.
        auto& bar = viewtest::child<juce::ProgressBar>(panel, "progressBar");
        const auto shown = drawnBar(bar, expected, percentageOf(expected));
        ASSERT_FALSE(lnftest::sameImage(shown, drawnBar(bar, 1.048, {})))
            << "the drawing cannot tell a value from stripes";
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] {
                return lnftest::sameImage(bar.createComponentSnapshot(bar.getLocalBounds()), shown);
            }))
            << "the bar is not drawn at " << expected << " with " << percentageOf(expected);
    }
}
