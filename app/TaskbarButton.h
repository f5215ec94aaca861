#pragma once

#include "app/TaskbarButtonInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace app
{

/** The main window's taskbar button on Windows: its progress bar (ITaskbarList3, created at
    first use on the message thread, where the framework has initialised COM) and its flash
    (FlashWindowEx). The window's native window is looked up at each call, since the framework
    builds it anew when the title bar changes. A call Windows refuses (no taskbar, as on a
    server without a shell, or a button not yet made) changes nothing but the button. Nothing
    happens on other systems. Message thread. */
class TaskbarButton : public TaskbarButtonInterface
{
public:
    /** window must outlive this. */
    explicit TaskbarButton(juce::Component& window);
    ~TaskbarButton() override;

    void showState(State state) override;
    void showProgress(double share) override;
    void flashUnlessInFront() override;

private:
    struct Native;

    /** The taskbar's interface, made at the first call; null where there is none. */
    Native* taskbar();

    juce::Component& window;
    std::unique_ptr<Native> native;
    bool made = false;

    JUCE_DECLARE_NON_COPYABLE(TaskbarButton)
};

} // namespace app
