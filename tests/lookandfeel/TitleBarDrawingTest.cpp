/*
 * Checks how zt_LookAndFeel draws a document window's title bar and the round glass buttons that
 * go with it. TitleBarDrawing paints the bar of a window that is never shown and finds title and
 * icon as the pixels that differ from the flat grey. GlassButtonDrawing has the look-and-feel
 * create single buttons and calls their paintButton with explicit mouse flags, so no real mouse is
 * involved. Other tests check which button types are created and that the window itself gets them.
 */
#include "PixelProbe.h"
#include "lookandfeel/zt_LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{

using namespace lnftest;

const juce::Colour titleGrey(0xff595c5d);
const juce::Colour windowBackground(0xff0e222c);

/** A document window that draws its own title bar with the look-and-feel; never put on the
    desktop, so it is never the active window. */
class TitleBarDrawing : public ::testing::Test
{
protected:
    TitleBarDrawing()
    {
        // The window asks its look-and-feel for title bar buttons only while it draws the bar
        // itself, so the native bar is ruled out before the look-and-feel is set.
        window.setUsingNativeTitleBar(false);
        window.setLookAndFeel(&lookAndFeel);
    }

    // spaceX and spaceW give the span left free for icon and title, in pixels of the 400 x 30 bar.
    // The name is set on the window because the drawing takes the title from there.
    juce::Image paint(const juce::String& name, int spaceX, int spaceW, bool onLeft,
                      const juce::Image* icon = nullptr)
    {
        window.setName(name);
        return paintImage(400, 30,
                          [&](juce::Graphics& g) {
                              lookAndFeel.drawDocumentWindowTitleBar(window, g, 400, 30, spaceX,
                                                                     spaceW, icon, onLeft);
                          });
    }

    static juce::Rectangle<int> inkBounds(const juce::Image& image)
    {
        // Needs an exact match with the grey, so blended glyph edges and an icon count as ink too,
        // and so would a pixel left transparent.
        return boundsWhere(image, [](juce::Colour c) { return c != titleGrey; });
    }

    // Declared before window so that it is destroyed after it, as window points to it.
    zt_LookAndFeel lookAndFeel;
    juce::DocumentWindow window{"", windowBackground, juce::DocumentWindow::allButtons, false};
};

TEST_F(TitleBarDrawing, BarIsOneFlatGrey)
{
    const auto image = paint({}, 10, 300, false);
    // Without a title there is nothing but the bar, so a single pixel of another colour would make
    // these bounds non-empty.
    EXPECT_TRUE(inkBounds(image).isEmpty());
    EXPECT_EQ(image.getPixelAt(0, 0), titleGrey);
    EXPECT_EQ(image.getPixelAt(399, 29), titleGrey);
}

struct PlacementCase
{
    const char* name;
    juce::String title;
    int spaceX, spaceW;
    bool onLeft;
    // The right edge is exclusive, like getRight(): a span from 10 that is 300 wide ends at 310.
    int expectedLeft, expectedRight, expectedCentre; // -1: not checked
};

TEST_F(TitleBarDrawing, TitleIsCentredOnTheWholeBarOrLeftAlignedAndKeptInTheFreeSpan)
{
    const juce::String longTitle = "A very long window title that cannot possibly fit the span";
    // In the third case the span ends at 10 + 150 = 160, short of the bar's centre at 200, so the
    // title is pushed left until it ends at 160.
    const PlacementCase cases[] = {
        {"short, centred in the bar, not the span", "Help", 10, 300, false, -1, -1, 200},
        {"short, on the left", "Help", 10, 300, true, 10, -1, -1},
        {"short, centring would pass the span's end", "Help", 10, 150, false, -1, 160, -1},
        {"too long: fills the span", longTitle, 10, 300, false, 10, 310, -1},
    };

    for (const auto& c : cases)
    {
        const auto ink = inkBounds(paint(c.title, c.spaceX, c.spaceW, c.onLeft));
        // Stops here if no title was drawn, since the positions of an empty rectangle mean
        // nothing.
        ASSERT_FALSE(ink.isEmpty()) << c.name;
        EXPECT_GE(ink.getX(), c.spaceX) << c.name;
        EXPECT_LE(ink.getRight(), c.spaceX + c.spaceW) << c.name;
        if (c.expectedLeft >= 0)
        {
            EXPECT_NEAR(ink.getX(), c.expectedLeft, 3) << c.name;
        }
        if (c.expectedRight >= 0)
        {
            EXPECT_NEAR(ink.getRight(), c.expectedRight, 5) << c.name;
        }
        if (c.expectedCentre >= 0)
        {
            EXPECT_NEAR(ink.getCentreX(), c.expectedCentre, 2) << c.name;
        }
    }
}

TEST_F(TitleBarDrawing, TextIsBoldAndAtMostTwoThirdsOfTheBarHigh)
{
    const auto ink = inkBounds(paint("Help", 10, 300, false));
    // Two thirds of the 30-pixel bar is 20. The lower limit catches a title that is drawn much too
    // small.
    EXPECT_LE(ink.getHeight(), 20);
    EXPECT_GE(ink.getHeight(), 12);
    EXPECT_NEAR(ink.getCentreY(), 15, 3);
}

struct TextColourCase
{
    const char* name;
    bool windowSetsColour;
    bool lookAndFeelSetsColour;
    juce::Colour expected;
};

TEST_F(TitleBarDrawing, TextColourIsTheSetOneOrContrastsWithTheWindowBackground)
{
    const juce::Colour red(0xffff0000), green(0xff00ff00);
    // The order matters: colours set in one pass stay set for the next, so the case with nothing
    // set comes first. In the last case both colours are set and the window's own red must win.
    // The inactive contrast is white at 40% over the window background, about 110, 122, 128.
    const TextColourCase cases[] = {
        {"nothing set: inactive contrast", false, false,
         windowBackground.overlaidWith(juce::Colours::white.withAlpha(0.4f))},
        {"set on the look-and-feel", false, true, green},
        {"set on the window", true, true, red},
    };

    for (const auto& c : cases)
    {
        if (c.lookAndFeelSetsColour)
            lookAndFeel.setColour(juce::DocumentWindow::textColourId, green);
        if (c.windowSetsColour)
            window.setColour(juce::DocumentWindow::textColourId, red);

        const auto image = paint("Help", 10, 300, false);
        // Glyph edges are blends of grey and text colour; the pixel furthest from the grey is one
        // the text covers fully.
        const auto text = mostDifferentPixel(image, titleGrey, inkBounds(image));
        EXPECT_LE(channelDistance(text, c.expected), 2) << c.name;
    }
}

TEST_F(TitleBarDrawing, IconIsDrawnDimmedBeforeTheTitleWhileInactive)
{
    // 8 x 16 icon in a 30-pixel bar: font height 19.5, icon box 19 high and 8 * 19 / 16 + 4 = 13
    // wide, the image scaled into it keeping its proportions.
    juce::Image icon(juce::Image::ARGB, 8, 16, true);
    icon.clear(icon.getBounds(), juce::Colours::red);
    const auto image = paint("Help", 10, 300, true, &icon);

    // Red at 60% over the grey bar, about 189, 37, 37.
    const auto dimmedRed = titleGrey.overlaidWith(juce::Colours::red.withAlpha(0.6f));
    // The grey bar is bluer than red by 4, the icon red, the text blue-grey (18 bluer).
    const auto iconInk =
        boundsWhere(image, [](juce::Colour c) { return c.getRed() > c.getBlue() + 6; });
    ASSERT_FALSE(iconInk.isEmpty());
    EXPECT_GE(iconInk.getX(), 10);
    EXPECT_LE(iconInk.getRight(), 10 + 13);
    // A box 19 high centred in 30 pixels starts at 5.5, hence 5 to 24 with a pixel of tolerance.
    EXPECT_NEAR(iconInk.getY(), 5, 1);
    EXPECT_NEAR(iconInk.getBottom(), 24, 1);
    EXPECT_LE(
        channelDistance(image.getPixelAt(iconInk.getCentreX(), iconInk.getCentreY()), dimmedRed),
        2);

    const auto textInk =
        boundsWhere(image, [](juce::Colour c) { return c.getBlue() > c.getRed() + 6; });
    ASSERT_FALSE(textInk.isEmpty());
    // The title starts after the whole 13-pixel icon box, which includes the 4 pixels added to the
    // scaled image's width.
    EXPECT_GE(textInk.getX(), 10 + 13);
}

TEST_F(TitleBarDrawing, IconWithoutPixelsIsLeftOut)
{
    // A default-constructed image is null and has no size; it must give the same picture as
    // passing no icon at all, with no gap before the title.
    const juce::Image empty;
    EXPECT_TRUE(sameImage(paint("Help", 10, 300, true, &empty), paint("Help", 10, 300, true)));
}

TEST(DocumentWindowButtons, OnlyCloseMinimiseAndMaximiseAreMade)
{
    zt_LookAndFeel lookAndFeel;
    // The types are bit flags: 3 combines minimise and maximise, and 0 and 8 name no button. Each
    // of these must give a null pointer.
    const std::pair<int, const char*> cases[] = {
        {juce::DocumentWindow::minimiseButton, "minimise"},
        {juce::DocumentWindow::maximiseButton, "maximise"},
        {juce::DocumentWindow::closeButton, "close"},
        {0, nullptr},
        {3, nullptr},
        {8, nullptr},
    };

    for (const auto& [type, name] : cases)
    {
        // The caller owns the button that is returned, so it is wrapped at once.
        std::unique_ptr<juce::Button> button(lookAndFeel.createDocumentWindowButton(type));
        if (name == nullptr)
        {
            EXPECT_EQ(button, nullptr) << "type " << type;
            continue;
        }
        // The cast of a null pointer is null too, so this also stops the test before button is
        // dereferenced below.
        ASSERT_NE(dynamic_cast<zt_LookAndFeel::GlassWindowButton*>(button.get()), nullptr) << name;
        EXPECT_EQ(button->getName(), name);
        EXPECT_FALSE(button->getClickingTogglesState()) << name;
    }
}

TEST_F(TitleBarDrawing, WindowGetsGlassButtonsFromTheLookAndFeel)
{
    for (auto* button :
         {window.getCloseButton(), window.getMinimiseButton(), window.getMaximiseButton()})
        EXPECT_NE(dynamic_cast<zt_LookAndFeel::GlassWindowButton*>(button), nullptr);
}

class GlassButtonDrawing : public ::testing::Test
{
protected:
    std::unique_ptr<juce::Button> make(int type, int width, int height)
    {
        std::unique_ptr<juce::Button> button(lookAndFeel.createDocumentWindowButton(type));
        button->setSize(width, height);
        return button;
    }

    static juce::Image paint(juce::Button& button, bool highlighted, bool down)
    {
        // Casting to a reference throws std::bad_cast if the button is of another class, so a
        // wrong type cannot be painted by mistake.
        auto& glass = dynamic_cast<zt_LookAndFeel::GlassWindowButton&>(button);
        return paintImage(button.getWidth(), button.getHeight(),
                          [&](juce::Graphics& g) { glass.paintButton(g, highlighted, down); });
    }

    zt_LookAndFeel lookAndFeel;
};

TEST_F(GlassButtonDrawing, DiscIsCentredInTheButtonWithTenPercentMargin)
{
    // side 20: disc of diameter 18 one pixel in from the shorter sides.
    struct Case
    {
        int width, height, discX, discY;
    };
    // The shorter side sets the diameter, 0.9 x 20 = 18. Along the longer side the rest is shared
    // equally: (24 - 18) / 2 = 3.
    for (const auto& c : {Case{20, 24, 1, 3}, Case{24, 20, 3, 1}})
    {
        auto button = make(juce::DocumentWindow::minimiseButton, c.width, c.height);
        EXPECT_EQ(drawnBounds(paint(*button, false, false)),
                  juce::Rectangle<int>(c.discX, c.discY, 18, 18))
            << c.width << " x " << c.height;
    }
}

struct AlphaCase
{
    bool highlighted, down, enabled;
    int discAlpha, glyphAlpha;
};

TEST_F(GlassButtonDrawing, DiscAndGlyphOpacityFollowTheMouseAndEnablement)
{
    // The glyph has nine tenths of the disc's alpha (140 gives 126, 204 gives 184), and disabling
    // halves both (204 gives 102). A button that is down but not highlighted looks like an idle
    // one.
    const AlphaCase cases[] = {
        {false, false, true, 140, 126}, {true, false, true, 204, 184},
        {true, true, true, 255, 230},   {false, true, true, 140, 126},
        {false, false, false, 70, 63},  {true, false, false, 102, 92},
        {true, true, false, 128, 115},
    };

    auto button = make(juce::DocumentWindow::minimiseButton, 20, 24);
    juce::Component parent;
    // The button is disabled through its parent, as a component counts as enabled only if its
    // parents are. The parent does not take ownership; the unique_ptr keeps it.
    parent.addChildComponent(*button);
    for (const auto& c : cases)
    {
        parent.setEnabled(c.enabled);
        const auto image = paint(*button, c.highlighted, c.down);
        const auto disc = image.getPixelAt(9, 5); // clear of the bar through the middle
        // Taken from the same row as the glyph pixel, so the disc's shading from top to bottom is
        // equal under both.
        const auto beside = image.getPixelAt(2, 12);
        const auto onGlyph = image.getPixelAt(10, 12);
        // The cast selects the overload that takes alpha as 0 to 255; the float one expects 0 to
        // 1.
        const auto expectedGlyph =
            beside.overlaidWith(juce::Colours::black.withAlpha(juce::uint8(c.glyphAlpha)));

        EXPECT_EQ(disc.getAlpha(), c.discAlpha) << c.highlighted << c.down << c.enabled;
        EXPECT_EQ(beside.getAlpha(), c.discAlpha);
        EXPECT_LE(channelDistance(onGlyph, expectedGlyph), 2)
            << c.highlighted << c.down << c.enabled;
    }
    parent.removeChildComponent(button.get());
}

TEST_F(GlassButtonDrawing, DiscIsDarkerAtTheTopThanAtTheBottom)
{
    auto button = make(juce::DocumentWindow::closeButton, 20, 20);
    // Highlighted and down makes the disc opaque, so its greys can be read directly. Column 10 is
    // clear of the cross near the top and bottom.
    const auto image = paint(*button, true, true);
    const auto top = image.getPixelAt(10, 2).getRed();
    const auto bottom = image.getPixelAt(10, 17).getRed();
    EXPECT_LT(top, bottom);
    EXPECT_GE(top, 0x99);
    EXPECT_LE(bottom, 0xe6);
}

TEST_F(GlassButtonDrawing, OnlyTheMaximiseButtonChangesItsGlyphWhenToggled)
{
    struct Case
    {
        int type;
        bool glyphChanges;
    };
    const Case cases[] = {{juce::DocumentWindow::closeButton, false},
                          {juce::DocumentWindow::minimiseButton, false},
                          {juce::DocumentWindow::maximiseButton, true}};

    for (const auto& c : cases)
    {
        auto button = make(c.type, 40, 40);
        const auto normal = paint(*button, false, false);
        // Changes the state without notifying listeners, since only the drawing is of interest.
        button->setToggleState(true, juce::dontSendNotification);
        const auto toggled = paint(*button, false, false);
        EXPECT_EQ(!sameImage(normal, toggled), c.glyphChanges) << button->getName();
    }
}

TEST_F(GlassButtonDrawing, GlyphsReachTheInnerSquare)
{
    // 40 x 40: disc from 2 to 38, glyph square from 4 to 36.
    auto close = make(juce::DocumentWindow::closeButton, 40, 40);
    const auto cross = paint(*close, true, true);
    // The disc's red lies between 0x99 and 0xe6. Black at alpha 230 over it leaves at most about
    // 22, so 0x40 tells glyph from disc.
    const auto isGlyph = [&](int x, int y) { return cross.getPixelAt(x, y).getRed() < 0x40; };
    EXPECT_TRUE(isGlyph(20, 20)) << "centre of the cross";
    EXPECT_TRUE(isGlyph(8, 8)) << "towards the top-left corner";
    EXPECT_TRUE(isGlyph(31, 31)) << "towards the bottom-right corner";
    // The pixel is 12 - 7 = 5 columns off the diagonal, which is 5 / sqrt(2) = 3.5 pixels from the
    // middle of the arm.
    EXPECT_TRUE(isGlyph(12, 7)) << "3.5 pixels beside the middle of an arm";
    EXPECT_FALSE(isGlyph(20, 6)) << "between the arms";

    auto maximise = make(juce::DocumentWindow::maximiseButton, 40, 40);
    const auto isDark = [](const juce::Image& image, int x, int y)
    { return image.getPixelAt(x, y).getRed() < 0x40; };
    EXPECT_TRUE(isDark(paint(*maximise, true, true), 22, 22)) << "on the plus";
    maximise->setToggleState(true, juce::dontSendNotification);
    const auto fullScreen = paint(*maximise, true, true);
    // The same pixel was dark on the plus, so the toggled glyph must be hollow here and not just
    // larger.
    EXPECT_FALSE(isDark(fullScreen, 22, 22)) << "inside the square frame";
    EXPECT_TRUE(isDark(fullScreen, 20, 34)) << "on the frame's bottom side";
}

} // namespace
