#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries an update status: 0 success, 1 failure, 2 erasing, 3 writing. */
class UpdateStatus final : public BaseMessage
{
public:
    static constexpr int typeId = 21;

    explicit UpdateStatus(int status);

    bool operator==(const BaseMessage& other) const override;

    const int status;
};

} // namespace message
