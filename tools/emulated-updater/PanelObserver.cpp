/*
 * Follows the updater panel by polling: each timer tick looks up the window and its panel anew,
 * reads what they show and passes on the texts that differ from those last seen. No component
 * pointer is kept between ticks, so a window may appear late or go away. The work touches
 * components and therefore belongs on the message thread, where JUCE also runs the timer.
 */
#include "tools/emulated-updater/PanelObserver.h"

#include <cmath>

namespace emulated
{

namespace
{
// Often enough to see every step of the bar at the documented timing.
constexpr int watchIntervalMs = 10;
} // namespace

PanelObserver::PanelObserver(LineWriter writer)
    : writeLine(std::move(writer))
{
}

PanelObserver::~PanelObserver()
{
    stopTimer();
}

void PanelObserver::startWatching()
{
    startTimer(watchIntervalMs);
}

void PanelObserver::timerCallback()
{
    check();
}

void PanelObserver::check()
{
    auto* panel = findPanel();
    // The remembered texts stay, so a panel that returns unchanged produces no lines.
    if (panel == nullptr)
        return;

    report(device, labelText(*panel, "deviceLabel"));
    // Whole percents rounded down: 100 % only once the bar is completely full.
    const auto percent = (int)std::floor(panel->getProgressValue() * 100.0);
    report(progress, "Progress: " + juce::String(percent) + "%");
    report(status, labelText(*panel, "statusLabel"));
    report(button, juce::String("Update button: ") +
                       (isButtonEnabled(*panel, "updateButton") ? "enabled" : "disabled"));
}

void PanelObserver::report(juce::String& last, const juce::String& now)
{
    if (now == last)
        return;
    // An empty text is remembered but not written, so a label that is cleared and then set to the
    // same text is reported again.
    last = now;
    if (now.isNotEmpty())
        writeLine(now);
}

bool PanelObserver::saveSnapshot(const juce::File& file) const
{
    auto* window = findMainWindow();
    if (window == nullptr)
        return false;

    const auto image = window->createComponentSnapshot(window->getLocalBounds());
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
}

view::MainUI* PanelObserver::findMainWindow()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<view::MainUI*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            return window;
    return nullptr;
}

view::Updater* PanelObserver::findPanel()
{
    auto* window = findMainWindow();
    return window != nullptr ? dynamic_cast<view::Updater*>(window->getContentComponent())
                             : nullptr;
}

juce::String PanelObserver::labelText(view::Updater& panel, const juce::String& id)
{
    auto* label = dynamic_cast<juce::Label*>(panel.findChildWithID(id));
    // A missing label reads as empty, which report() does not write.
    return label != nullptr ? label->getText() : juce::String();
}

bool PanelObserver::isButtonEnabled(view::Updater& panel, const juce::String& id)
{
    auto* button = panel.findChildWithID(id);
    return button != nullptr && button->isEnabled();
}

} // namespace emulated
