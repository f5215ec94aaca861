#include "lookandfeel/zt_LookAndFeel.h"

using juce::Colour;

zt_LookAndFeel::zt_LookAndFeel()
{
    setColourTable();
}

zt_LookAndFeel::~zt_LookAndFeel() = default;

void zt_LookAndFeel::setColourTable()
{
    setColour(juce::Slider::thumbColourId, Colour(0xffffffff));
    setColour(juce::Slider::trackColourId, Colour(0xffcfcfcf));
    setColour(juce::Slider::textBoxOutlineColourId, Colour(0xff808080));
    setColour(juce::Slider::rotarySliderFillColourId, Colour(0xffcfcfcf));
    setColour(juce::ComboBox::backgroundColourId, Colour(0xffcfcfcf));
    setColour(juce::ComboBox::outlineColourId, Colour(0xff999999));
    setColour(juce::ComboBox::textColourId, Colour(0xffcfcfcf));
    setColour(juce::ComboBox::arrowColourId, Colour(0xffcfcfcf));
    setColour(juce::HyperlinkButton::textColourId, Colour(0xffb2b2b2));
    setColour(juce::PopupMenu::backgroundColourId, Colour(0xff0e222c));
    setColour(juce::PopupMenu::textColourId, Colour(0xffcfcfcf));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, Colour(0xff445b65));
    setColour(juce::TextEditor::backgroundColourId, Colour(0xff999999));
    setColour(juce::TextEditor::textColourId, Colour(0xff333333));
    setColour(juce::TextEditor::outlineColourId, Colour(0xff999999));
    setColour(juce::TextEditor::focusedOutlineColourId, Colour(0x00000000));
    setColour(juce::TextEditor::highlightColourId, Colour(0xffcfcfcf));
    setColour(juce::TextEditor::highlightedTextColourId, Colour(0xff16323f));
    setColour(juce::DrawableButton::textColourOnId, Colour(0xffffffff));
    setColour(juce::DrawableButton::textColourId, Colour(0xff000000));
    setColour(juce::TextButton::buttonColourId, Colour(0xff00ffff));
    setColour(juce::TextButton::textColourOffId, Colour(0xff00ffff));
    setColour(juce::TextButton::textColourOnId, Colour(0xff00ffff));
    setColour(juce::AlertWindow::backgroundColourId, Colour(0xff595c5d));
    setColour(juce::AlertWindow::textColourId, Colour(0xffcfcfcf));
    setColour(juce::Label::textColourId, Colour(0xffcfcfcf));
    setColour(juce::Label::textWhenEditingColourId, Colour(0xffcfcfcf));
    setColour(juce::Label::backgroundWhenEditingColourId, Colour(0xff16323f));
    setColour(juce::ProgressBar::backgroundColourId, Colour(0xffcfcfcf));
    setColour(juce::ProgressBar::foregroundColourId, Colour(0xffcfcfcf));
    setColour(juce::ScrollBar::thumbColourId, Colour(0xff16323f));
    setColour(juce::ListBox::backgroundColourId, Colour(0xff0e222c));
}

juce::uint32 zt_LookAndFeel::getStripeClockMs() const
{
    return juce::Time::getMillisecondCounter();
}

// The drawing below is being filled in; until then the base class draws.

void zt_LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                          const juce::Colour& backgroundColour, bool highlighted,
                                          bool down)
{
    LookAndFeel_V3::drawButtonBackground(g, button, backgroundColour, highlighted, down);
}

void zt_LookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                    bool down)
{
    LookAndFeel_V3::drawButtonText(g, button, highlighted, down);
}

void zt_LookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    LookAndFeel_V3::drawPopupMenuBackground(g, width, height);
}

void zt_LookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown,
                                  int buttonX, int buttonY, int buttonW, int buttonH,
                                  juce::ComboBox& box)
{
    LookAndFeel_V3::drawComboBox(g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH,
                                 box);
}

void zt_LookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    LookAndFeel_V3::drawLabel(g, label);
}

void zt_LookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPos, float minSliderPos, float maxSliderPos,
                                      const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    LookAndFeel_V3::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                     style, slider);
}

void zt_LookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width,
                                                int height, float sliderPos, float minSliderPos,
                                                float maxSliderPos,
                                                const juce::Slider::SliderStyle style,
                                                juce::Slider& slider)
{
    LookAndFeel_V3::drawLinearSliderBackground(g, x, y, width, height, sliderPos, minSliderPos,
                                               maxSliderPos, style, slider);
}

void zt_LookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           const juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    LookAndFeel_V3::drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos,
                                          maxSliderPos, style, slider);
}

void zt_LookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPosProportional, float rotaryStartAngle,
                                      float rotaryEndAngle, juce::Slider& slider)
{
    LookAndFeel_V3::drawRotarySlider(g, x, y, width, height, sliderPosProportional,
                                     rotaryStartAngle, rotaryEndAngle, slider);
}

void zt_LookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g,
                                                int w, int h, int titleSpaceX, int titleSpaceW,
                                                const juce::Image* icon, bool drawTitleTextOnLeft)
{
    LookAndFeel_V3::drawDocumentWindowTitleBar(window, g, w, h, titleSpaceX, titleSpaceW, icon,
                                               drawTitleTextOnLeft);
}

juce::Button* zt_LookAndFeel::createDocumentWindowButton(int buttonType)
{
    return LookAndFeel_V3::createDocumentWindowButton(buttonType);
}

void zt_LookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                   bool isMouseDown)
{
    LookAndFeel_V3::drawTabButton(button, g, isMouseOver, isMouseDown);
}

void zt_LookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

void zt_LookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width,
                                     int height, double progress, const juce::String& textToShow)
{
    LookAndFeel_V3::drawProgressBar(g, bar, width, height, progress, textToShow);
}

void zt_LookAndFeel::drawProgressStripes(juce::Graphics&, int, int) const {}
