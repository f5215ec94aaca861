/*
 * Checks pixel by pixel how zt_LookAndFeel paints a progress bar: the solid fill, the moving
 * stripes and the text. The tests call drawProgressBar directly, mostly through the fixture's
 * paint, and probe the image it returns; the progress drawn is the argument, not the value behind
 * the bar component. Stripe positions depend on a clock that a test must set before it paints.
 * Each test gets a fresh fixture, so that clock starts at 0.
 */
#include "PixelProbe.h"
#include "lookandfeel/zt_LookAndFeel.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace lnftest;

/** The look-and-feel with its stripe clock under the test's control. */
class ClockedLookAndFeel : public zt_LookAndFeel
{
public:
    // Milliseconds reported to the stripe drawing; the expected stripe positions at fixed pixels
    // assume 0.
    juce::uint32 now = 0;

protected:
    juce::uint32 getStripeClockMs() const override { return now; }
};

const juce::uint32 black = 0xff000000;
const juce::uint32 fill = 0xff2a657b;
// The fill at 85% over black, about 36, 86, 105. Probes of it allow 2 per channel for rounding in
// the blend.
const juce::Colour stripe =
    juce::Colour(black).overlaidWith(juce::Colour(fill).withMultipliedAlpha(0.85f));

class ProgressBarDrawing : public ::testing::Test
{
protected:
    juce::Image paint(double progress, const juce::String& text = {}, int width = 100,
                      int height = 20)
    {
        return paintImage(width, height,
                          [&](juce::Graphics& g)
                          { lookAndFeel.drawProgressBar(g, bar, width, height, progress, text); });
    }

    ClockedLookAndFeel lookAndFeel;
    // Declared before bar, which is constructed from a reference to it and keeps that reference.
    double value = 0.0;
    juce::ProgressBar bar{value};
};

TEST_F(ProgressBarDrawing, DeterminateValuesFillFromTheLeft)
{
    struct Case
    {
        double progress;
        int lastFilledPixel; // -1: none
    };
    // On a 100-pixel bar 0.4 fills 40 columns, 0 to 39, so column 40 is the first black one. With
    // -1 the black probe lands on column 0.
    const Case cases[] = {{0.0, -1}, {0.4, 39}, {1.0, 99}};

    for (const auto& c : cases)
    {
        const auto image = paint(c.progress);
        for (const int y : {0, 10, 19})
        {
            if (c.lastFilledPixel >= 0)
            {
                EXPECT_EQ(argbAt(image, c.lastFilledPixel, y), fill) << c.progress;
            }
            if (c.lastFilledPixel < 99)
            {
                EXPECT_EQ(argbAt(image, c.lastFilledPixel + 1, y), black) << c.progress;
            }
            EXPECT_EQ(argbAt(image, 99, y), c.progress == 1.0 ? fill : black) << c.progress;
        }
    }
}

TEST_F(ProgressBarDrawing, ValuesOutsideZeroToOneDrawStripes)
{
    // Period 40 for a 20-pixel bar; at time 0 a stripe is centred on x = 0 in the middle row,
    // the gap between stripes on x = 20.
    const double outside[] = {-1.0, 1.5, -0.001, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    for (const double progress : outside)
    {
        const auto image = paint(progress);
        EXPECT_LE(channelDistance(image.getPixelAt(0, 10), stripe), 2) << progress;
        EXPECT_LE(channelDistance(image.getPixelAt(40, 10), stripe), 2) << progress;
        EXPECT_EQ(argbAt(image, 20, 10), black) << progress;
        EXPECT_EQ(argbAt(image, 60, 10), black) << progress;
    }
}

TEST_F(ProgressBarDrawing, StripesLeanRight)
{
    // At time 0 the stripe at x = 0 spans 0..20 on the top row and -20..0 on the bottom row.
    const auto image = paint(-1.0);
    // On the top row 15 lies in the stripe 0..20 and 25 in the gap after it. On the bottom row the
    // pattern sits 20 further left, so 15 falls in the gap and 35 in the next stripe, 20..40.
    EXPECT_LE(channelDistance(image.getPixelAt(15, 0), stripe), 2);
    EXPECT_EQ(argbAt(image, 25, 0), black);
    EXPECT_EQ(argbAt(image, 15, 19), black);
    EXPECT_LE(channelDistance(image.getPixelAt(35, 19), stripe), 2);
}

TEST_F(ProgressBarDrawing, StripesStayOnTheBar)
{
    for (const juce::uint32 now : {0u, 100u, 300u})
    {
        lookAndFeel.now = now;
        // The image is larger than the 60 x 20 bar and transparent outside it, so a stripe running
        // past the right or bottom edge would enlarge the drawn bounds.
        const auto image = paintImage(100, 40,
                                      [&](juce::Graphics& g)
                                      { lookAndFeel.drawProgressBar(g, bar, 60, 20, -1.0, {}); });
        EXPECT_EQ(drawnBounds(image), juce::Rectangle<int>(0, 0, 60, 20)) << now;
    }
}

TEST_F(ProgressBarDrawing, StripesMoveOnePixelLeftEvery15MsAndRepeatAfterAPeriod)
{
    // 1005 / 15 is exactly step 67, 1019 is still in step 67 and 1020 begins step 68. After 40
    // more steps the 40-pixel pattern has moved by one whole period.
    lookAndFeel.now = 1005;
    const auto before = paint(-1.0);
    lookAndFeel.now = 1019;
    const auto sameStep = paint(-1.0);
    lookAndFeel.now = 1020;
    const auto after = paint(-1.0);
    lookAndFeel.now = 1005 + 15 * 40;
    const auto period = paint(-1.0);

    EXPECT_TRUE(sameImage(before, sameStep));
    EXPECT_FALSE(sameImage(before, after));
    // After a move to the left, column x shows what x + 1 showed before; x stops at 98 so that x +
    // 1 stays inside the image.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 99; ++x)
            ASSERT_LE(channelDistance(after.getPixelAt(x, y), before.getPixelAt(x + 1, y)), 1)
                << x << ", " << y;
    EXPECT_TRUE(sameImage(before, period));
}

TEST_F(ProgressBarDrawing, TextIsCentredOnOneLineInLightGrey)
{
    const auto image = paint(0.0, "40%", 200, 30);
    // At progress 0 the bar is plain black, so whatever is not black is text.
    const auto text = boundsWhere(image, [](juce::Colour c) { return c.getARGB() != black; });

    // The same text set on one line in the default font 0.6 x 30 = 18 pixels high, centred.
    const auto reference =
        paintImage(200, 30,
                   [](juce::Graphics& g)
                   {
                       g.setColour(juce::Colours::white);
                       g.setFont(g.getCurrentFont().withHeight(18.0f));
                       g.drawText("40%", 0, 0, 200, 30, juce::Justification::centred);
                   });
    const auto referenceInk = drawnBounds(reference);

    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.getCentreX(), 100, 2);
    EXPECT_NEAR(text.getCentreY(), 15, 2);
    EXPECT_NEAR(text.getWidth(), referenceInk.getWidth(), 1);
    EXPECT_NEAR(text.getHeight(), referenceInk.getHeight(), 1);
    EXPECT_LE(channelDistance(mostDifferentPixel(image, juce::Colour(black), text),
                              juce::Colour(0xffe2e2e2)),
              2);
}

TEST_F(ProgressBarDrawing, EmptyTextDrawsNothingOverTheBar)
{
    const auto image = paint(0.0, {}, 200, 30);
    EXPECT_TRUE(boundsWhere(image, [](juce::Colour c) { return c.getARGB() != black; }).isEmpty());
}

TEST_F(ProgressBarDrawing, EmptyIndeterminateBarDrawsNothing)
{
    for (const auto& size : {juce::Point<int>(0, 20), juce::Point<int>(100, 0)})
    {
        const auto image =
            paintImage(100, 20,
                       [&](juce::Graphics& g)
                       { lookAndFeel.drawProgressBar(g, bar, size.x, size.y, -1.0, {}); });
        EXPECT_TRUE(drawnBounds(image).isEmpty()) << size.x << " x " << size.y;
    }
}

} // namespace
