/*
 * Builds a message without payload, identified to the base by type id 14.
 */
#include "message/MidiIdRequest.h"

namespace message
{

MidiIdRequest::MidiIdRequest()
    : BaseMessage(typeId)
{
}

} // namespace message
