/*
 * Builds a message around a text and compares two such messages by that text.
 */
#include "message/TextMessage.h"

namespace message
{

TextMessage::TextMessage(const juce::String& text)
    : BaseMessage(typeId)
    , text(text)
{
}

bool TextMessage::operator==(const BaseMessage& other) const
{
    const auto* o = dynamic_cast<const TextMessage*>(&other);
    // Text comparison is case-sensitive, and two empty texts are equal.
    return o != nullptr && text == o->text;
}

} // namespace message
