/*
 * Pins down the colours a newly built zt_LookAndFeel holds. Listed entries are compared with fixed
 * values, a few others with JUCE's LookAndFeel_V3, and one must have no value at all. The last
 * test covers an effect of the table, the opacity of a progress bar, so changing that background
 * entry can break two tests.
 */
#include "lookandfeel/zt_LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{

struct ColourEntry
{
    int id;
    juce::uint32 argb;
};

// Values are alpha, red, green, blue from the highest byte down. The focused outline's 0x00000000
// is therefore fully transparent, yet it is an entry that is set, which is not the same as a
// missing one.
const ColourEntry expectedTable[] = {
    {juce::Slider::thumbColourId, 0xffffffff},
    {juce::Slider::trackColourId, 0xffcfcfcf},
    {juce::Slider::textBoxOutlineColourId, 0xff808080},
    {juce::Slider::rotarySliderFillColourId, 0xffcfcfcf},
    {juce::ComboBox::backgroundColourId, 0xffcfcfcf},
    {juce::ComboBox::outlineColourId, 0xff999999},
    {juce::ComboBox::textColourId, 0xffcfcfcf},
    {juce::ComboBox::arrowColourId, 0xffcfcfcf},
    {juce::HyperlinkButton::textColourId, 0xffb2b2b2},
    {juce::PopupMenu::backgroundColourId, 0xff0e222c},
    {juce::PopupMenu::textColourId, 0xffcfcfcf},
    {juce::PopupMenu::highlightedBackgroundColourId, 0xff445b65},
    {juce::TextEditor::backgroundColourId, 0xff999999},
    {juce::TextEditor::textColourId, 0xff333333},
    {juce::TextEditor::outlineColourId, 0xff999999},
    {juce::TextEditor::focusedOutlineColourId, 0x00000000},
    {juce::TextEditor::highlightColourId, 0xffcfcfcf},
    {juce::TextEditor::highlightedTextColourId, 0xff16323f},
    {juce::DrawableButton::textColourOnId, 0xffffffff},
    {juce::DrawableButton::textColourId, 0xff000000},
    {juce::TextButton::buttonColourId, 0xff00ffff},
    {juce::TextButton::textColourOffId, 0xff00ffff},
    {juce::TextButton::textColourOnId, 0xff00ffff},
    {juce::AlertWindow::backgroundColourId, 0xff595c5d},
    {juce::AlertWindow::textColourId, 0xffcfcfcf},
    {juce::Label::textColourId, 0xffcfcfcf},
    {juce::Label::textWhenEditingColourId, 0xffcfcfcf},
    {juce::Label::backgroundWhenEditingColourId, 0xff16323f},
    {juce::ProgressBar::backgroundColourId, 0xffcfcfcf},
    {juce::ProgressBar::foregroundColourId, 0xffcfcfcf},
    {juce::ScrollBar::thumbColourId, 0xff16323f},
    {juce::ListBox::backgroundColourId, 0xff0e222c},
};

TEST(ColourTable, SetsEveryListedEntry)
{
    zt_LookAndFeel lookAndFeel;
    // A failed EXPECT does not end the loop, so one run names every wrong entry by its id.
    for (const auto& entry : expectedTable)
        EXPECT_EQ(lookAndFeel.findColour(entry.id).getARGB(), entry.argb)
            << "colour id 0x" << juce::String::toHexString(entry.id);
}

TEST(ColourTable, LeavesOtherEntriesAtTheBaseValues)
{
    zt_LookAndFeel lookAndFeel;
    juce::LookAndFeel_V3 base;
    const int untouched[] = {juce::Label::backgroundColourId, juce::Label::outlineColourId,
                             juce::TextButton::buttonOnColourId,
                             juce::ScrollBar::backgroundColourId, juce::TextEditor::shadowColourId};
    for (const int id : untouched)
    {
        // Without this check the comparison could prove nothing: for an id that neither object
        // specifies, findColour gives both the same fallback colour.
        ASSERT_TRUE(base.isColourSpecified(id));
        EXPECT_EQ(lookAndFeel.findColour(id), base.findColour(id))
            << "colour id 0x" << juce::String::toHexString(id);
    }
    // Left unset so that a title bar contrasts with its own window's background.
    EXPECT_FALSE(lookAndFeel.isColourSpecified(juce::DocumentWindow::textColourId));
}

TEST(ColourTable, ProgressBarCountsAsOpaqueThroughItsBackgroundEntry)
{
    zt_LookAndFeel lookAndFeel;
    // The bar keeps a reference to this variable, so it has to be declared first and outlive the
    // bar.
    double progress = 0.0;
    juce::ProgressBar bar(progress);
    // The bar has to use this look-and-feel, because its background colour is looked up through
    // it; the table's 0xffcfcfcf has full alpha and so counts as opaque.
    bar.setLookAndFeel(&lookAndFeel);
    EXPECT_TRUE(lookAndFeel.isProgressBarOpaque(bar));
}

} // namespace
