#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An empty window of the updater's main window size, title and background; closing it quits
    the program. */
class EmptyWindow : public juce::DocumentWindow
{
public:
    EmptyWindow();

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmptyWindow)
};
