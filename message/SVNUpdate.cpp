/*
 * Builds a message from a source and a number kept as text, and compares both.
 */
#include "message/SVNUpdate.h"

namespace message
{

SVNUpdate::SVNUpdate(int source, const juce::String& number)
    : BaseMessage(typeId)
    , source(source)
    , number(number)
{
}

bool SVNUpdate::operator==(const BaseMessage& other) const
{
    const auto* o = dynamic_cast<const SVNUpdate*>(&other);
    // The numbers are compared as text, so "0123" and "123" are different.
    return o != nullptr && source == o->source && number == o->number;
}

} // namespace message
