#pragma once

#include "lookandfeel/zt_LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace view
{

/** The help window's content: the help text in a read-only, word-wrapped, scrollable editor
    that fills the component. */
class HelpContent : public juce::Component
{
public:
    explicit HelpContent(juce::String helpText);
    ~HelpContent() override;

    void resized() override;

private:
    std::unique_ptr<juce::TextEditor> editor;
    // Never installed: the editor draws with the application's default look-and-feel.
    zt_LookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HelpContent)
};

} // namespace view
