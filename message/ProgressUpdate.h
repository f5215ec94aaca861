#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries the fraction of the update that is done. */
class ProgressUpdate final : public BaseMessage
{
public:
    static constexpr int typeId = 13;

    explicit ProgressUpdate(double progress);

    bool operator==(const BaseMessage& other) const override;

    const double progress;
};

} // namespace message
