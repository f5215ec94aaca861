/*
 * Checks how zt_LookAndFeel draws the tabs of a tabbed button bar, on all four sides of a
 * component. The fixture builds a real bar with two tabs, the first in front, so that each button
 * has its size and front state from the bar; paintTab then draws one button into an image of its
 * own size. The TEST_P cases run once per orientation, and a separate test covers the area behind
 * the front tab.
 */
#include "PixelProbe.h"
#include "lookandfeel/zt_LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{

using namespace lnftest;

// The outline has the same colour as the front fill, so it stands out only against the back tab.
const juce::Colour frontFill(0xff16323f), backFill(0xff0e222c), outline(0xff16323f);
const juce::Colour frontText(0xffcfcfcf), backText(0xff35454d);

class TabDrawing : public ::testing::TestWithParam<juce::TabbedButtonBar::Orientation>
{
protected:
    TabDrawing()
    {
        bar.setLookAndFeel(&lookAndFeel);
        // The tabs' own red appears in none of the expected colours: a tab filled with it would
        // fail the fill check. An index of -1 appends the tab.
        bar.addTab("Ab", juce::Colours::red, -1);
        bar.addTab("Cd", juce::Colours::red, -1);
        bar.setBounds(0, 0, bar.isVertical() ? 60 : 300, bar.isVertical() ? 300 : 60);
        bar.setCurrentTabIndex(0);
    }

    juce::Image paintTab(int index)
    {
        auto& button = *bar.getTabButton(index);
        return paintImage(button.getWidth(), button.getHeight(),
                          [&](juce::Graphics& g)
                          { lookAndFeel.drawTabButton(button, g, false, false); });
    }

    // Declared before bar so that it outlives it: bar holds a pointer to it.
    zt_LookAndFeel lookAndFeel;
    juce::TabbedButtonBar bar{GetParam()};
};

TEST_P(TabDrawing, FrontAndBackTabsHaveTheirFillTextAndOutline)
{
    struct Case
    {
        int index;
        juce::Colour fill, text;
    };
    for (const auto& c : {Case{0, frontFill, frontText}, Case{1, backFill, backText}})
    {
        const auto image = paintTab(c.index);
        const int w = image.getWidth(), h = image.getHeight();
        // Near the bottom left corner, inside the outline and clear of the centred text.
        EXPECT_EQ(image.getPixelAt(3, h - 3), c.fill) << c.index;
        // The outline lies on the pixel centres of the outermost columns.
        EXPECT_LE(channelDistance(image.getPixelAt(0, h - 1), outline), 1) << c.index;
        EXPECT_LE(channelDistance(image.getPixelAt(w - 1, h / 2), outline), 1) << c.index;

        // Inside the outline, the pixel furthest from the fill is one the text covers fully.
        const auto inside = image.getBounds().reduced(2);
        EXPECT_LE(channelDistance(mostDifferentPixel(image, c.fill, inside), c.text), 3) << c.index;
    }
}

TEST_P(TabDrawing, TopCornersAreRoundedAndBottomCornersSquareOnEverySide)
{
    const auto image = paintTab(0);
    const int w = image.getWidth(), h = image.getHeight();
    EXPECT_EQ(alphaAt(image, 0, 0), 0);
    EXPECT_EQ(alphaAt(image, w - 1, 0), 0);
    EXPECT_GE(alphaAt(image, 0, h - 1), 254);
    EXPECT_GE(alphaAt(image, w - 1, h - 1), 254);
}

TEST_P(TabDrawing, TextIsHorizontalAndCentredOnEverySide)
{
    const auto image = paintTab(0);
    // The front fill has red 0x16 and the text 0xcf, so 0x40 separates them; the alpha test drops
    // the blended edge of the rounded corners.
    const auto ink =
        boundsWhere(image, [](juce::Colour p) { return p.getAlpha() == 255 && p.getRed() > 0x40; });

    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.getWidth(), ink.getHeight()) << "two letters side by side";
    EXPECT_NEAR(ink.getCentreX(), image.getWidth() / 2, 3);
}

INSTANTIATE_TEST_SUITE_P(AllSides, TabDrawing,
                         ::testing::Values(juce::TabbedButtonBar::TabsAtTop,
                                           juce::TabbedButtonBar::TabsAtBottom,
                                           juce::TabbedButtonBar::TabsAtLeft,
                                           juce::TabbedButtonBar::TabsAtRight));

TEST(TabAreaDrawing, NothingIsDrawnBehindTheFrontTab)
{
    zt_LookAndFeel lookAndFeel;
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    const auto image = paintImage(100, 30,
                                  [&](juce::Graphics& g)
                                  { lookAndFeel.drawTabAreaBehindFrontButton(bar, g, 100, 30); });
    EXPECT_TRUE(drawnBounds(image).isEmpty());
}

} // namespace
