#pragma once

#include "lookandfeel/zt_LookAndFeel.h"
#include "view/ScopedDefaultLookAndFeel.h"
#include "view/ViewInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace view
{

/** The main window's content: product, device and status lines, the update and Help buttons
    and the progress bar. Clicks become requests to the controller; the controller's messages,
    passed on by the main window, change what the panel shows.

    The lines a user must hear are announced to screen readers as they change, once each:
    every status text (the phases, the result, "Device is not in boot mode", the advice to
    plug the pedal in again) and "Device: Not found". A line set again to the text it shows
    (the worker reports its phase at every step) is not announced again.

    Owns the custom look-and-feel and makes it the application's default while it lives.
    Every control carries its field name as component ID, so it can be found by name. */
class Updater : public juce::Component, public juce::Button::Listener, public ViewInterface
{
public:
    /** Says a text to the user's screen reader. */
    using Announce = std::function<void(const juce::String& text)>;

    explicit Updater(controller::ControllerIF* controllerToUse);
    ~Updater() override;

    /** Test seam: where the announcements go; by default to the screen reader through the
        framework (AccessibilityHandler::postAnnouncement, which says nothing while no
        screen reader is running). */
    void setAnnouncer(Announce announceToUse);

    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void onMessage(const message::BaseMessage& message) override;

    /** The value the progress bar shows, 0.0 to 1.0: a progress outside that range is shown
        at its nearer end, so the bar always shows a share done and its percentage. */
    double getProgressValue() const noexcept { return progressValue; }

private:
    void createUpdateButton();
    void createProductLabel();
    void createProgressBar();
    void createHelpButton();
    void createDeviceAndStatusLabels();
    std::unique_ptr<juce::Label> createLabel(const juce::String& id, const juce::String& text);

    void showDevice(const juce::String& portName);
    void showStatus(const juce::String& text);
    void showProgress(double progress);
    /** Sets a line's text; a changed one is announced as spoken (nothing when empty). */
    void showLine(juce::Label& line, const juce::String& text, const juce::String& spoken);
    static void announceToScreenReader(const juce::String& text);

    double progressValue = 0.0;
    Announce announce = announceToScreenReader;
    std::unique_ptr<juce::TextButton> updateButton;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::Label> progressLabel;
    std::unique_ptr<juce::TextButton> helpButton;
    std::unique_ptr<juce::Label> productLabel;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::Label> deviceLabel;
    zt_LookAndFeel lookAndFeel;
    ScopedDefaultLookAndFeel defaultLookAndFeel{lookAndFeel};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Updater)
};

} // namespace view
