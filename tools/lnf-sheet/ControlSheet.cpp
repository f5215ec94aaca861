/*
 * Paints a sample sheet of the look-and-feel's controls in many states into one image, without
 * showing a window. render() calls one draw method per section, and each starts with a heading,
 * places its samples from left to right and then moves cursorY below them. That shared cursor is
 * the only link between the sections, so the order of the calls is the order on the sheet, and a
 * section that advances too little would be painted over by the next. Hover and pressed states are
 * passed as arguments where the drawing calls accept them, as there is no mouse.
 */
#include "ControlSheet.h"

#include <functional>

namespace
{

// Lighter than the window background, so that shapes drawn in the window's colour show.
const juce::Colour sheetBackground(0xff2c4450);
// Used as the background of the sample windows and tabs, not of the sheet itself.
const juce::Colour windowBackground(0xff0e222c);
const juce::Colour captionColour(0xffb0b8bc);

/** Runs paint with the origin moved to (x, y). */
void paintAt(juce::Graphics& g, int x, int y, const std::function<void(juce::Graphics&)>& paint)
{
    // Restores the origin and the clip region when paint returns, so neither an offset nor a
    // reduced clip leaks into the next sample.
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(x, y);
    paint(g);
}

} // namespace

ControlSheet::ControlSheet() = default;

juce::Image ControlSheet::render()
{
    juce::Image sheet(juce::Image::ARGB, sheetWidth, sheetHeight, true);
    juce::Graphics g(sheet);
    g.fillAll(sheetBackground);

    drawButtons(g);
    drawLabels(g);
    drawProgressBars(g);
    drawPopupMenu(g);
    drawTitleBars(g);
    drawGlassButtons(g);
    drawComboBoxes(g);
    drawTabs(g);
    drawLinearSliders(g);
    drawRotarySliders(g);

    // The drawing height is fixed in advance, so the unused part below the last section is cut
    // off. jmin keeps the crop inside the image; anything drawn below sheetHeight is lost.
    return sheet.getClippedImage({0, 0, sheetWidth, juce::jmin(sheetHeight, cursorY + margin)});
}

void ControlSheet::caption(juce::Graphics& g, const juce::String& text, int x, int y) const
{
    // Leaves cursorY alone, so each section has to reserve room for its captions. The box is 220
    // by 16 pixels, and longer text is shortened with an ellipsis.
    g.setColour(captionColour);
    g.setFont(juce::Font(12.0f));
    g.drawText(text, x, y, 220, 16, juce::Justification::centredLeft, true);
}

void ControlSheet::heading(juce::Graphics& g, const juce::String& text)
{
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(15.0f, juce::Font::bold));
    g.drawText(text, margin, cursorY, sheetWidth - 2 * margin, 20, juce::Justification::centredLeft,
               true);
    // 20 pixels of text and a gap of 6; what follows in the section is placed from this new
    // position.
    cursorY += 26;
}

void ControlSheet::paintComponent(juce::Graphics& g, juce::Component& component, int x, int y) const
{
    // A component paints wherever the context lets it (a window fills all of it): clip first.
    paintAt(g, x, y,
            [&](juce::Graphics& at)
            {
                at.reduceClipRegion(component.getLocalBounds());
                // Paints the component together with its children, which works although it was
                // never added to a parent or to the desktop. The false means that its alpha level
                // is not ignored.
                component.paintEntireComponent(at, false);
            });
}

//==============================================================================
void ControlSheet::drawButtons(juce::Graphics& g)
{
    heading(g, "Text buttons");

    struct Sample
    {
        const char* name;
        int connectedEdges;
        // The first three are set on the button itself, while highlighted and down go only to the
        // drawing calls.
        bool toggling, toggleOn, enabled, highlighted, down;
    };
    const Sample samples[] = {
        {"normal", 0, false, false, true, false, false},
        {"hover", 0, false, false, true, true, false},
        {"hover + down", 0, false, false, true, true, true},
        {"connected left", juce::Button::ConnectedOnLeft, false, false, true, false, false},
        {"connected right", juce::Button::ConnectedOnRight, false, false, true, false, false},
        {"connected top+bottom", juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
         false, false, true, false, false},
        {"disabled", 0, false, false, false, false, false},
        {"toggle off", 0, true, false, true, false, false},
        {"toggle on", 0, true, true, true, false, false},
        {"toggle on, hover", 0, true, true, true, true, false},
        {"toggle off, disabled", 0, true, false, false, false, false},
        {"toggle on, disabled", 0, true, true, false, false, false},
    };

    int x = margin;
    for (const auto& s : samples)
    {
        juce::TextButton button(s.toggling ? "toggle" : "update");
        button.setLookAndFeel(&lookAndFeel);
        button.setSize(94, 30);
        button.setConnectedEdges(s.connectedEdges);
        button.setClickingTogglesState(s.toggling);
        button.setToggleState(s.toggleOn, juce::dontSendNotification);
        button.setEnabled(s.enabled);

        paintAt(g, x, cursorY,
                [&](juce::Graphics& at)
                {
                    // Background and text are drawn by direct calls, as painting the button itself
                    // would take hover and down from its real mouse state.
                    lookAndFeel.drawButtonBackground(at, button, juce::Colours::red, s.highlighted,
                                                     s.down);
                    lookAndFeel.drawButtonText(at, button, s.highlighted, s.down);
                });
        caption(g, s.name, x, cursorY + 32);

        x += 160;
        // Starts a new row when the next button, 94 pixels wide, would cross the right edge. A row
        // takes 56 pixels: the caption starts at 32 and is 16 high, which leaves a gap of 8.
        if (x + 94 > sheetWidth)
        {
            x = margin;
            cursorY += 56;
        }
    }
    // Closes a row that is only partly filled. If the last sample has just wrapped, x is back at
    // margin and cursorY has already moved, so a second step would leave an empty row.
    if (x != margin)
        cursorY += 56;
    cursorY += 6;
}

void ControlSheet::drawLabels(juce::Graphics& g)
{
    heading(g, "Labels");

    int x = margin;
    for (const bool enabled : {true, false})
    {
        juce::Label label({}, "Device: Pivlen boot");
        label.setLookAndFeel(&lookAndFeel);
        label.setSize(300, 30);
        label.setEnabled(enabled);
        paintComponent(g, label, x, cursorY);
        caption(g, enabled ? "enabled" : "disabled", x, cursorY + 32);
        x += 320;
    }
    // The captions end at 32 + 16 = 48, so 14 pixels remain before the next heading.
    cursorY += 62;
}

void ControlSheet::drawProgressBars(juce::Graphics& g)
{
    heading(g, "Progress bars");

    struct Sample
    {
        double progress;
        const char* text;
        const char* name;
    };
    const Sample samples[] = {{0.0, "0%", "0"},
                              {0.4, "40%", "0.4"},
                              {1.0, "100%", "1"},
                              {-1.0, "", "-1 (stripes)"},
                              {-1.0, "Erasing", "-1 with text"}};

    int x = margin;
    // The bar keeps a reference to value, which therefore has to be declared first and outlive it.
    // It serves only as the component argument: the progress and text shown come from the samples,
    // so one bar is enough for all of them.
    double value = 0.0;
    juce::ProgressBar bar(value);
    for (const auto& s : samples)
    {
        paintAt(g, x, cursorY,
                [&](juce::Graphics& at)
                { lookAndFeel.drawProgressBar(at, bar, 170, 30, s.progress, s.text); });
        caption(g, s.name, x, cursorY + 32);
        x += 190;
    }
    cursorY += 62;
}

void ControlSheet::drawPopupMenu(juce::Graphics& g)
{
    heading(g, "Popup menu");

    paintAt(g, margin, cursorY,
            [&](juce::Graphics& at)
            {
                lookAndFeel.drawPopupMenuBackground(at, 200, 80);
                const juce::String items[] = {"Cut", "Copy", "Paste"};
                // The rows start at 4, 28 and 52 and end at 76, inside the background's height of
                // 80. Copy is drawn highlighted and Paste inactive.
                for (int i = 0; i < 3; ++i)
                    lookAndFeel.drawPopupMenuItem(at, {0, 4 + 24 * i, 200, 24}, false, i != 2,
                                                  i == 1, false, false, items[i], {}, nullptr,
                                                  nullptr);
            });
    caption(g, "background with inherited items", margin + 220, cursorY + 30);
    cursorY += 96;
}

void ControlSheet::drawTitleBars(juce::Graphics& g)
{
    heading(g, "Document window title bars");

    juce::Image icon(juce::Image::ARGB, 16, 16, true);
    {
        // The inner block ends this graphics context before the icon is handed to a window.
        juce::Graphics iconGraphics(icon);
        iconGraphics.setColour(juce::Colour(0xffe0a030));
        iconGraphics.fillEllipse(1.0f, 1.0f, 14.0f, 14.0f);
    }

    int x = margin;
    for (const bool withIcon : {false, true})
    {
        // The last argument keeps the window off the desktop, so it never gets the focus and its
        // title bar is drawn in the inactive state.
        juce::DocumentWindow window("Firmware Updater", windowBackground,
                                    juce::DocumentWindow::allButtons, false);
        // With a native title bar the system would draw it and the look-and-feel would not be
        // asked.
        window.setUsingNativeTitleBar(false);
        window.setLookAndFeel(&lookAndFeel);
        window.setSize(460, 90);
        if (withIcon)
            window.setIcon(icon);

        paintComponent(g, window, x, cursorY);
        caption(g, withIcon ? "with icon (inactive)" : "without icon (inactive)", x, cursorY + 92);
        window.setLookAndFeel(nullptr);
        x += 480;
    }
    // The windows are 90 high and their captions end at 92 + 16 = 108, which leaves 10 pixels
    // free.
    cursorY += 118;
}

void ControlSheet::drawGlassButtons(juce::Graphics& g)
{
    heading(g, "Title-bar buttons");

    struct State
    {
        const char* name;
        bool highlighted, down, enabled, toggled;
    };
    const State states[] = {
        {"normal", false, false, true, false}, {"hover", true, false, true, false},
        {"down", true, true, true, false},     {"disabled", false, false, false, false},
        {"toggled", false, false, true, true},
    };
    const int types[] = {juce::DocumentWindow::closeButton, juce::DocumentWindow::minimiseButton,
                         juce::DocumentWindow::maximiseButton};

    int x = margin;
    for (const auto& state : states)
    {
        g.setColour(juce::Colour(zt_LookAndFeel::Palette::titleGrey));
        // A strip of 100 by 32 pixels behind the three buttons. They are 24 wide and start at x, x
        // + 32 and x + 64, so 4 pixels show on the left, above and below, and 8 on the right.
        g.fillRect(x - 4, cursorY - 4, 3 * 32 + 4, 32);
        for (int i = 0; i < 3; ++i)
        {
            // The caller owns the button that is created, so it is deleted at the end of each
            // pass.
            std::unique_ptr<juce::Button> button(lookAndFeel.createDocumentWindowButton(types[i]));
            // The cast gives access to paintButton with chosen hover and down states. As a
            // reference cast it throws std::bad_cast if the look-and-feel creates another class of
            // button.
            auto& glass = dynamic_cast<zt_LookAndFeel::GlassWindowButton&>(*button);
            glass.setSize(24, 24);
            glass.setEnabled(state.enabled);
            glass.setToggleState(state.toggled, juce::dontSendNotification);
            paintAt(g, x + 32 * i, cursorY,
                    [&](juce::Graphics& at)
                    { glass.paintButton(at, state.highlighted, state.down); });
        }
        caption(g, state.name, x, cursorY + 30);
        x += 140;
    }
    cursorY += 58;
}

void ControlSheet::drawComboBoxes(juce::Graphics& g)
{
    heading(g, "Combo boxes");

    int x = margin;
    for (const bool enabled : {true, false})
    {
        juce::ComboBox box;
        box.setLookAndFeel(&lookAndFeel);
        // Item ids start at 1 because a combo box uses 0 for no selection.
        box.addItem("Pivlen boot", 1);
        box.addItem("Other port", 2);
        box.setSelectedId(1, juce::dontSendNotification);
        box.setSize(200, 28);
        box.setEnabled(enabled);
        paintComponent(g, box, x, cursorY);
        caption(g, enabled ? "enabled" : "disabled", x, cursorY + 30);
        box.setLookAndFeel(nullptr);
        x += 220;
    }
    // The captions end at 30 + 16 = 46, followed by a gap of 10.
    cursorY += 56;
}

void ControlSheet::drawTabs(juce::Graphics& g)
{
    heading(g, "Tabs");

    struct Sample
    {
        juce::TabbedButtonBar::Orientation orientation;
        int width, height;
        const char* name;
    };
    const Sample samples[] = {
        {juce::TabbedButtonBar::TabsAtTop, 360, 34, "top: front is 'Update'"},
        {juce::TabbedButtonBar::TabsAtBottom, 360, 34, "bottom"},
        {juce::TabbedButtonBar::TabsAtLeft, 60, 300, "left"},
        {juce::TabbedButtonBar::TabsAtRight, 60, 300, "right"},
    };

    int x = margin;
    for (const auto& s : samples)
    {
        juce::TabbedButtonBar bar(s.orientation);
        bar.setLookAndFeel(&lookAndFeel);
        // The index -1 appends each tab, so the order here is the order in the bar.
        for (const auto* name : {"Device", "Update", "Help"})
            bar.addTab(name, windowBackground, -1);
        bar.setSize(s.width, s.height);
        // Indices count from 0, so this brings Update to the front, with one tab on either side of
        // it to show how neighbours overlap or join.
        bar.setCurrentTabIndex(1);
        paintComponent(g, bar, x, cursorY);
        caption(g, s.name, x, cursorY + s.height + 2);
        bar.setLookAndFeel(nullptr);
        x += s.width + 30;
    }
    // Sized for the tallest bars, the side ones: 300 for the bar, 2 to the caption, 16 for the
    // caption and 10 of gap.
    cursorY += 328;
}

void ControlSheet::drawLinearSliders(juce::Graphics& g)
{
    heading(g, "Linear sliders");

    using Style = juce::Slider::SliderStyle;
    struct Sample
    {
        Style style;
        const char* name;
    };
    const Sample horizontal[] = {{Style::LinearHorizontal, "horizontal"},
                                 {Style::LinearBar, "bar"},
                                 {Style::TwoValueHorizontal, "two values"},
                                 {Style::ThreeValueHorizontal, "three values"}};
    const Sample vertical[] = {{Style::LinearVertical, "vertical"},
                               {Style::LinearBarVertical, "bar vertical"},
                               {Style::TwoValueVertical, "two values"},
                               {Style::ThreeValueVertical, "three values"}};

    // Builds a fresh slider for each sample and paints it at (x, y); moving on is left to the
    // callers.
    const auto paintSlider = [&](const Sample& s, bool enabled, int x, int y, int w, int h)
    {
        juce::Slider slider(s.style, juce::Slider::NoTextBox);
        slider.setLookAndFeel(&lookAndFeel);
        // The range comes before the values because a slider constrains its values to it.
        slider.setRange(0.0, 10.0);
        const bool twoValues =
            s.style == Style::TwoValueHorizontal || s.style == Style::TwoValueVertical;
        // Two-value sliders have only a minimum and a maximum thumb, and setValue must not be used
        // on them. Three-value sliders take both calls, which puts their thumbs at 2, 5 and 8; the
        // remaining styles get just the 5.
        if (twoValues || s.style == Style::ThreeValueHorizontal ||
            s.style == Style::ThreeValueVertical)
            slider.setMinAndMaxValues(2.0, 8.0, juce::dontSendNotification);
        if (!twoValues)
            slider.setValue(5.0, juce::dontSendNotification);
        slider.setSize(w, h);
        slider.setEnabled(enabled);
        paintComponent(g, slider, x, y);
        slider.setLookAndFeel(nullptr);
    };

    for (const bool enabled : {true, false})
    {
        // x starts again for each state, so the enabled sliders fill one row and the disabled ones
        // the row below.
        int x = margin;
        for (const auto& s : horizontal)
        {
            paintSlider(s, enabled, x, cursorY, 220, 40);
            caption(g, juce::String(s.name) + (enabled ? "" : ", disabled"), x, cursorY + 40);
            x += 240;
        }
        cursorY += 62;
    }

    // Here x runs on through both states, so all eight sliders share one row, the four enabled
    // ones first. At 120 pixels each they take 960.
    int x = margin;
    for (const bool enabled : {true, false})
        for (const auto& s : vertical)
        {
            paintSlider(s, enabled, x, cursorY, 40, 160);
            caption(g, s.name, x, cursorY + 162);
            x += 120;
        }
    // The captions end at 162 + 16 = 178, followed by a gap of 8.
    cursorY += 186;
}

void ControlSheet::drawRotarySliders(juce::Graphics& g)
{
    heading(g, "Rotary sliders");

    int x = margin;
    for (const bool enabled : {true, false})
        for (const double value : {0.0, 0.5, 1.0})
        {
            juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag,
                                juce::Slider::NoTextBox);
            slider.setLookAndFeel(&lookAndFeel);
            slider.setRange(0.0, 1.0);
            slider.setValue(value, juce::dontSendNotification);
            slider.setSize(90, 90);
            slider.setEnabled(enabled);
            paintComponent(g, slider, x, cursorY);
            // One decimal place gives the captions 0.0, 0.5 and 1.0.
            caption(g, juce::String(value, 1) + (enabled ? "" : ", disabled"), x, cursorY + 92);
            slider.setLookAndFeel(nullptr);
            x += 120;
        }
    // Also sets the end of the sheet, as render() crops the image at cursorY plus the margin after
    // this last section.
    cursorY += 116;
}
