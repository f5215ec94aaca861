#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace view
{

/** Makes a look-and-feel the application's default for as long as this object lives.

    Several windows each install their own instance in turn. When one of them goes away while
    it is still the default, the default passes back to the newest instance that is still
    alive (or to JUCE's own once none is left), so the framework never paints with, or holds
    on to, an instance that is being deleted. Declare it after the look-and-feel it installs,
    so that it is destroyed first. Message thread only. */
class ScopedDefaultLookAndFeel
{
public:
    explicit ScopedDefaultLookAndFeel(juce::LookAndFeel& lookAndFeelToInstall);
    ~ScopedDefaultLookAndFeel();

private:
    static std::vector<juce::LookAndFeel*>& installedInOrder();
    static bool isCurrentDefault(const juce::LookAndFeel& lookAndFeel);

    juce::LookAndFeel& lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScopedDefaultLookAndFeel)
};

} // namespace view
