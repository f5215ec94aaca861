#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The updater's flat dark blue-grey look: a colour table over LookAndFeel_V3 and fixed-colour
    drawing for the controls the updater shows (buttons, labels, progress bar, menus), the
    window title bar and its glass buttons, combo boxes, tabs and sliders. Everything not
    overridden here is drawn by the base class with the colours set in the constructor. */
class zt_LookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** The fixed colours of the drawing code (never looked up in the colour table). */
    struct Palette
    {
        static constexpr juce::uint32 darkBackground = 0xff0e222c;
        static constexpr juce::uint32 buttonBody = 0xff16323f;
        static constexpr juce::uint32 accentBlue = 0xff2a657b;
        static constexpr juce::uint32 disabledBody = 0xff445b65;
        static constexpr juce::uint32 titleGrey = 0xff595c5d;
        static constexpr juce::uint32 dimTabText = 0xff35454d;
        static constexpr juce::uint32 midGrey = 0xff999999;
        static constexpr juce::uint32 lightGrey = 0xffe6e6e6;
        static constexpr juce::uint32 controlText = 0xffcfcfcf;
        static constexpr juce::uint32 progressText = 0xffe2e2e2;
        static constexpr juce::uint32 black = 0xff000000;
        static constexpr juce::uint32 white = 0xffffffff;
    };

    /** A title-bar button: a grey disc with a black glyph whose opacity follows the mouse. */
    class GlassWindowButton : public juce::Button
    {
    public:
        GlassWindowButton(const juce::String& name, const juce::Path& normalShape,
                          const juce::Path& toggledShape);
        ~GlassWindowButton() override;

        void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    private:
        float alphaForState(bool highlighted, bool down) const;

        juce::Path normalShape;
        juce::Path toggledShape;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GlassWindowButton)
    };

    zt_LookAndFeel();
    ~zt_LookAndFeel() override;

    // Buttons
    void drawButtonBackground(juce::Graphics& g, juce::Button& button,
                              const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted,
                              bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button,
                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Popup menus
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;

    // Combo boxes
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                      int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;

    // Labels
    void drawLabel(juce::Graphics& g, juce::Label& label) override;

    // Sliders
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos,
                          const juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                    const juce::Slider::SliderStyle style,
                                    juce::Slider& slider) override;
    void drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               const juce::Slider::SliderStyle style,
                               juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider& slider) override;

    // Document windows
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                    bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;

    // Tabs
    void drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                       bool isMouseDown) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int w,
                                      int h) override;

    // Progress bars
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                         double progress, const juce::String& textToShow) override;

protected:
    /** The millisecond clock that moves the stripes of an indeterminate progress bar. */
    virtual juce::uint32 getStripeClockMs() const;

private:
    void setColourTable();
    static juce::Path createFullScreenShape();
    void drawProgressStripes(juce::Graphics& g, int width, int height) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(zt_LookAndFeel)
};
