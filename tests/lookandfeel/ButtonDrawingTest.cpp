/*
 * Paints a button's background and text separately into images, then checks single pixels, drawn
 * bounds or whole images. The fixture calls the look-and-feel's drawing methods directly, so the
 * mouse states are plain arguments while size, connected edges, toggling and enablement are read
 * from the button. A picture shows the button as it was when painted, so every change has to come
 * before the paint call. Tests with a table reuse one button for all rows, and each row therefore
 * sets every state it depends on.
 */
#include "PixelProbe.h"
#include "lookandfeel/zt_LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{

using namespace lnftest;

class ButtonDrawing : public ::testing::Test
{
protected:
    ButtonDrawing()
    {
        button.setLookAndFeel(&lookAndFeel);
        button.setBounds(0, 0, 40, 30);
    }

    juce::Image paintBackground(bool highlighted = false, bool down = false)
    {
        return paintImage(button.getWidth(), button.getHeight(),
                          [&](juce::Graphics& g) {
                              // Red is none of the colours expected of a background, so a body
                              // drawn from this argument would fail the colour checks.
                              lookAndFeel.drawButtonBackground(g, button, juce::Colours::red,
                                                               highlighted, down);
                          });
    }

    juce::Image paintText()
    {
        return paintImage(button.getWidth(), button.getHeight(),
                          [&](juce::Graphics& g)
                          { lookAndFeel.drawButtonText(g, button, false, false); });
    }

    // Declared before the button and so destroyed after it, because the button refers to it until
    // its own end.
    zt_LookAndFeel lookAndFeel;
    juce::TextButton button{"update"};
};

struct CornerCase
{
    int connectedEdges;
    bool squareTopLeft, squareTopRight, squareBottomLeft, squareBottomRight;
};

TEST_F(ButtonDrawing, CornersAreSquareOnlyWhereTheButtonConnects)
{
    // Joined edges add up: in the last row the left edge squares both left corners and the top
    // edge both top ones, which leaves only the bottom right corner round.
    const CornerCase cases[] = {
        {0, false, false, false, false},
        {juce::Button::ConnectedOnLeft, true, false, true, false},
        {juce::Button::ConnectedOnRight, false, true, false, true},
        {juce::Button::ConnectedOnTop, true, true, false, false},
        {juce::Button::ConnectedOnBottom, false, false, true, true},
        {juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop, true, true, true, false},
    };

    for (const auto& c : cases)
    {
        button.setConnectedEdges(c.connectedEdges);
        const auto image = paintBackground();
        // A square corner may fall slightly short of full opacity, but a rounded one must leave
        // its outermost pixel untouched.
        const auto isSquare = [&](int x, int y) { return alphaAt(image, x, y) >= 250; };
        const auto isRounded = [&](int x, int y) { return alphaAt(image, x, y) == 0; };
        const auto expectCorner = [&](bool square, int x, int y)
        {
            EXPECT_TRUE(square ? isSquare(x, y) : isRounded(x, y))
                << "alpha " << int(alphaAt(image, x, y)) << ", edges " << c.connectedEdges
                << " corner (" << x << ", " << y << ")";
        };
        expectCorner(c.squareTopLeft, 0, 0);
        expectCorner(c.squareTopRight, 39, 0);
        expectCorner(c.squareBottomLeft, 0, 29);
        expectCorner(c.squareBottomRight, 39, 29);
    }
}

struct ColourCase
{
    const char* name;
    bool toggling;
    bool toggleOn;
    juce::uint32 body;
    juce::uint32 outline;
};

TEST_F(ButtonDrawing, BodyAndOutlineColoursFollowTheKindOfButton)
{
    // The toggle state counts only for a button that toggles on clicks; a push button keeps its
    // colours in either state. When a toggling button is on, body and outline share one colour, so
    // the outline no longer stands out.
    const ColourCase cases[] = {
        {"push button", false, false, 0xff16323f, 0xff2a657b},
        {"push button showing a toggle state", false, true, 0xff16323f, 0xff2a657b},
        {"toggling button, off", true, false, 0xff595c5d, 0xff999999},
        {"toggling button, on", true, true, 0xff999999, 0xff999999},
    };

    for (const auto& c : cases)
    {
        button.setClickingTogglesState(c.toggling);
        button.setToggleState(c.toggleOn, juce::dontSendNotification);
        // Both passes expect the same colours, since disabling a button must not change its
        // background.
        for (const bool enabled : {true, false})
        {
            button.setEnabled(enabled);
            const auto image = paintBackground();
            EXPECT_EQ(argbAt(image, 20, 15), c.body) << c.name << ", enabled " << enabled;
            EXPECT_EQ(argbAt(image, 20, 0), c.outline) << c.name << ", enabled " << enabled;
        }
    }
}

TEST_F(ButtonDrawing, OutlineThickensUnderTheMouseAndPressingChangesNothingMore)
{
    // The outline is centred half a pixel in: the second row shows how far it reaches inwards.
    const auto inwardReach = [](const juce::Image& image)
    {
        const float body = juce::Colour(0xff16323f).getFloatGreen();
        const float outline = juce::Colour(0xff2a657b).getFloatGreen();
        // Solves the blend for the outline's share: 0 is pure body, 1 pure outline. A line centred
        // at 0.5 reaches down to 0.5 plus half its width, so a share of 0.1 in the second row
        // means a width of about 1.2 and a share of 0.35 one of about 1.7.
        return (image.getPixelAt(20, 1).getFloatGreen() - body) / (outline - body);
    };

    EXPECT_NEAR(inwardReach(paintBackground(false, false)), 0.1f, 0.05f);
    EXPECT_NEAR(inwardReach(paintBackground(true, false)), 0.35f, 0.05f);
    EXPECT_TRUE(sameImage(paintBackground(false, true), paintBackground(false, false)));
    EXPECT_TRUE(sameImage(paintBackground(true, true), paintBackground(true, false)));
}

TEST_F(ButtonDrawing, TooSmallButtonDrawsNoBackground)
{
    // Each size is too small in one direction only, so either one alone must stop the drawing.
    for (const auto& size : {juce::Point<int>(1, 30), juce::Point<int>(40, 1)})
    {
        button.setSize(size.x, size.y);
        EXPECT_TRUE(drawnBounds(paintBackground()).isEmpty()) << size.x << " x " << size.y;
    }
}

struct TextColourCase
{
    const char* name;
    bool toggling;
    bool toggleOn;
    bool enabled;
    juce::uint32 expected;
};

TEST_F(ButtonDrawing, TextColourDependsOnTogglingAndEnablement)
{
    // Distinct on/off colours show which one is used; the table's default for both is cyan.
    const TextColourCase cases[] = {
        {"push button", false, false, true, 0xffcfcfcf},
        {"disabled push button", false, false, false, 0xffcfcfcf},
        {"push button showing a toggle state", false, true, true, 0xffcfcfcf},
        {"toggling button, on", true, true, true, 0xffff0000},
        {"toggling button, off", true, false, true, 0xff00ff00},
        {"disabled toggling button, on", true, true, false, 0x80ff0000},
        {"disabled toggling button, off", true, false, false, 0x8000ff00},
    };

    button.setSize(94, 30);
    button.setColour(juce::TextButton::textColourOnId, juce::Colour(0xffff0000));
    button.setColour(juce::TextButton::textColourOffId, juce::Colour(0xff00ff00));
    for (const auto& c : cases)
    {
        button.setClickingTogglesState(c.toggling);
        button.setToggleState(c.toggleOn, juce::dontSendNotification);
        button.setEnabled(c.enabled);
        // Glyph edges are blended, so the text colour is taken from the most opaque pixel, with a
        // little room for rounding.
        EXPECT_LE(channelDistance(mostOpaquePixel(paintText()), juce::Colour(c.expected)), 2)
            << c.name;
    }
}

TEST_F(ButtonDrawing, ToggleTextTakesTheTableColourUnlessTheButtonSetsOne)
{
    button.setSize(94, 30);
    button.setClickingTogglesState(true);
    // No text colour is set on this button, so the lookup falls through to the look-and-feel's own
    // entry.
    EXPECT_LE(channelDistance(mostOpaquePixel(paintText()), juce::Colour(0xff00ffff)), 2);
}

TEST_F(ButtonDrawing, ConnectionOnTheLeftMovesTheTextTowardsIt)
{
    // 94 x 30 with a 15-pixel font: left indent 9 normally, 2 + 15 / 4 = 5 when connected.
    button.setSize(94, 30);
    const auto plain = drawnBounds(paintText());
    button.setConnectedEdges(juce::Button::ConnectedOnLeft);
    const auto connected = drawnBounds(paintText());

    ASSERT_FALSE(plain.isEmpty());
    // The text is centred between the indents, so it moves by half the change: 9 to 85 has its
    // middle at 47, 5 to 85 at 45.
    EXPECT_EQ(connected, plain.translated(-2, 0));
}

TEST_F(ButtonDrawing, TextStaysInsideTheIndentsAndIsSkippedWithoutRoom)
{
    button.setButtonText("a rather long button text that will not fit");
    button.setSize(94, 30);
    const auto text = drawnBounds(paintText());
    ASSERT_FALSE(text.isEmpty());
    // The side indents are 9 and those above and below 4; one pixel of slack allows for glyph
    // edges that spill over.
    EXPECT_GE(text.getX(), 9 - 1);
    EXPECT_LE(text.getRight(), 94 - 9 + 1);
    EXPECT_GE(text.getY(), 4 - 1);
    EXPECT_LE(text.getBottom(), 30 - 4 + 1);

    button.setSize(4, 30);
    EXPECT_TRUE(drawnBounds(paintText()).isEmpty());
}

} // namespace
