#include "view/HelpWindow.h"

#include "lookandfeel/zt_LookAndFeel.h"
#include "view/DarkTitleBar.h"

namespace view
{

HelpWindow::HelpWindow(juce::String helpText)
    : juce::DocumentWindow(juce::String(), juce::Colour(zt_LookAndFeel::Palette::darkBackground),
                           juce::DocumentWindow::closeButton, true)
{
    content = std::make_unique<HelpContent>(std::move(helpText));
    setResizable(true, false);
    setUsingNativeTitleBar(true);
    // On the native window it keeps, before it first shows.
    DarkTitleBar::apply(*this);
    // The window shows the content but does not own it: `content` deletes it, once.
    setContentNonOwned(content.get(), false);
    centreWithSize(550, 400);
    setName("Firmware Update Help");
    setVisible(true);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::closeButtonPressed()
{
    setVisible(false);
}

} // namespace view
