/*
 * Queues messages through the framework and, on delivery, hands those derived from BaseMessage to
 * onMessage.
 */
#include "message/Listener.h"

namespace message
{

Listener::~Listener() = default;

void Listener::handleMessage(const juce::Message& message)
{
    // A queued juce::Message of any other kind is dropped silently here.
    if (const auto* baseMessage = dynamic_cast<const BaseMessage*>(&message))
        onMessage(*baseMessage);
}

void Listener::sendMessage(BaseMessage* message)
{
    // The framework's queue takes over the message through its reference count, so the caller must
    // not delete it.
    postMessage(message);
}

} // namespace message
