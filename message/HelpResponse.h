#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries the complete help text. */
class HelpResponse final : public BaseMessage
{
public:
    static constexpr int typeId = 1;

    explicit HelpResponse(const juce::String& text);

    bool operator==(const BaseMessage& other) const override;

    const juce::String text;
};

} // namespace message
