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
    float alpha = highlighted ? (down ? 1.0f : 0.8f) : 0.55f;
    return isEnabled() ? alpha : alpha * 0.5f;
}

void zt_LookAndFeel::GlassWindowButton::paintButton(juce::Graphics&, bool, bool) {}
