#include "midi/JuceMidiPorts.h"

#include <gtest/gtest.h>

TEST(JuceMidiPorts, ListsThePlatformsPortsInItsOrder)
{
    midi::JuceMidiPorts ports;
    EXPECT_TRUE(ports.getInputs() == juce::MidiInput::getAvailableDevices());
    EXPECT_TRUE(ports.getOutputs() == juce::MidiOutput::getAvailableDevices());
}

TEST(JuceMidiPorts, UnknownIdentifierOpensNothing)
{
    midi::JuceMidiPorts ports;
    EXPECT_EQ(ports.openInput("no such port", nullptr), nullptr);
    EXPECT_EQ(ports.openOutput("no such port"), nullptr);
    EXPECT_EQ(ports.openInput({}, nullptr), nullptr);
}
