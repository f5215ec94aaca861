/*
 * Checks which look-and-feel is JUCE's default while several scopes overlap and end in different
 * orders. Installers are numbered by creation, and currentDefault turns the global default back
 * into such a number for comparison with the table. The default is shared by the whole process, so
 * each test has to end with JUCE's own in place.
 */
#include "view/ScopedDefaultLookAndFeel.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{

constexpr int none = -1;

struct RemovalCase
{
    const char* name;
    std::array<int, 3> removalOrder;
    // Which instance is the default after each removal; `none` for JUCE's own.
    std::array<int, 3> defaultAfter;
};

class Installer
{
public:
    Installer()
        : scope(std::make_unique<view::ScopedDefaultLookAndFeel>(lookAndFeel))
    {
    }

    // Goes the way an owner goes: the scope first, then the look-and-feel.
    void remove() { scope.reset(); }

    // Declared before the scope that refers to it, so it is built first and destroyed last.
    juce::LookAndFeel_V4 lookAndFeel;
    std::unique_ptr<view::ScopedDefaultLookAndFeel> scope;
};

int currentDefault(const std::array<std::unique_ptr<Installer>, 3>& installers)
{
    const auto* current = &juce::LookAndFeel::getDefaultLookAndFeel();
    // Slots already emptied by a removal are null and are skipped.
    for (int i = 0; i < 3; ++i)
        if (installers[(size_t)i] != nullptr && &installers[(size_t)i]->lookAndFeel == current)
            return i;
    return none;
}

TEST(ScopedDefaultLookAndFeel, DefaultPassesToTheNewestInstanceStillAlive)
{
    // In "middle first", removing 1 leaves 2 as the default; removing 2 must then pass over the
    // dead 1 and fall back to 0.
    const std::vector<RemovalCase> cases{
        {"newest first", {2, 1, 0}, {1, 0, none}},
        {"oldest first", {0, 1, 2}, {2, 2, none}},
        {"middle first", {1, 2, 0}, {2, 0, none}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        std::array<std::unique_ptr<Installer>, 3> installers;
        for (auto& installer : installers)
        {
            installer = std::make_unique<Installer>();
            EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &installer->lookAndFeel);
        }

        for (size_t step = 0; step < 3; ++step)
        {
            auto& removed = installers[(size_t)testCase.removalOrder[step]];
            removed->remove();
            removed.reset();
            EXPECT_EQ(currentDefault(installers), testCase.defaultAfter[step]) << "step " << step;
        }
    }
}

TEST(ScopedDefaultLookAndFeel, LeavesADefaultSetByOthersAlone)
{
    juce::LookAndFeel_V4 ours;
    juce::LookAndFeel_V4 others;
    {
        view::ScopedDefaultLookAndFeel scope(ours);
        juce::LookAndFeel::setDefaultLookAndFeel(&others);
    }
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &others);
    // The default still points at a local object, so it is handed back before that object is
    // destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

} // namespace
