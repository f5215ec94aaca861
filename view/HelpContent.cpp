#include "view/HelpContent.h"

#include "lookandfeel/zt_LookAndFeel.h"

namespace view
{

namespace
{
const juce::Colour helpText{0xffe2e2e2};
} // namespace

HelpContent::HelpContent(juce::String text)
{
    editor = std::make_unique<juce::TextEditor>(juce::String(), juce::juce_wchar(0));
    addAndMakeVisible(*editor);
    editor->setColour(juce::TextEditor::backgroundColourId,
                      juce::Colour(zt_LookAndFeel::Palette::darkBackground));
    editor->setColour(juce::TextEditor::textColourId, helpText);
    editor->setMultiLine(true, true);
    editor->setReadOnly(true);
    editor->setText(text, false);
    // An editor has no visible caption; name it after the window for screen readers.
    editor->setTitle("Firmware Update Help");
}

HelpContent::~HelpContent() = default;

void HelpContent::resized()
{
    editor->setBounds(getLocalBounds());
}

} // namespace view
