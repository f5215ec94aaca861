#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries a firmware build number as decimal text, and where it was read (Source). */
class SVNUpdate final : public BaseMessage
{
public:
    static constexpr int typeId = 16;

    enum Source
    {
        /** Read back from the pedal after an update. */
        fromPedal = 2,
        /** The embedded image's, from the model. */
        fromImage = 3
    };

    SVNUpdate(int source, const juce::String& number);

    bool operator==(const BaseMessage& other) const override;

    const int source;
    const juce::String number;
};

} // namespace message
