/*
 * Checks isAutomaticMode against whole parameter strings: letter case does not matter, but a
 * trailing space, a further argument, a missing dash or a repeated switch makes the answer false.
 */
#include "app/Application.h"

#include <gtest/gtest.h>

TEST(Application, OnlyTheWholeParameterAutoupdateSelectsAutomaticMode)
{
    const std::vector<std::pair<const char*, bool>> cases{
        {"--autoupdate", true},
        {"--AUTOUPDATE", true},
        {"--AutoUpdate", true},
        {"--autoupdate ", false},
        {"--autoupdate x", false},
        {"", false},
        {"x", false},
        {"-autoupdate", false},
        {"--autoupdate--autoupdate", false},
    };
    for (const auto& [parameters, automatic] : cases)
        EXPECT_EQ(Application::isAutomaticMode(parameters), automatic) << '"' << parameters << '"';
}
