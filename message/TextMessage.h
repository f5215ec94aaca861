#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries a status text for the panel's status line. */
class TextMessage final : public BaseMessage
{
public:
    static constexpr int typeId = 10;

    explicit TextMessage(const juce::String& text);

    bool operator==(const BaseMessage& other) const override;

    const juce::String text;
};

} // namespace message
