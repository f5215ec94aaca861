/*
 * Builds a message from a package's position, the package count and its bytes, and compares all
 * three.
 */
#include "message/NextPackageResponse.h"

namespace message
{

NextPackageResponse::NextPackageResponse(int index, int count, const juce::Array<juce::uint8>& data)
    : BaseMessage(typeId)
    , index(index)
    , count(count)
    , data(data)
{
}

bool NextPackageResponse::operator==(const BaseMessage& other) const
{
    const auto* o = dynamic_cast<const NextPackageResponse*>(&other);
    // The cheap integers are compared first, so the bytes are compared only when index and count
    // already match.
    return o != nullptr && index == o->index && count == o->count && data == o->data;
}

} // namespace message
