/*
 * Builds a message around a text and compares two such messages by that text.
 */
#include "message/ProductInfoResponse.h"

namespace message
{

ProductInfoResponse::ProductInfoResponse(const juce::String& text)
    : BaseMessage(typeId)
    , text(text)
{
}

bool ProductInfoResponse::operator==(const BaseMessage& other) const
{
    // HelpResponse and TextMessage also hold a text, but both cast to null here and so never
    // compare equal.
    const auto* o = dynamic_cast<const ProductInfoResponse*>(&other);
    return o != nullptr && text == o->text;
}

} // namespace message
