#pragma once

#include "app/EndSessionBlockInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace app
{

/** While the pedal is being written, Windows is told why this program holds off the end of
    the session: the reason it shows beside the program in its "apps are preventing shutdown"
    screen. The refusal itself is the application's answer to the end-session query
    (Application::systemRequestedQuit); this only gives it words, on behalf of the main
    window, whose native window is looked up at each call (the framework builds it anew when
    the title bar changes). Nothing happens on other systems. Message thread, as Windows
    asks: the window's own. */
class EndSessionBlock : public EndSessionBlockInterface
{
public:
    /** window must outlive this. */
    explicit EndSessionBlock(juce::Component& window);
    ~EndSessionBlock() override;

    bool hold(const juce::String& reason) override;
    void release() override;

    bool isHeld() const noexcept { return heldFor != nullptr; }

private:
    juce::Component& window;
    void* heldFor = nullptr;

    JUCE_DECLARE_NON_COPYABLE(EndSessionBlock)
};

} // namespace app
