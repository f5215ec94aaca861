#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries an update status, one of Code. */
class UpdateStatus final : public BaseMessage
{
public:
    static constexpr int typeId = 21;

    /** The statuses the worker and the controller post; the controller ignores any other. */
    enum Code
    {
        succeeded = 0,
        failed = 1,
        erasing = 2,
        writing = 3
    };

    explicit UpdateStatus(int status);

    bool operator==(const BaseMessage& other) const override;

    const int status;
};

} // namespace message
