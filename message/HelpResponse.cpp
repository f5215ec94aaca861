/*
 * Builds a message around a text and compares two such messages by that text.
 */
#include "message/HelpResponse.h"

namespace message
{

HelpResponse::HelpResponse(const juce::String& text)
    : BaseMessage(typeId)
    , text(text)
{
}

bool HelpResponse::operator==(const BaseMessage& other) const
{
    const auto* o = dynamic_cast<const HelpResponse*>(&other);
    // The null test must come first: a TextMessage with the same text casts to null and is
    // unequal.
    return o != nullptr && text == o->text;
}

} // namespace message
