#include "midi/JuceMidiPorts.h"

#include <gtest/gtest.h>

#include <functional>

// Only the computer's own ports can show that the lists and the opened ports are the
// platform's, and the machines the tests run on have none (no ALSA sequencer, none under
// Wine): those paths are exercised by the program tests, where the real updater finds no
// pedal. What the wrapper decides by itself is checked here.
TEST(JuceMidiPorts, OpensNothingForAnIdentifierThePlatformDoesNotList)
{
    midi::JuceMidiPorts ports;
    const struct
    {
        const char* name;
        std::function<bool()> opensSomething;
    } cases[] = {
        {"input, unknown identifier",
         [&] { return ports.openInput("no such port", nullptr) != nullptr; }},
        {"input, empty identifier", [&] { return ports.openInput({}, nullptr) != nullptr; }},
        {"output, unknown identifier", [&] { return ports.openOutput("no such port") != nullptr; }},
        {"output, empty identifier", [&] { return ports.openOutput({}) != nullptr; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.opensSomething());
    }
}
