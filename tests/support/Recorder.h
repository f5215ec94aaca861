/*
 * Stores delivered messages by reference count, so they can be examined long after delivery, in
 * order or by type.
 */
#pragma once

#include "message/Listener.h"

#include <vector>

namespace testsupport
{

/** A listener of the given interface that keeps every message delivered to it, in order. */
template <typename Interface>
class Recorder : public Interface
{
public:
    template <typename... Args>
    explicit Recorder(Args&&... args)
        : Interface(std::forward<Args>(args)...)
    {
    }

    void onMessage(const message::BaseMessage& m) override
    {
        // The array shares ownership through the message's own count, which needs a non-const
        // pointer and a message created with new.
        received.add(const_cast<message::BaseMessage*>(&m));
    }

    std::vector<int> types() const
    {
        std::vector<int> result;
        for (const auto* m : received)
            result.push_back(m->getType());
        return result;
    }

    template <typename MessageClass>
    const MessageClass* last() const
    {
        // Searches from the newest backwards; the result stays valid while received holds it.
        for (int i = received.size(); --i >= 0;)
            if (const auto* m = dynamic_cast<const MessageClass*>(received.getObjectPointer(i)))
                return m;
        return nullptr;
    }

    juce::ReferenceCountedArray<message::BaseMessage> received;
};

} // namespace testsupport
