#include "tools/emulator/InputQueue.h"

#include <chrono>

namespace emulator
{

void InputQueue::push(const juce::MidiMessage& message)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!accepting || closed)
            return;
        messages.push_back(message);
    }
    changed.notify_all();
}

bool InputQueue::pop(juce::MidiMessage& message)
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return closed || !messages.empty(); });
    if (closed)
        return false;
    // Copied, not moved: JUCE 7.0.5's move assignment of a MidiMessage drops the heap storage
    // of the message it overwrites (every SysEx longer than eight bytes) without freeing it.
    message = messages.front();
    messages.pop_front();
    busy = true;
    return true;
}

void InputQueue::doneDelivering()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        busy = false;
    }
    changed.notify_all();
}

void InputQueue::setAccepting(bool accept)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        accepting = accept;
        if (!accept)
            messages.clear();
    }
    changed.notify_all();
}

void InputQueue::close()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        closed = true;
        messages.clear();
    }
    changed.notify_all();
}

bool InputQueue::waitUntilIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [this] { return closed || (messages.empty() && !busy); });
}

} // namespace emulator
