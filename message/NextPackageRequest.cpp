/*
 * Builds a message without payload: it passes on type id 11 and no package index.
 */
#include "message/NextPackageRequest.h"

namespace message
{

NextPackageRequest::NextPackageRequest()
    : BaseMessage(typeId)
{
}

} // namespace message
