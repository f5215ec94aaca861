/*
 * Paints a label through drawLabel into an image and checks the colour, place and height of what
 * appears. The fixture's label starts with a text and no colours of its own, so the
 * look-and-feel's table supplies them until a test sets some. Each test changes the label first
 * and then paints, once for every state it compares.
 */
#include "PixelProbe.h"
#include "lookandfeel/zt_LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{

using namespace lnftest;

class LabelDrawing : public ::testing::Test
{
protected:
    LabelDrawing()
    {
        label.setLookAndFeel(&lookAndFeel);
        label.setBounds(0, 0, 200, 30);
        label.setText("Device: Pivlen boot", juce::dontSendNotification);
    }

    juce::Image paint()
    {
        return paintImage(label.getWidth(), label.getHeight(),
                          [&](juce::Graphics& g) { lookAndFeel.drawLabel(g, label); });
    }

    zt_LookAndFeel lookAndFeel;
    juce::Label label;
};

struct LabelCase
{
    const char* name;
    bool enabled;
    juce::uint32 textColour;
    juce::uint8 expectedTextAlpha;
};

TEST_F(LabelDrawing, DisabledTextIsDimmedToAQuarter)
{
    // Dimming multiplies the colour's own alpha by a quarter: 255 gives about 63, and the
    // half-transparent 128 gives 32. The check allows one step either way for rounding.
    const LabelCase cases[] = {
        {"enabled, table colour", true, 0xffcfcfcf, 255},
        {"disabled, table colour", false, 0xffcfcfcf, 63},
        {"disabled, half-transparent colour", false, 0x80cfcfcf, 32},
    };

    for (const auto& c : cases)
    {
        label.setColour(juce::Label::textColourId, juce::Colour(c.textColour));
        label.setEnabled(c.enabled);
        const auto text = mostOpaquePixel(paint());
        EXPECT_NEAR(text.getAlpha(), c.expectedTextAlpha, 1) << c.name;
        // With alpha put back to full, only the colour itself is compared: dimming must make the
        // text more transparent, not darker.
        EXPECT_LE(channelDistance(text.withAlpha(juce::uint8(255)), juce::Colour(0xffcfcfcf)), 2)
            << c.name;
    }
}

TEST_F(LabelDrawing, BackgroundAndOutlineAreInvisibleUnlessTheLabelSetsThem)
{
    // With no text, anything that is drawn must be background or outline.
    label.setText({}, juce::dontSendNotification);
    EXPECT_TRUE(drawnBounds(paint()).isEmpty());

    label.setColour(juce::Label::backgroundColourId, juce::Colour(0xff102030));
    label.setColour(juce::Label::outlineColourId, juce::Colour(0xffff0000));
    auto image = paint();
    EXPECT_EQ(argbAt(image, 100, 15), 0xff102030u);
    EXPECT_EQ(argbAt(image, 0, 0), 0xffff0000u);
    EXPECT_EQ(argbAt(image, 199, 29), 0xffff0000u);

    label.setEnabled(false);
    image = paint();
    EXPECT_EQ(argbAt(image, 100, 15), 0xff102030u) << "the background is not dimmed";
    // The dimmed outline lies over a background that keeps full strength: red at alpha 63 over
    // 0x102030 gives roughly (75, 24, 36).
    const auto dimmedOutline =
        juce::Colour(0xff102030).overlaidWith(juce::Colour(0xffff0000).withAlpha(juce::uint8(63)));
    EXPECT_LE(channelDistance(image.getPixelAt(0, 0), dimmedOutline), 2)
        << "the outline is dimmed with the text";
}

TEST_F(LabelDrawing, TextStaysInsideTheBorderWithTheLabelsJustification)
{
    // The order is top, left, bottom, right, so text may run from 30 to 200 - 10 = 190 across.
    label.setBorderSize({5, 30, 5, 10});
    label.setJustificationType(juce::Justification::centredLeft);
    const auto left = drawnBounds(paint());
    ASSERT_FALSE(left.isEmpty());
    EXPECT_NEAR(left.getX(), 30, 2);

    label.setJustificationType(juce::Justification::centredRight);
    const auto right = drawnBounds(paint());
    EXPECT_NEAR(right.getRight(), 200 - 10, 2);
}

TEST_F(LabelDrawing, LineCountFollowsTheTextAreaHeightButIsAtLeastOne)
{
    const juce::String longText = "several words that need more than one line in a narrow label";
    label.setText(longText, juce::dontSendNotification);
    label.setFont(juce::Font(15.0f));
    // A scale of 1 forbids squeezing the text sideways, so it has to wrap to use the room.
    label.setMinimumHorizontalScale(1.0f);

    label.setBounds(0, 0, 120, 60); // room for three lines of 15 pixels with the default border
    const auto tall = drawnBounds(paint());
    label.setBounds(0, 0, 120, 16); // less than one line: still drawn, on a single line
    const auto short_ = drawnBounds(paint());

    ASSERT_FALSE(tall.isEmpty());
    ASSERT_FALSE(short_.isEmpty());
    // One line of a 15-pixel font cannot be this tall, so passing shows that the text wrapped.
    EXPECT_GT(tall.getHeight(), 20);
    EXPECT_LE(short_.getHeight(), 16);
}

} // namespace
