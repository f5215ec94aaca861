#pragma once

#include "controller/ControllerIF.h"
#include "message/UpdateStatus.h"
#include "support/MessageLoop.h"
#include "support/Recorder.h"
#include "view/HelpWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace viewtest
{

using ControllerRecorder = testsupport::Recorder<controller::ControllerIF>;

/** The child with the given component ID, of the given type; throws (and so fails the test)
    when there is none. */
template <typename ComponentType>
ComponentType& child(juce::Component& parent, const juce::String& id)
{
    if (auto* found = dynamic_cast<ComponentType*>(parent.findChildWithID(id)))
        return *found;
    throw std::runtime_error("no child component with ID " + id.toStdString());
}

inline juce::String labelText(juce::Component& parent, const juce::String& id)
{
    return child<juce::Label>(parent, id).getText();
}

/** Every help window currently alive, visible or not. */
inline std::vector<view::HelpWindow*> helpWindows()
{
    std::vector<view::HelpWindow*> found;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window =
                dynamic_cast<view::HelpWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            found.push_back(window);
    return found;
}

/** Waits until at least `expectedCount` messages have arrived, then delivers everything
    queued behind them, and returns the type ids received. A surplus message posted by the
    same handlers therefore shows up in the result instead of arriving after the check. */
inline std::vector<int> settledTypes(ControllerRecorder& recorder, size_t expectedCount)
{
    testsupport::pumpUntil([&] { return (size_t)recorder.received.size() >= expectedCount; });

    constexpr int markerStatus = -12345;
    recorder.sendMessage(new message::UpdateStatus(markerStatus));
    testsupport::pumpUntil(
        [&]
        {
            auto* last = recorder.received.getLast().get();
            auto* status = dynamic_cast<message::UpdateStatus*>(last);
            return status != nullptr && status->status == markerStatus;
        });
    recorder.received.removeLast();
    return recorder.types();
}

/** Whether the progress bar is drawn filled up to (about) the given fraction: filled just
    before it, empty just after it. Looks along the bar's bottom edge, below its text. */
inline bool barShowsProgress(juce::Component& bar, double fraction)
{
    const juce::Colour fill{0xff2a657b};
    const auto image = bar.createComponentSnapshot(bar.getLocalBounds());
    const auto y = image.getHeight() - 2;
    const auto edge = juce::roundToInt(fraction * image.getWidth());
    const auto filledBefore = image.getPixelAt(juce::jmax(0, edge - 3), y) == fill;
    const auto emptyAfter = edge + 3 >= image.getWidth() || image.getPixelAt(edge + 3, y) != fill;
    return filledBefore && emptyAfter;
}

} // namespace viewtest
