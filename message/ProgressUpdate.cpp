/*
 * Builds a message around a fraction, stored without a range check, and compares two by it.
 */
#include "message/ProgressUpdate.h"

namespace message
{

ProgressUpdate::ProgressUpdate(double progress)
    : BaseMessage(typeId)
    , progress(progress)
{
}

bool ProgressUpdate::operator==(const BaseMessage& other) const
{
    const auto* o = dynamic_cast<const ProgressUpdate*>(&other);
    // The comparison is exact, without tolerance: 0.1 + 0.2 and 0.3 count as different.
    return o != nullptr && progress == o->progress;
}

} // namespace message
