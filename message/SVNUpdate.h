#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries a firmware build number as decimal text: source 2 from the pedal, 3 from the image. */
class SVNUpdate final : public BaseMessage
{
public:
    static constexpr int typeId = 16;

    SVNUpdate(int source, const juce::String& number);

    bool operator==(const BaseMessage& other) const override;

    const int source;
    const juce::String number;
};

} // namespace message
