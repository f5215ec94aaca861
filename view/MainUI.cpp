#include "view/MainUI.h"

#include "lookandfeel/zt_LookAndFeel.h"
#include "message/CloseRequest.h"
#include "message/HelpResponse.h"
#include "view/CloseQuestion.h"
#include "view/DarkTitleBar.h"

namespace view
{

namespace
{
constexpr int windowWidth = 650;
constexpr int windowHeight = 270;
} // namespace

MainUI::MainUI(controller::ControllerIF* controllerToUse)
    : ViewInterface(controllerToUse)
    , juce::DocumentWindow("Firmware Updater",
                           juce::Colour(zt_LookAndFeel::Palette::darkBackground),
                           juce::DocumentWindow::closeButton, true)
{
    updater = std::make_unique<Updater>(controllerToUse);
    setResizable(true, false);
    // The window shows the panel but does not own it: `updater` deletes it, once.
    setContentNonOwned(updater.get(), false);
    showWithNativeTitleBar();
    holdPanelAtItsSize();
}

// On Windows the title bar, the size and the place are set before the window first shows: a
// change of title bar makes the framework build the native window anew, and the one already
// shown flashes on the desktop as it is destroyed (under Wine without a window manager each
// destroyed window held the message thread for two seconds). On X11 a window given the
// native title bar before it first showed took no clicks on a server without a window
// manager, so there the window shows first. The title bar is made dark on the native window it
// keeps (view::DarkTitleBar), before it first shows on Windows.
void MainUI::showWithNativeTitleBar()
{
#if JUCE_WINDOWS
    setUsingNativeTitleBar(true);
    DarkTitleBar::apply(*this);
    centreWithSize(windowWidth, windowHeight);
    setVisible(true);
#else
    setVisible(true);
    centreWithSize(windowWidth, windowHeight);
    setUsingNativeTitleBar(true);
#endif
}

// The framework applies resize limits to the whole native window, its frame included, and
// on Windows the title bar and borders of the native frame take part of that size. The
// limits therefore add the frame to the panel's area, so that resizing keeps the panel at
// its size instead of shrinking it by the frame. Where there is no frame this adds nothing.
void MainUI::holdPanelAtItsSize()
{
    juce::BorderSize<int> frame;
    if (auto* peer = getPeer())
        if (const auto nativeFrame = peer->getFrameSizeIfPresent())
            frame = *nativeFrame;
    const int width = windowWidth + frame.getLeftAndRight();
    const int height = windowHeight + frame.getTopAndBottom();
    setResizeLimits(width, height, width, height);
}

// The help window goes first: while it lives its look-and-feel is the default, and the
// panel's own takes over again when it goes.
MainUI::~MainUI()
{
    helpWindow.reset();
    updater.reset();
}

void MainUI::onMessage(const message::BaseMessage& message)
{
    if (message.getType() == message::HelpResponse::typeId)
        openHelpWindow(static_cast<const message::HelpResponse&>(message).text);
    else
        updater->sendMessage(const_cast<message::BaseMessage*>(&message));
}

void MainUI::openHelpWindow(const juce::String& helpText)
{
    // The new window is built before the old one goes, so the default look-and-feel never
    // points at a deleted instance.
    helpWindow = std::make_unique<HelpWindow>(helpText);
}

void MainUI::closeButtonPressed()
{
    if (asking)
        return;
    if (controller->decideClose() == controller::ControllerIF::Closing::afterAsking)
        askBeforeClosing();
    else
        controller->sendMessage(new message::CloseRequest());
}

void MainUI::askBeforeClosing()
{
    asking = true;
    CloseQuestion::ask(*this,
                       [this](bool closeAnyway)
                       {
                           asking = false;
                           if (closeAnyway)
                               controller->sendMessage(new message::CloseRequest());
                       });
}

} // namespace view
