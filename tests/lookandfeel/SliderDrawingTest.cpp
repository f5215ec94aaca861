#include "PixelProbe.h"
#include "lookandfeel/zt_LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

namespace
{

using namespace lnftest;
using Style = juce::Slider::SliderStyle;

const juce::uint32 track = 0xffcfcfcf;

class LinearSliderDrawing : public ::testing::Test
{
protected:
    LinearSliderDrawing() { slider.setLookAndFeel(&lookAndFeel); }

    /** Draws the slider in the given style the way the framework's slider calls it: the
        slider area inset along the track (or the given bar), the value and the range markers
        at the given pixels. A 200 x 40 (or 40 x 200) slider has thumb radius 9. */
    juce::Image paint(Style style, float value = 50.0f, float minimum = 40.0f,
                      float maximum = 150.0f, juce::Rectangle<int> bar = {})
    {
        slider.setSliderStyle(style);
        const bool horizontal = slider.isHorizontal();
        slider.setSize(horizontal ? 200 : 40, horizontal ? 40 : 200);
        const auto area = !bar.isEmpty() ? bar
                          : horizontal   ? juce::Rectangle<int>(10, 0, 180, 40)
                                         : juce::Rectangle<int>(0, 10, 40, 180);
        return paintImage(slider.getWidth(), slider.getHeight(),
                          [&](juce::Graphics& g)
                          {
                              lookAndFeel.drawLinearSlider(g, area.getX(), area.getY(),
                                                           area.getWidth(), area.getHeight(), value,
                                                           minimum, maximum, style, slider);
                          });
    }

    zt_LookAndFeel lookAndFeel;
    juce::Slider slider;
};

struct StyleCase
{
    Style style;
    bool horizontal;
    bool thumb;
};

TEST_F(LinearSliderDrawing, EveryStyleGetsATrackAndOnlyThumbStylesAThumb)
{
    const StyleCase cases[] = {
        {Style::LinearHorizontal, true, true},     {Style::LinearVertical, false, true},
        {Style::LinearBar, true, false},           {Style::LinearBarVertical, false, false},
        {Style::TwoValueHorizontal, true, true},   {Style::TwoValueVertical, false, true},
        {Style::ThreeValueHorizontal, true, true}, {Style::ThreeValueVertical, false, true},
    };

    for (const auto& c : cases)
    {
        const auto image = paint(c.style);

        // Thumb radius 9: a track 2.25 pixels thick along the middle, from 10 - 1.125 to
        // 190 + 1.125.
        const auto trackProbe =
            c.horizontal ? juce::Point<int>(100, 19) : juce::Point<int>(19, 100);
        EXPECT_EQ(argbAt(image, trackProbe.x, trackProbe.y), track) << int(c.style);
        const auto trackEnds = c.horizontal ? juce::Rectangle<int>(9, 19, 182, 2)
                                            : juce::Rectangle<int>(19, 9, 2, 182);
        EXPECT_TRUE(drawnBounds(image).contains(trackEnds)) << int(c.style);

        const auto beside = c.horizontal ? juce::Rectangle<int>(0, 0, 200, 17)
                                         : juce::Rectangle<int>(0, 0, 17, 200);
        EXPECT_EQ(!drawnBounds(image).getIntersection(beside).isEmpty(), c.thumb) << int(c.style);
    }
}

TEST_F(LinearSliderDrawing, TrackUsesTheSlidersOwnTrackColour)
{
    slider.setColour(juce::Slider::trackColourId, juce::Colours::red);
    EXPECT_EQ(argbAt(paint(Style::LinearBar), 100, 19), 0xffff0000u);
}

/** Where the user sees the thumbs, measured on the picture of a slider turned, if vertical,
    so that its track runs from left to right: along the track is x, across it y. */
class ThumbFinder
{
public:
    /** picture: the slider painted in its present style. */
    ThumbFinder(const juce::Image& picture, const juce::Slider& slider)
        : image(slider.isHorizontal() ? picture : transposed(picture))
        , trackArea(boundsWhere(image, [](juce::Colour c) { return c.getARGB() == track; }))
    {
    }

    /** The white body of the thumb drawn near a position along the track (the glass thumbs
        are white inside a dark rim, lighter than the track). */
    juce::Rectangle<float> near(float position) const
    {
        const auto window =
            juce::Rectangle<int>((int)position - reach, 0, 2 * reach, image.getHeight());
        const auto found = boundsWhere(image.getClippedImage(window), isWhite);
        return found.translated(window.getX(), 0).toFloat();
    }

    /** How many white pixels a thumb has in one row of its body. */
    int widthOfRow(juce::Rectangle<float> thumb, int row) const
    {
        int width = 0;
        for (int x = (int)thumb.getX(); x < (int)thumb.getRight(); ++x)
            width += isWhite(image.getPixelAt(x, row)) ? 1 : 0;
        return width;
    }

    bool whiteAt(float along, float across) const
    {
        return isWhite(image.getPixelAt((int)along, (int)across));
    }

    /** The track's extent as the user sees it: the pixels in the track's own colour. */
    juce::Rectangle<float> trackBounds() const { return trackArea.toFloat(); }

private:
    static constexpr int reach = 12; // past a thumb's half-width of 8, short of the next thumb

    static bool isWhite(juce::Colour c)
    {
        return c.getAlpha() > 200 && c.getRed() > 0xe8 && c.getGreen() > 0xe8 && c.getBlue() > 0xe8;
    }

    static juce::Image transposed(const juce::Image& picture)
    {
        juce::Image turned(juce::Image::ARGB, picture.getHeight(), picture.getWidth(), true);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                turned.setPixelAt(y, x, picture.getPixelAt(x, y));
        return turned;
    }

    const juce::Image image;
    const juce::Rectangle<int> trackArea;
};

const Style thumbStyles[] = {Style::LinearHorizontal, Style::LinearVertical,
                             Style::ThreeValueHorizontal, Style::ThreeValueVertical};
const Style pointerStyles[] = {Style::TwoValueHorizontal, Style::TwoValueVertical,
                               Style::ThreeValueHorizontal, Style::ThreeValueVertical};

TEST_F(LinearSliderDrawing, TheThumbSitsOnTheTrackAtTheValue)
{
    for (const auto style : thumbStyles)
    {
        // The whole track, seen with the thumb in the middle: a thumb near an end hides it.
        const auto track = ThumbFinder(paint(style, 100.0f, 50.0f, 150.0f), slider).trackBounds();
        for (const float value : {20.0f, 100.0f, 180.0f})
        {
            SCOPED_TRACE("style " + std::to_string(int(style)) + ", value " +
                         std::to_string(value));
            const ThumbFinder picture(paint(style, value, 50.0f, 150.0f), slider);
            const auto thumb = picture.near(value);
            ASSERT_FALSE(thumb.isEmpty());

            EXPECT_NEAR(thumb.getCentreX(), value, 1.0f) << "not at the value";
            EXPECT_NEAR(thumb.getCentreY(), track.getCentreY(), 1.0f) << "off the track";
            EXPECT_GE(thumb.getX(), track.getX()) << "beyond the track's start";
            EXPECT_LE(thumb.getRight(), track.getRight()) << "beyond the track's end";
            EXPECT_TRUE(picture.whiteAt(value, track.getCentreY())) << "under the track";
        }
    }
}

TEST_F(LinearSliderDrawing, PointersStandBesideTheTrackAtTheirEndsAndPointAtIt)
{
    const float minimum = 40.0f, maximum = 160.0f;
    for (const auto style : pointerStyles)
    {
        const ThumbFinder picture(paint(style, 100.0f, minimum, maximum), slider);
        const float middle = picture.trackBounds().getCentreY();
        // The minimum's pointer stands before the track (above it, or left of a vertical
        // one), the maximum's after it; each points across at the track.
        for (const auto& [name, position, before] :
             {std::tuple{"minimum", minimum, true}, std::tuple{"maximum", maximum, false}})
        {
            SCOPED_TRACE("style " + std::to_string(int(style)) + ", " + name);
            const auto pointer = picture.near(position);
            ASSERT_FALSE(pointer.isEmpty());
            EXPECT_NEAR(pointer.getCentreX(), position, 1.0f) << "not at its end";
            EXPECT_LE(before ? pointer.getBottom() : middle, before ? middle : pointer.getY())
                << "on the wrong side of the track";

            const int nearest = before ? (int)pointer.getBottom() - 1 : (int)pointer.getY();
            const int farthest = before ? (int)pointer.getY() : (int)pointer.getBottom() - 1;
            EXPECT_LT(picture.widthOfRow(pointer, nearest), picture.widthOfRow(pointer, farthest))
                << "its tip does not face the track";
        }
    }
}

TEST_F(LinearSliderDrawing, OnANarrowBarThePointerStandsOffByPartOfTheBar)
{
    // A bar narrower than 2.5 thumb radii has room for only 0.4 of its width before the
    // pointer's end: the pointer is drawn that far back instead of a whole radius (8), so its
    // middle stands 8 - 0.4 x 12 = 3.2 pixels past the end.
    const struct
    {
        const char* name;
        Style style;
        juce::Rectangle<int> bar;
        float minimum, maximum, shifted;
    } cases[] = {
        {"vertical, 12 wide: the maximum's pointer",
         Style::TwoValueVertical,
         {14, 10, 12, 180},
         150.0f,
         40.0f,
         40.0f},
        {"horizontal, 12 high: the minimum's pointer",
         Style::TwoValueHorizontal,
         {10, 14, 180, 12},
         40.0f,
         150.0f,
         40.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ThumbFinder picture(paint(c.style, 100.0f, c.minimum, c.maximum, c.bar), slider);
        const auto pointer = picture.near(c.shifted);
        ASSERT_FALSE(pointer.isEmpty());
        EXPECT_NEAR(pointer.getCentreX(), c.shifted + 3.2f, 1.0f);
    }
}

TEST_F(LinearSliderDrawing, ADisabledSlidersThumbHasAFainterRim)
{
    // The darkest fully covered pixel of the thumb alone: its rim.
    const auto darkestRim = [this](bool enabled)
    {
        slider.setEnabled(enabled);
        slider.setSliderStyle(Style::LinearHorizontal);
        slider.setSize(200, 40);
        const auto thumb =
            paintImage(200, 40,
                       [&](juce::Graphics& g)
                       {
                           lookAndFeel.drawLinearSliderThumb(g, 10, 0, 180, 40, 100.0f, 0.0f, 0.0f,
                                                             Style::LinearHorizontal, slider);
                       });
        int darkest = 255;
        for (int y = 0; y < thumb.getHeight(); ++y)
            for (int x = 0; x < thumb.getWidth(); ++x)
                if (alphaAt(thumb, x, y) == 255)
                    darkest = juce::jmin(darkest, (int)thumb.getPixelAt(x, y).getRed());
        return darkest;
    };
    const int enabled = darkestRim(true), disabled = darkestRim(false);
    EXPECT_LT(enabled, 200);
    EXPECT_GT(disabled, enabled + 20);
}

//==============================================================================
class RotarySliderDrawing : public ::testing::Test
{
protected:
    RotarySliderDrawing() { slider.setLookAndFeel(&lookAndFeel); }

    static constexpr float start = 1.25f * juce::MathConstants<float>::pi;
    static constexpr float end = 2.75f * juce::MathConstants<float>::pi;

    juce::Image paint(float position, int x = 0)
    {
        return paintImage(
            x + 100, 100,
            [&](juce::Graphics& g)
            { lookAndFeel.drawRotarySlider(g, x, 0, 100, 100, position, start, end, slider); });
    }

    /** The pixel on the middle of the ring at angle; a 100 x 100 slider has radius 46. */
    static juce::Point<int> onRing(float angle, int x = 0)
    {
        const float middle = 0.89f * 46.0f;
        return {x + (int)std::floor(50.0f + middle * std::sin(angle)),
                (int)std::floor(50.0f - middle * std::cos(angle))};
    }

    static juce::uint32 at(const juce::Image& image, juce::Point<int> p)
    {
        return argbAt(image, p.x, p.y);
    }

    zt_LookAndFeel lookAndFeel;
    juce::Slider slider;
};

struct RotaryCase
{
    const char* name;
    bool enabled;
    juce::uint32 value, remaining;
};

TEST_F(RotarySliderDrawing, RingShowsValueAndRemainingPartsWithDots)
{
    const float pi = juce::MathConstants<float>::pi;
    const float dotSpan = 0.07f; // inside the end dot's half-width of about 0.12 radians
    const RotaryCase cases[] = {
        {"enabled", true, 0xffcfcfcf, 0xff0e222c},
        {"disabled", false, 0xff445b65, 0xff16323f},
    };

    for (const auto& c : cases)
    {
        slider.setEnabled(c.enabled);
        const auto half = paint(0.5f);
        EXPECT_EQ(at(half, onRing(1.5f * pi)), c.value) << c.name;
        EXPECT_EQ(at(half, onRing(2.5f * pi)), c.remaining) << c.name;
        EXPECT_EQ(at(half, onRing(start - dotSpan)), c.value) << c.name << ": start dot";
        EXPECT_EQ(at(half, onRing(end - dotSpan)), c.remaining) << c.name << ": end of arc";
        EXPECT_EQ(at(half, onRing(end + dotSpan)), c.remaining) << c.name << ": end dot";
        EXPECT_EQ(at(half, onRing(2.0f * pi + dotSpan)), c.value) << c.name << ": value dot";
        EXPECT_EQ(alphaAt(half, 50, 50), 0) << c.name << ": hollow centre";
        EXPECT_EQ(at(half, onRing(pi)), 0u) << c.name << ": gap at the bottom";

        const auto atStart = paint(0.0f);
        EXPECT_EQ(at(atStart, onRing(2.0f * pi)), c.remaining) << c.name;
        EXPECT_EQ(at(atStart, onRing(start)), c.value) << c.name;
        EXPECT_EQ(at(atStart, onRing(start + dotSpan)), c.value) << c.name;

        const auto full = paint(1.0f);
        EXPECT_EQ(at(full, onRing(2.0f * pi)), c.value) << c.name;
        EXPECT_EQ(at(full, onRing(end)), c.value) << c.name << ": light dot covers dark dot";
        EXPECT_EQ(at(full, onRing(end + dotSpan)), c.value) << c.name;
    }
}

TEST_F(RotarySliderDrawing, RingSpansFrom78PercentToTheFullRadius)
{
    // Radius 46 round (50, 50): the ring covers 35.9 to 46 pixels from the centre. Probed
    // along the 9 o'clock radius, inside the value part.
    const auto image = paint(0.5f);
    const juce::uint32 value = 0xffcfcfcf;
    EXPECT_EQ(argbAt(image, 3, 50), 0u) << "46..47: outside";
    EXPECT_GT(alphaAt(image, 4, 50), 240) << "45..46: outer edge";
    EXPECT_EQ(argbAt(image, 13, 50), value) << "36..37: inner edge";
    EXPECT_EQ(argbAt(image, 15, 50), 0u) << "34..35: hole";
}

TEST_F(RotarySliderDrawing, DotsStayWithinTheRing)
{
    // Each dot is as wide as the ring, so nothing reaches into the hole or beyond the rim.
    for (const float position : {0.0f, 0.5f, 1.0f})
    {
        const auto image = paint(position);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
            {
                const float distance = juce::Point<float>(50.0f, 50.0f)
                                           .getDistanceFrom({(float)x + 0.5f, (float)y + 0.5f});
                if (alphaAt(image, x, y) > 128)
                {
                    ASSERT_GE(distance, 0.78f * 46.0f - 0.75f)
                        << position << " at " << x << ", " << y;
                    ASSERT_LE(distance, 46.0f + 0.75f) << position << " at " << x << ", " << y;
                }
            }
    }
}

TEST_F(RotarySliderDrawing, ValueColourIsTheSlidersFillMadeOpaque)
{
    slider.setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(0x80ff0000));
    EXPECT_EQ(at(paint(0.5f), onRing(1.5f * juce::MathConstants<float>::pi)), 0xffff0000u);
}

TEST_F(RotarySliderDrawing, RingFollowsTheSlidersPosition)
{
    const auto image = paint(0.5f, 100);
    EXPECT_EQ(at(image, onRing(start, 100)), 0xffcfcfcfu);
    EXPECT_EQ(at(image, onRing(2.0f * juce::MathConstants<float>::pi, 100)), 0xffcfcfcfu);
    EXPECT_EQ(at(image, onRing(end, 100)), 0xff0e222cu);
    EXPECT_TRUE(drawnBounds(image).getIntersection({0, 0, 100, 100}).isEmpty());
}

TEST_F(RotarySliderDrawing, TooSmallForARingDrawsNothing)
{
    const auto image =
        paintImage(8, 8,
                   [&](juce::Graphics& g)
                   { lookAndFeel.drawRotarySlider(g, 0, 0, 8, 8, 0.5f, start, end, slider); });
    EXPECT_TRUE(drawnBounds(image).isEmpty());
}

} // namespace
