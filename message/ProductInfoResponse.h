/*
 * Declares a message whose text is fixed at construction, being const, and which takes part in
 * comparison through the base's operator.
 */
#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries the one-sentence product information. */
class ProductInfoResponse final : public BaseMessage
{
public:
    static constexpr int typeId = 5;

    explicit ProductInfoResponse(const juce::String& text);

    bool operator==(const BaseMessage& other) const override;

    const juce::String text;
};

} // namespace message
