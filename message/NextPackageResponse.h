#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries one package of the image; `data` is empty once `index` reaches `count`. */
class NextPackageResponse final : public BaseMessage
{
public:
    static constexpr int typeId = 12;

    NextPackageResponse(int index, int count, const juce::Array<juce::uint8>& data);

    bool operator==(const BaseMessage& other) const override;

    const int index;
    const int count;
    const juce::Array<juce::uint8> data;
};

} // namespace message
