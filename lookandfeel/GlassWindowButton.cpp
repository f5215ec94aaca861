/*
 * Paints a title-bar button as a shaded disc with a glyph on top, both faded by one opacity that
 * follows the mouse and the enabled state. The glyphs are fixed at construction and scaled into
 * the disc at paint time, so their own units do not matter.
 */
#include "lookandfeel/zt_LookAndFeel.h"

zt_LookAndFeel::GlassWindowButton::GlassWindowButton(const juce::String& name,
                                                     const juce::Path& normal,
                                                     const juce::Path& toggled)
    : juce::Button(name)
    , normalShape(normal)
    , toggledShape(toggled)
{
}

zt_LookAndFeel::GlassWindowButton::~GlassWindowButton() = default;

float zt_LookAndFeel::GlassWindowButton::alphaForState(bool highlighted, bool down) const
{
    // Pressing counts only while the mouse is still over the button.
    const float alpha = highlighted ? (down ? 1.0f : 0.8f) : 0.55f;
    return isEnabled() ? alpha : alpha * 0.5f;
}

void zt_LookAndFeel::GlassWindowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const float alpha = alphaForState(highlighted, down);
    const float width = (float)getWidth();
    const float height = (float)getHeight();
    const float side = juce::jmin(width, height);

    if (side <= 0.0f)
        return;

    // The disc takes 90% of the shorter side and is centred: a 40 by 20 button gets a disc 18
    // across at (11, 1), and a glyph box 14 across at (13, 3).
    float x = (width - side) / 2.0f + 0.05f * side;
    float y = (height - side) / 2.0f + 0.05f * side;
    float diameter = 0.9f * side;

    // Light at the bottom, darker at the top.
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(Palette::lightGrey).withAlpha(alpha), 0.0f, y + diameter,
                             juce::Colour(Palette::midGrey).withAlpha(alpha), 0.0f, y, false));
    g.fillEllipse(x, y, diameter, diameter);

    x += 2.0f;
    y += 2.0f;
    diameter -= 4.0f;

    // A side of about 4.4 or less leaves a disc without a glyph.
    if (diameter <= 0.0f)
        return;

    const juce::Path& glyph = getToggleState() ? toggledShape : normalShape;
    g.setColour(juce::Colour(Palette::black).withAlpha(0.9f * alpha));
    g.fillPath(glyph, glyph.getTransformToScaleToFit(x, y, diameter, diameter, true));
}
