#pragma once

#include <juce_events/juce_events.h>

namespace message
{

/** A message posted between the controller, the model, the view and the worker.
    Handlers switch on getType() and cast to the concrete class. */
class BaseMessage : public juce::Message
{
public:
    explicit BaseMessage(int type);
    ~BaseMessage() override;

    int getType() const noexcept { return type; }

    /** Equal when the type ids match and, for messages with a payload, every payload field. */
    virtual bool operator==(const BaseMessage& other) const;
    bool operator!=(const BaseMessage& other) const { return !(*this == other); }

private:
    const int type;
};

} // namespace message
