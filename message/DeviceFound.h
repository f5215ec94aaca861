#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries the name of the port on which the pedal answered. */
class DeviceFound final : public BaseMessage
{
public:
    static constexpr int typeId = 20;

    explicit DeviceFound(const juce::String& portName);

    bool operator==(const BaseMessage& other) const override;

    /** Whether a pedal on this port was started in its boot mode, the only mode it takes an
        update in: its port name contains "boot", in capitals or small letters. */
    static bool isBootPort(const juce::String& portName);

    const juce::String portName;
};

} // namespace message
