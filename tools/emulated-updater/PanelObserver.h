#pragma once

#include "view/MainUI.h"
#include "view/Updater.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace emulated
{

/** Watches the main window's panel from outside and reports each change of what it shows as
    one line: the device line and the status line as they read, "Progress: N%" for every
    whole percent the bar passes, and "Update button: enabled" or "disabled". This is how a
    person or a test outside the process can follow an emulated update.

    Labels are set without notification, so the panel is looked at on a timer, and once more
    by check() just before the program ends. */
class PanelObserver : private juce::Timer
{
public:
    using LineWriter = std::function<void(const juce::String& line)>;

    explicit PanelObserver(LineWriter writeLine);
    ~PanelObserver() override;

    void startWatching();
    void check();

    /** Paints the main window into a PNG file; false when there is no window or it could not
        be written. */
    bool saveSnapshot(const juce::File& file) const;

private:
    void timerCallback() override;

    static view::MainUI* findMainWindow();
    static view::Updater* findPanel();
    static juce::String labelText(view::Updater& panel, const juce::String& id);
    static bool isButtonEnabled(view::Updater& panel, const juce::String& id);

    void report(juce::String& last, const juce::String& now);

    LineWriter writeLine;
    juce::String device, status, progress, button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PanelObserver)
};

} // namespace emulated
