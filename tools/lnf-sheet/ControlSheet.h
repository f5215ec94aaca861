#pragma once

#include "lookandfeel/zt_LookAndFeel.h"

/** One image showing every control zt_LookAndFeel draws, in each of its states, with a
    caption per sample. */
class ControlSheet
{
public:
    ControlSheet();

    juce::Image render();

private:
    void caption(juce::Graphics& g, const juce::String& text, int x, int y) const;
    void heading(juce::Graphics& g, const juce::String& text);
    void paintComponent(juce::Graphics& g, juce::Component& component, int x, int y) const;

    void drawButtons(juce::Graphics& g);
    void drawLabels(juce::Graphics& g);
    void drawProgressBars(juce::Graphics& g);
    void drawPopupMenu(juce::Graphics& g);
    void drawTitleBars(juce::Graphics& g);
    void drawGlassButtons(juce::Graphics& g);
    void drawComboBoxes(juce::Graphics& g);
    void drawTabs(juce::Graphics& g);
    void drawLinearSliders(juce::Graphics& g);
    void drawRotarySliders(juce::Graphics& g);

    static constexpr int sheetWidth = 1000;
    static constexpr int sheetHeight = 2000;
    static constexpr int margin = 16;

    // Declared first so that it outlives every component painted with it.
    zt_LookAndFeel lookAndFeel;
    int cursorY = margin;
};
