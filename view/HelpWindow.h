#pragma once

#include "lookandfeel/zt_LookAndFeel.h"
#include "view/HelpContent.h"
#include "view/ScopedDefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace view
{

/** A top-level window showing the help text, 550 x 400 and centred when it opens. Its close
    button only hides it; the main window owns it until a newer help text replaces it.

    Installs its own look-and-feel as the application's default while it lives. */
class HelpWindow : public juce::DocumentWindow
{
public:
    explicit HelpWindow(juce::String helpText);
    ~HelpWindow() override;

    void closeButtonPressed() override;

private:
    std::unique_ptr<HelpContent> content;
    zt_LookAndFeel lookAndFeel;
    ScopedDefaultLookAndFeel defaultLookAndFeel{lookAndFeel};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HelpWindow)
};

} // namespace view
