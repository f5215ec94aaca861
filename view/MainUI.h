#pragma once

#include "view/HelpWindow.h"
#include "view/Updater.h"
#include "view/ViewInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace view
{

/** The application's main window and the view's receiving end. It shows the updater panel,
    opens a help window for each help text, passes every other message on to the panel, and
    turns its close button (Alt+F4 too) into a request to the controller. The controller
    decides the close at the press (ControllerIF::decideClose): while the pedal may be
    half-written in an interactive run it asks first (CloseQuestion), and only "Close anyway"
    makes the request. */
class MainUI : public ViewInterface, public juce::DocumentWindow
{
public:
    explicit MainUI(controller::ControllerIF* controllerToUse);
    ~MainUI() override;

    void onMessage(const message::BaseMessage& message) override;
    void closeButtonPressed() override;

private:
    void openHelpWindow(const juce::String& helpText);
    void showWithNativeTitleBar();
    void holdPanelAtItsSize();
    void askBeforeClosing();

    std::unique_ptr<Updater> updater;
    std::unique_ptr<HelpWindow> helpWindow;
    /** The close question is open: a second close waits for its answer. */
    bool asking = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainUI)
};

} // namespace view
