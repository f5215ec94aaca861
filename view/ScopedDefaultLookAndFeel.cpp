#include "view/ScopedDefaultLookAndFeel.h"

#include <algorithm>

namespace view
{

ScopedDefaultLookAndFeel::ScopedDefaultLookAndFeel(juce::LookAndFeel& lookAndFeelToInstall)
    : lookAndFeel(lookAndFeelToInstall)
{
    JUCE_ASSERT_MESSAGE_THREAD
    installedInOrder().push_back(&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
}

ScopedDefaultLookAndFeel::~ScopedDefaultLookAndFeel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& installed = installedInOrder();
    installed.erase(std::remove(installed.begin(), installed.end(), &lookAndFeel), installed.end());

    if (isCurrentDefault(lookAndFeel))
        juce::LookAndFeel::setDefaultLookAndFeel(installed.empty() ? nullptr : installed.back());
}

std::vector<juce::LookAndFeel*>& ScopedDefaultLookAndFeel::installedInOrder()
{
    // Raw pointers on purpose: a weak reference would itself count as a user of the
    // instance and make JUCE assert when it is deleted.
    static std::vector<juce::LookAndFeel*> installed;
    return installed;
}

bool ScopedDefaultLookAndFeel::isCurrentDefault(const juce::LookAndFeel& candidate)
{
    return &juce::LookAndFeel::getDefaultLookAndFeel() == &candidate;
}

} // namespace view
