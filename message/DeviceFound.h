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

    const juce::String portName;
};

} // namespace message
