/*
 * Paints popup menu backgrounds and combo boxes straight through the look-and-feel and probes
 * chosen pixels. The combo box sits in a parent component because its colours must follow the
 * enablement of both. Its pictures all use the same size and button area, so they can be compared
 * pixel by pixel when only one argument differs.
 */
#include "PixelProbe.h"
#include "lookandfeel/zt_LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{

using namespace lnftest;

TEST(PopupMenuDrawing, BackgroundIsOnePlainDarkRectangle)
{
    zt_LookAndFeel lookAndFeel;
    const auto image = paintImage(
        50, 40, [&](juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground(g, 50, 40); });

    // The four corners and the middle must match exactly; a border or rounded corners would show
    // in the corner pixels.
    for (const auto& p : {juce::Point<int>(0, 0), juce::Point<int>(49, 0), juce::Point<int>(0, 39),
                          juce::Point<int>(49, 39), juce::Point<int>(25, 20)})
        EXPECT_EQ(argbAt(image, p.x, p.y), 0xff0e222cu) << p.toString();
}

class ComboBoxDrawing : public ::testing::Test
{
protected:
    ComboBoxDrawing()
    {
        parent.addAndMakeVisible(box);
        parent.setBounds(0, 0, 120, 30);
        box.setBounds(0, 0, 120, 30);
    }

    /** The drop-down button takes the right 30 pixels, as the framework's combo box passes. */
    juce::Image paint(bool down = false, int buttonY = 0)
    {
        return paintImage(120, 30,
                          [&](juce::Graphics& g) {
                              lookAndFeel.drawComboBox(g, 120, 30, down, 90, buttonY, 30, 30, box);
                          });
    }

    zt_LookAndFeel lookAndFeel;
    // Declared before the box, so that the box is destroyed first and leaves a parent that still
    // exists.
    juce::Component parent;
    juce::ComboBox box;
};

struct ComboCase
{
    const char* name;
    bool boxEnabled;
    bool parentEnabled;
    juce::uint32 body;
    juce::uint32 mark;
};

TEST_F(ComboBoxDrawing, ColoursFollowEnablementOfTheBoxAndItsParents)
{
    // JUCE counts a component as enabled only if its parents are too, so the last row must look
    // like a disabled box although the box's own flag is on.
    const ComboCase cases[] = {
        {"enabled", true, true, 0xff0e222c, 0xffcfcfcf},
        {"disabled", false, true, 0xff445b65, 0xff16323f},
        {"inside a disabled parent", true, false, 0xff445b65, 0xff16323f},
    };

    for (const auto& c : cases)
    {
        box.setEnabled(c.boxEnabled);
        parent.setEnabled(c.parentEnabled);
        const auto image = paint();
        // This point is on the body, well clear of the mark; the next one is inside the mark.
        EXPECT_EQ(argbAt(image, 60, 15), c.body) << c.name;
        EXPECT_EQ(argbAt(image, 115, 25), c.mark) << c.name;
    }
}

TEST_F(ComboBoxDrawing, BodyIsARoundedRectangleInsetByHalfAPixel)
{
    const auto image = paint();
    for (const auto& corner : {juce::Point<int>(0, 0), juce::Point<int>(119, 0),
                               juce::Point<int>(0, 29), juce::Point<int>(119, 29)})
        EXPECT_EQ(alphaAt(image, corner.x, corner.y), 0) << corner.toString();
    // Row 1 lies wholly inside the body, while an edge at 0.5 covers only half of row 0 and leaves
    // it translucent.
    EXPECT_EQ(argbAt(image, 60, 1), 0xff0e222cu);
    EXPECT_LT(alphaAt(image, 60, 0), 255) << "the top edge lies half a pixel in";
}

TEST_F(ComboBoxDrawing, MarkIsARoundedRightTriangleInTheButtonsBottomRightCorner)
{
    // Button right edge 120 - 3 = 117; the mark spans 110..117 across and 20..27 down.
    const juce::uint32 body = 0xff0e222c, mark = 0xffcfcfcf;
    // The slanted side joins (110, 27) and (117, 20), where x + y is 137. The centre of pixel
    // (111, 21) sums to 133 and lies outside; those of (116, 21) and (111, 26) sum to 138 and lie
    // just inside.
    const auto image = paint();

    EXPECT_EQ(argbAt(image, 115, 25), mark) << "inside";
    EXPECT_EQ(argbAt(image, 116, 21), mark) << "along the right leg";
    EXPECT_EQ(argbAt(image, 111, 26), mark) << "along the bottom leg";
    EXPECT_EQ(argbAt(image, 111, 21), body) << "beyond the slanted side";
    EXPECT_EQ(argbAt(image, 116, 26), body) << "cut off by the rounded corner";
    EXPECT_EQ(argbAt(image, 117, 24), body) << "right of the mark";
    EXPECT_EQ(argbAt(image, 114, 27), body) << "below the mark";
}

TEST_F(ComboBoxDrawing, ButtonDownAndButtonTopChangeNothing)
{
    const auto reference = paint(false, 0);
    EXPECT_TRUE(sameImage(paint(true, 0), reference));
    // A mark placed from the button's top would move down by 7 here and make the images differ.
    EXPECT_TRUE(sameImage(paint(false, 7), reference));
}

} // namespace
