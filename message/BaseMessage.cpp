/*
 * Compares messages by type id alone, so a class with a payload must override operator==.
 */
#include "message/BaseMessage.h"

namespace message
{

BaseMessage::BaseMessage(int messageType)
    : type(messageType)
{
}

BaseMessage::~BaseMessage() = default;

bool BaseMessage::operator==(const BaseMessage& other) const
{
    return type == other.type;
}

} // namespace message
