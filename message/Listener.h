#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** What every receiving part shares: messages are queued with sendMessage and come back,
    on the message thread, through onMessage. The framework drops a queued message
    whose listener has been deleted before delivery. */
class Listener : public juce::MessageListener
{
public:
    ~Listener() override;

    void handleMessage(const juce::Message& message) override;

    /** Queues the message for delivery to this listener; safe from any thread. Takes a
        message created with new, or the one being handled to pass it on unchanged. */
    virtual void sendMessage(BaseMessage* message);

    virtual void onMessage(const BaseMessage& message) = 0;
};

} // namespace message
