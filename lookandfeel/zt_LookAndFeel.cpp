/*
 * Draws the updater's controls for JUCE, which calls these overrides while painting and passes in
 * the size and state to show. The constructor fills the colour table once; the drawing code then
 * mixes table lookups with fixed Palette values, so a changed table entry does not recolour a
 * control that is drawn from Palette. Linear sliders paint the track before the thumb, a progress
 * value outside 0 to 1 switches the bar to moving stripes, and the rotary ring and its dots share
 * one set of proportions. Nothing is remembered between paints: even the stripes' position is
 * worked out afresh from the clock.
 */
#include "lookandfeel/zt_LookAndFeel.h"

#include <cmath>

using juce::Colour;

namespace
{

// Mitred joints keep corners sharp, and butt ends stop exactly at the path's end points.
juce::PathStrokeType thinMitredStroke(float thickness)
{
    return juce::PathStrokeType(thickness, juce::PathStrokeType::mitered,
                                juce::PathStrokeType::butt);
}

/** A dot that spans a rotary ring's width, centred on the middle of the ring at angle. */
void addRingDot(juce::Path& path, float cx, float cy, float radius, float angle)
{
    // The ring runs from 0.78 to 1.0 of the radius, so its middle lies at 0.89 and its width is
    // 0.22. Both numbers must change together with inner in drawRotarySlider, or the dots no
    // longer match the ring.
    const float middle = 0.89f * radius;
    const float diameter = 0.22f * radius;
    // Angles run clockwise from the top, as in JUCE's pie segments: angle 0 puts the dot straight
    // above the centre, because y grows downwards.
    const float dotX = cx + middle * std::sin(angle);
    const float dotY = cy - middle * std::cos(angle);
    path.addEllipse(dotX - diameter / 2, dotY - diameter / 2, diameter, diameter);
}

} // namespace

zt_LookAndFeel::zt_LookAndFeel()
{
    // Runs after the base constructor, so these colours replace the defaults that it set.
    setColourTable();
}

zt_LookAndFeel::~zt_LookAndFeel() = default;

void zt_LookAndFeel::setColourTable()
{
    // These entries serve the base class, the widgets' own lookups and the findColour calls below.
    // The slider thumb, combo box and popup background are drawn here from Palette instead, so
    // their look has to be changed there.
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
    // Zero alpha makes this colour fully transparent.
    setColour(juce::TextEditor::focusedOutlineColourId, Colour(0x00000000));
    setColour(juce::TextEditor::highlightColourId, Colour(0xffcfcfcf));
    setColour(juce::TextEditor::highlightedTextColourId, Colour(0xff16323f));
    setColour(juce::DrawableButton::textColourOnId, Colour(0xffffffff));
    setColour(juce::DrawableButton::textColourId, Colour(0xff000000));
    // drawButtonBackground ignores the colour it is handed, and drawButtonText looks up the two
    // text colours just for buttons that toggle on a click.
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
    // The counter is an unsigned 32-bit value that wraps after about 49.7 days; the stripes then
    // jump once and carry on. A subclass can override this to hold them at a known position.
    return juce::Time::getMillisecondCounter();
}

//==============================================================================
void zt_LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                          const juce::Colour&, bool highlighted, bool)
{
    // One unit less than the size, together with the 0.5 offset below, centres the edge line on
    // pixel centres. A button one pixel wide or high comes out as zero here and is not drawn.
    const float w = (float)button.getWidth() - 1.0f;
    const float h = (float)button.getHeight() - 1.0f;

    if (w <= 0.0f || h <= 0.0f)
        return;

    // A 100 by 30 button gives w = 99 and h = 29, so its corner size is 0.15 * 29 = 4.35.
    const float cornerSize = juce::jmin(0.15f * w, 0.15f * h);
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();

    juce::Path outline;
    // A corner is rounded only when both edges that meet there are free, so joined buttons sit
    // flush. A button connected on its left loses both left curves and keeps the right ones.
    outline.addRoundedRectangle(0.5f, 0.5f, w, h, cornerSize, cornerSize, !(left || top),
                                !(right || top), !(left || bottom), !(right || bottom));

    // Toggling buttons are grey and show their state by the body: when on, it has the same grey as
    // the edge. Other buttons keep the blue body and edge.
    const bool toggling = button.getClickingTogglesState();
    const Colour body =
        toggling ? Colour(button.getToggleState() ? Palette::midGrey : Palette::titleGrey)
                 : Colour(Palette::buttonBody);
    const Colour edge = toggling ? Colour(Palette::midGrey) : Colour(Palette::accentBlue);

    g.setColour(body);
    g.fillPath(outline);
    g.setColour(edge);
    // The mouse over the button shows only as a thicker edge; the pressed state is not drawn.
    g.strokePath(outline, thinMitredStroke(highlighted ? 1.7f : 1.2f));
}

void zt_LookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const juce::Font font(getTextButtonFont(button, button.getHeight()));
    g.setFont(font);

    // A toggling button takes its text colour from the table and is dimmed to half when disabled;
    // other buttons use one fixed colour in either state.
    if (button.getClickingTogglesState())
        g.setColour(button
                        .findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                        .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    else
        g.setColour(Colour(Palette::controlText));

    const int width = button.getWidth();
    const int height = button.getHeight();
    const int yIndent = juce::jmin(4, juce::roundToInt(0.3f * (float)height));
    const int cornerSize = juce::jmin(width, height) / 2;
    const int fontHeight = juce::roundToInt(0.6f * font.getHeight());
    // A connected side needs less room because its corners are square. With height 30, a larger
    // width and a font height of 15, cornerSize is 15 and the cap is 9: a free side gets min(9, 2
    // + 7) = 9, a connected one min(9, 2 + 3) = 5.
    const int leftIndent =
        juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent =
        juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = width - leftIndent - rightIndent;

    // On a very narrow button the two indents can use up the whole width, and the text is then
    // left out.
    if (textWidth > 0)
        g.drawFittedText(button.getButtonText(), leftIndent, yIndent, textWidth,
                         height - 2 * yIndent, juce::Justification::centred, 2);
}

//==============================================================================
void zt_LookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.setColour(Colour(Palette::darkBackground));
    g.fillRect(0, 0, width, height);
}

//==============================================================================
void zt_LookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));

    // During editing the label's text editor shows the text, so drawing it here as well would put
    // a second copy behind the editor.
    if (!label.isBeingEdited())
    {
        // Disabled lines are dimmed much further than the framework's usual half.
        const float alpha = label.isEnabled() ? 1.0f : 0.248f;
        const juce::Font font(getLabelFont(label));

        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);

        const auto textArea = label.getBorderSize().subtractedFrom(label.getLocalBounds());
        // Only whole lines count: an area 40 high with a font height of 15 holds 2. An area lower
        // than one line still gets 1, so the text is not lost.
        const int maxLines = juce::jmax(1, (int)((float)textArea.getHeight() / font.getHeight()));

        g.drawFittedText(label.getText(), textArea, label.getJustificationType(), maxLines,
                         label.getMinimumHorizontalScale());

        // Sets the colour for the drawRect that ends the method, so the outline dims along with
        // the text.
        g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour(label.findColour(juce::Label::outlineColourId));
    }

    g.drawRect(label.getLocalBounds());
}

//==============================================================================
void zt_LookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                     double progress, const juce::String& textToShow)
{
    g.setColour(Colour(Palette::black));
    g.fillRect(0, 0, width, height);

    // Both ends count as real progress: 0 leaves the bar black and 1 fills it. Any other value,
    // NaN included since both comparisons then fail, is shown as stripes.
    if (progress >= 0.0 && progress <= 1.0)
    {
        g.setColour(Colour(Palette::accentBlue));
        g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, (float)(progress * width), (float)height));
    }
    else
    {
        drawProgressStripes(g, width, height);
    }

    // The text comes last so that it stays readable over the fill or the stripes. Its height
    // follows the bar: 20 high gives text of 12.
    if (textToShow.isNotEmpty())
    {
        g.setColour(Colour(Palette::progressText));
        g.setFont(g.getCurrentFont().withHeight(0.6f * (float)height));
        g.drawFittedText(textToShow, 0, 0, width, height, juce::Justification::centred, 0, 0.0f);
    }
}

void zt_LookAndFeel::drawProgressStripes(juce::Graphics& g, int width, int height) const
{
    // An empty bar has no stripe period and no image to fill with.
    if (width <= 0 || height <= 0)
        return;

    // One period is a blue stripe and an equally wide gap, each as wide as the bar is high, which
    // slants the stripes at 45 degrees.
    const int stripeWidth = 2 * height;
    // The pattern moves left by one pixel every 15 ms and repeats after one period. For a bar 20
    // high the period is 40 pixels, or 600 ms; a clock of 1234 gives 82 % 40 = 2.
    const int position = (int)((getStripeClockMs() / 15u) % (juce::uint32)stripeWidth);
    const float halfStripe = (float)stripeWidth / 2.0f;
    const float bottom = (float)height;

    juce::Path stripes;
    // Each stripe's bottom lies half a period left of its top, so the loop must go on past the
    // right end. With width 100, period 40 and position 2, x takes -2, 38, 78 and 118; the last
    // one starts beyond the bar at the top but still covers 98 to 100 at the bottom.
    for (int x = -position; x < width + stripeWidth; x += stripeWidth)
    {
        const float left = (float)x;
        stripes.addQuadrilateral(left, 0.0f, left + halfStripe, 0.0f, left, bottom,
                                 left - halfStripe, bottom);
    }

    juce::Image stripeFill(juce::Image::ARGB, width, height, true);
    {
        // The inner block destroys this Graphics before the image is used as a fill, so that
        // drawing into the image is finished by then.
        juce::Graphics fillGraphics(stripeFill);
        fillGraphics.fillAll(Colour(Palette::accentBlue));
    }

    // The stripes run past both ends of the bar; keep them on it.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(0, 0, width, height);
    // The saved state undoes this fill and the clip region on return, so the caller's progress
    // text is not affected by them.
    g.setTiledImageFill(stripeFill, 0, 0, 0.85f);
    g.fillPath(stripes);
}

//==============================================================================
void zt_LookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int buttonX, int,
                                  int buttonW, int buttonH, juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();
    const Colour body(enabled ? Palette::darkBackground : Palette::disabledBody);
    const Colour mark(enabled ? Palette::controlText : Palette::buttonBody);

    const float cornerSize = juce::jmin(0.15f * (float)width, 0.15f * (float)height);
    g.setColour(body);
    g.fillRoundedRectangle(0.5f, 0.5f, (float)width - 1.0f, (float)height - 1.0f, cornerSize);

    // The mark is a 7 by 7 triangle in the lower right corner, placed from the button's right edge
    // and height. With buttonX 80, buttonW 20 and buttonH 24, right is 97 and top is 14, and the
    // mark reaches down to 21.
    const float right = (float)(buttonX + buttonW - 3);
    const float top = (float)(buttonH - 10);
    const float rounding = 3.5f;

    juce::Path arrow;
    arrow.startNewSubPath(right, top);
    arrow.lineTo(right, top + rounding);
    // A quarter turn from three o'clock to six o'clock rounds the right-angled corner. It starts
    // where the line above ended and finishes level with the bottom edge; closing the path then
    // draws the slanted side.
    arrow.addCentredArc(right - rounding, top + rounding, rounding, rounding, 0.0f,
                        juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi);
    arrow.lineTo(right - 2 * rounding, (float)(buttonH - 3));
    arrow.closeSubPath();

    g.setColour(mark);
    g.fillPath(arrow);
}

//==============================================================================
void zt_LookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto area = button.getActiveArea().toFloat();
    const bool front = button.getToggleState();

    // The half-unit offsets keep the side and top lines inside the active area. The bottom is not
    // shortened in the same way, so its line falls just below: an area from 0 to 30 has its bottom
    // at 30.5, and the line covers 30 to 31.
    const float x0 = area.getX() + 0.5f;
    const float y0 = area.getY() + 0.5f;
    const float right = x0 + (area.getWidth() - 1.0f);
    const float bottom = y0 + area.getHeight();
    // Corners are 6 units at most, and never more than half the tab, so the two curves cannot
    // cross on a narrow one: a width of 9 gives 4.
    const float csx = juce::jmin((area.getWidth() - 1.0f) / 2.0f, 6.0f);
    const float csy = juce::jmin(area.getHeight() / 2.0f, 6.0f);

    // Rounded on top only, whichever side of the bar the tabs sit on.
    juce::Path tab;
    tab.startNewSubPath(x0, y0 + csy);
    // Control points at 0.45 of the corner size make each curve nearly a quarter ellipse.
    tab.cubicTo(x0, y0 + 0.45f * csy, x0 + 0.45f * csx, y0, x0 + csx, y0);
    tab.lineTo(right - csx, y0);
    tab.cubicTo(right - 0.45f * csx, y0, right, y0 + 0.45f * csy, right, y0 + csy);
    tab.lineTo(right, bottom);
    tab.lineTo(x0, bottom);
    tab.closeSubPath();

    g.setColour(Colour(front ? Palette::buttonBody : Palette::darkBackground));
    g.fillPath(tab);
    g.setColour(Colour(Palette::buttonBody));
    g.strokePath(tab, thinMitredStroke(1.0f));

    const auto textArea = button.getTextArea().toFloat();
    juce::TextLayout layout;
    // The base class sizes the tab text by the depth it is given, so passing 10 less makes the
    // text smaller; the finished layout is still placed in the full text area.
    createTabTextLayout(button, textArea.getWidth(), textArea.getHeight() - 10.0f,
                        Colour(front ? Palette::controlText : Palette::dimTabText), layout);
    layout.draw(g, textArea);
}

// Empty, so that the base class's shading behind the front tab is not drawn.
void zt_LookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

//==============================================================================
void zt_LookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPos, float minSliderPos, float maxSliderPos,
                                      const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The track goes first because the thumb must cover it.
    drawLinearSliderBackground(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                               slider);
    drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                          slider);
}

void zt_LookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width,
                                                int height, float, float, float,
                                                const juce::Slider::SliderStyle,
                                                juce::Slider& slider)
{
    // A thumb radius of 8 gives a track 2 thick. It reaches half its thickness past both ends of
    // the slider's range, so x = 10 and width = 100 are drawn from 9 to 111.
    const float thickness = 0.25f * (float)getSliderThumbRadius(slider);
    const float half = thickness / 2.0f;

    g.setColour(slider.findColour(juce::Slider::trackColourId));

    if (slider.isHorizontal())
        g.fillRoundedRectangle((float)x - half, (float)y + (float)height / 2.0f - half,
                               (float)width + thickness, thickness, 2.0f);
    else
        g.fillRoundedRectangle((float)x + (float)width / 2.0f - half, (float)y - half, thickness,
                               (float)height + thickness, 5.0f);
}

void zt_LookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           const juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    using Style = juce::Slider::SliderStyle;

    // One less than the layout's thumb radius leaves a small margin around the thumb: 8 becomes a
    // sphere 14 across.
    const float r = (float)(getSliderThumbRadius(slider) - 1);
    const float diameter = 2.0f * r;
    const Colour colour(Palette::white);
    const float outline = slider.isEnabled() ? 0.8f : 0.3f;
    const float fx = (float)x, fy = (float)y, fw = (float)width, fh = (float)height;

    const auto horizontalSphere = [&]
    { drawGlassSphere(g, sliderPos - r, fy + fh / 2.0f - r, diameter, colour, outline); };
    const auto verticalSphere = [&]
    { drawGlassSphere(g, fx + fw / 2.0f - r, sliderPos - r, diameter, colour, outline); };
    // The last argument counts clockwise quarter turns from pointing up. The minimum pointer sits
    // above and points down (2), the maximum one sits below and points up (4), so the two can
    // share a value and both stay visible.
    const auto horizontalPointers = [&]
    {
        // The clamps keep the pointers inside a low slider. With fy = 0, fh = 20 and r = 7, the
        // upper one would start at 10 - 14 = -4 and is moved to 0; the lower one starts at min(6,
        // 10) = 6.
        drawGlassPointer(g, minSliderPos - juce::jmin(r, 0.4f * fh),
                         juce::jmax(0.0f, fy + fh / 2.0f - 2.0f * r), diameter, colour, outline, 2);
        drawGlassPointer(g, maxSliderPos - r, juce::jmin(fy + fh - 2.0f * r, fy + fh / 2.0f),
                         diameter, colour, outline, 4);
    };
    // The same layout turned on its side: the minimum pointer is on the left and points right (1),
    // the maximum one is on the right and points left (3).
    const auto verticalPointers = [&]
    {
        drawGlassPointer(g, juce::jmax(0.0f, fx + fw / 2.0f - 2.0f * r), minSliderPos - r, diameter,
                         colour, outline, 1);
        drawGlassPointer(g, juce::jmin(fx + fw - 2.0f * r, fx + fw / 2.0f),
                         maxSliderPos - juce::jmin(r, 0.4f * fw), diameter, colour, outline, 3);
    };

    // Styles with three values draw the sphere before the pointers, so a pointer covers it where
    // they meet. A style not listed here gets the track but no thumb.
    switch (style)
    {
    case Style::LinearHorizontal:
        horizontalSphere();
        break;
    case Style::LinearVertical:
        verticalSphere();
        break;
    case Style::ThreeValueHorizontal:
        horizontalSphere();
        horizontalPointers();
        break;
    case Style::TwoValueHorizontal:
        horizontalPointers();
        break;
    case Style::ThreeValueVertical:
        verticalSphere();
        verticalPointers();
        break;
    case Style::TwoValueVertical:
        verticalPointers();
        break;
    default:
        break;
    }
}

void zt_LookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPosProportional, float rotaryStartAngle,
                                      float rotaryEndAngle, juce::Slider& slider)
{
    // Leaves a margin of 4 pixels: a 100 by 80 area gives a radius of 36, and a shorter side of 9
    // or less gives no ring.
    const int radiusPixels = juce::jmin(width / 2, height / 2) - 4;

    // Too small for a ring: a negative radius would turn the ring inside out.
    if (radiusPixels <= 0)
        return;

    const float radius = (float)radiusPixels;
    const float cx = (float)x + (float)width / 2.0f;
    const float cy = (float)y + (float)height / 2.0f;
    // The position from 0 to 1 is spread evenly over the sweep: with a start of 4.0 and an end of
    // 8.0 radians, 0.25 lies at 5.0.
    const float angle =
        rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const juce::Rectangle<float> ring(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    const float inner = 0.78f;
    const bool enabled = slider.isEnabled();

    // The part still ahead of the value, with a dot that rounds its far end. Its near end stays
    // square because the value's dot is drawn over it.
    juce::Path remaining;
    remaining.addPieSegment(ring, angle, rotaryEndAngle, inner);
    addRingDot(remaining, cx, cy, radius, rotaryEndAngle);
    g.setColour(Colour(enabled ? Palette::darkBackground : Palette::buttonBody));
    g.fillPath(remaining);

    // The alpha is forced to 1 so that a translucent table colour cannot let the ring beneath show
    // through.
    const Colour valueColour =
        enabled ? slider.findColour(juce::Slider::rotarySliderFillColourId).withAlpha(1.0f)
                : Colour(Palette::disabledBody);

    juce::Path value;
    addRingDot(value, cx, cy, radius, rotaryStartAngle);
    value.addPieSegment(ring, rotaryStartAngle, angle, inner);
    g.setColour(valueColour);
    g.fillPath(value);

    // Drawn last, in the value colour that is still set, to round the value's end and cover the
    // square start of the remaining arc.
    juce::Path currentDot;
    addRingDot(currentDot, cx, cy, radius, angle);
    g.fillPath(currentDot);
}

//==============================================================================
void zt_LookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g,
                                                int w, int h, int titleSpaceX, int titleSpaceW,
                                                const juce::Image* icon, bool drawTitleTextOnLeft)
{
    const bool active = window.isActiveWindow();

    g.setColour(Colour(Palette::titleGrey));
    g.fillRect(0, 0, w, h);

    const juce::Font font(0.65f * (float)h, juce::Font::bold);
    g.setFont(font);

    // An icon without pixels has no aspect ratio to scale by; it is left out.
    const bool hasIcon = icon != nullptr && icon->getWidth() > 0 && icon->getHeight() > 0;
    // The width is scaled by the icon's aspect ratio, plus 4 for spacing. It multiplies before
    // dividing to keep integer precision: with h = 30 the icon is 19 high, and a 32 by 16 image
    // gives 32 * 19 / 16 + 4 = 42.
    const int iconH = hasIcon ? (int)font.getHeight() : 0;
    const int iconW = hasIcon ? icon->getWidth() * iconH / icon->getHeight() + 4 : 0;

    // Rounded up, so that a fraction of a pixel does not cut the name short.
    const int nameW = (int)std::ceil(font.getStringWidthFloat(window.getName()));
    int textW = juce::jmin(titleSpaceW, nameW + iconW);
    // A centred title is centred on the whole bar, not on the free space, so it may run into the
    // buttons; the next check moves it back. With w = 300, free space from 6 to 206 and textW =
    // 150, it starts at 75, would end at 225, and is moved to 56.
    int textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax(titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (hasIcon)
    {
        g.setOpacity(active ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, textX, (h - iconH) / 2, iconW, iconH,
                          juce::RectanglePlacement::centred, false);
        // textW covered icon and name together; what is left after the icon belongs to the name.
        textX += iconW;
        textW -= iconW;
    }

    // An explicit text colour, set on the window or in this table, wins in both states. Without
    // one, the text contrasts with the window's background, less strongly while the window is
    // inactive.
    if (window.isColourSpecified(juce::DocumentWindow::textColourId) ||
        isColourSpecified(juce::DocumentWindow::textColourId))
        g.setColour(window.findColour(juce::DocumentWindow::textColourId));
    else
        g.setColour(window.getBackgroundColour().contrasting(active ? 0.7f : 0.4f));

    g.drawText(window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

// The caller owns the returned button. Glyphs are drawn in a unit square, which is enough because
// painting scales them to fit.
juce::Button* zt_LookAndFeel::createDocumentWindowButton(int buttonType)
{
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment({0.0f, 0.0f, 1.0f, 1.0f}, 0.35f);
        shape.addLineSegment({1.0f, 0.0f, 0.0f, 1.0f}, 0.35f);
        return new GlassWindowButton("close", shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment({0.0f, 0.5f, 1.0f, 0.5f}, 0.25f);
        return new GlassWindowButton("minimise", shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment({0.5f, 0.0f, 0.5f, 1.0f}, 0.25f);
        shape.addLineSegment({0.0f, 0.5f, 1.0f, 0.5f}, 0.25f);
        // The second glyph shows while the button is toggled on, which DocumentWindow does when
        // the window is full screen.
        return new GlassWindowButton("maximise", shape, createFullScreenShape());
    }

    return nullptr;
}

juce::Path zt_LookAndFeel::createFullScreenShape()
{
    // A square frame over the lower right of an open corner bracket, in a 145-unit box.
    juce::Path outline;
    // The bracket's two ends lie on the left and top edges of the frame added below, so it seems
    // to continue behind the frame.
    outline.startNewSubPath(45.0f, 100.0f);
    outline.lineTo(0.0f, 100.0f);
    outline.lineTo(0.0f, 0.0f);
    outline.lineTo(100.0f, 0.0f);
    outline.lineTo(100.0f, 45.0f);
    outline.addRectangle(45.0f, 45.0f, 100.0f, 100.0f);

    juce::Path stroked;
    // paintButton fills its glyphs, so the lines must be turned into a shape of their own; filling
    // the bare outline would give solid blocks.
    thinMitredStroke(30.0f).createStrokedPath(stroked, outline);
    return stroked;
}
