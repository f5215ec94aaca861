#include "PixelProbe.h"
#include "lookandfeel/zt_LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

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
        slider area inset along the track, the value at 50 and the range markers at 40 and 150
        pixels. A 200 x 40 (or 40 x 200) slider has thumb radius 9. */
    juce::Image paint(Style style)
    {
        slider.setSliderStyle(style);
        const bool horizontal = slider.isHorizontal();
        slider.setSize(horizontal ? 200 : 40, horizontal ? 40 : 200);
        const auto area = horizontal ? juce::Rectangle<int>(10, 0, 180, 40)
                                     : juce::Rectangle<int>(0, 10, 40, 180);
        return paintImage(slider.getWidth(), slider.getHeight(),
                          [&](juce::Graphics& g)
                          {
                              lookAndFeel.drawLinearSlider(g, area.getX(), area.getY(),
                                                           area.getWidth(), area.getHeight(), 50.0f,
                                                           40.0f, 150.0f, style, slider);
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

/** One glass shape the thumb drawing is expected to produce. */
struct Shape
{
    int direction; // 0: sphere, 1 to 4: pointer
    float x, y;
};

struct ThumbCase
{
    const char* name;
    Style style;
    juce::Rectangle<int> area;
    float pos, minPos, maxPos;
    std::vector<Shape> expected;
};

TEST_F(LinearSliderDrawing, ThumbsArePlacedByStyle)
{
    // The slider is 200 x 40: thumb radius 9, so spheres and pointers have r = 8.
    slider.setBounds(0, 0, 200, 40);
    const float r = 8.0f;
    const ThumbCase cases[] = {
        {"horizontal", Style::LinearHorizontal, {10, 0, 180, 40}, 50, 0, 0, {{0, 50 - r, 20 - r}}},
        {"vertical", Style::LinearVertical, {0, 10, 40, 180}, 70, 0, 0, {{0, 20 - r, 70 - r}}},
        {"three values, horizontal",
         Style::ThreeValueHorizontal,
         {10, 0, 180, 40},
         90,
         40,
         150,
         {{0, 90 - r, 20 - r}, {2, 40 - r, 20 - 2 * r}, {4, 150 - r, 20}}},
        {"two values, horizontal, low bar: offsets clipped to 0.4 x height and 0",
         Style::TwoValueHorizontal,
         {10, 4, 180, 12},
         0,
         40,
         150,
         {{2, 40 - 0.4f * 12, 0}, {4, 150 - r, 16 - 2 * r}}},
        {"two values, vertical, narrow: maximum offset 0.4 x width",
         Style::TwoValueVertical,
         {4, 10, 12, 180},
         0,
         150,
         40,
         {{1, 0, 150 - r}, {3, 16 - 2 * r, 40 - 0.4f * 12}}},
        {"three values, vertical",
         Style::ThreeValueVertical,
         {0, 10, 40, 180},
         90,
         150,
         40,
         {{0, 20 - r, 90 - r}, {1, 20 - 2 * r, 150 - r}, {3, 20, 40 - r}}},
        {"bar", Style::LinearBar, {0, 0, 200, 40}, 90, 0, 0, {}},
    };

    for (const bool enabled : {true, false})
    {
        slider.setEnabled(enabled);
        const float outline = enabled ? 0.8f : 0.3f;
        for (const auto& c : cases)
        {
            const auto drawn =
                paintImage(200, 200,
                           [&](juce::Graphics& g)
                           {
                               lookAndFeel.drawLinearSliderThumb(
                                   g, c.area.getX(), c.area.getY(), c.area.getWidth(),
                                   c.area.getHeight(), c.pos, c.minPos, c.maxPos, c.style, slider);
                           });
            const auto expected = paintImage(
                200, 200,
                [&](juce::Graphics& g)
                {
                    for (const auto& s : c.expected)
                        if (s.direction == 0)
                            juce::LookAndFeel_V2::drawGlassSphere(g, s.x, s.y, 2 * r,
                                                                  juce::Colours::white, outline);
                        else
                            juce::LookAndFeel_V2::drawGlassPointer(
                                g, s.x, s.y, 2 * r, juce::Colours::white, outline, s.direction);
                });
            EXPECT_TRUE(sameImage(drawn, expected)) << c.name << ", enabled " << enabled;
        }
    }
}

TEST_F(LinearSliderDrawing, LinearSliderIsTrackThenThumb)
{
    slider.setSize(200, 40);
    const auto combined =
        paintImage(200, 40,
                   [&](juce::Graphics& g) {
                       lookAndFeel.drawLinearSlider(g, 10, 0, 180, 40, 50, 0, 0,
                                                    Style::LinearHorizontal, slider);
                   });
    const auto layered =
        paintImage(200, 40,
                   [&](juce::Graphics& g)
                   {
                       lookAndFeel.drawLinearSliderBackground(g, 10, 0, 180, 40, 50, 0, 0,
                                                              Style::LinearHorizontal, slider);
                       lookAndFeel.drawLinearSliderThumb(g, 10, 0, 180, 40, 50, 0, 0,
                                                         Style::LinearHorizontal, slider);
                   });
    EXPECT_TRUE(sameImage(combined, layered));
    EXPECT_FALSE(drawnBounds(combined).isEmpty());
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
