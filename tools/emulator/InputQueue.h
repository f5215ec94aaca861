#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace emulator
{

/** The messages waiting for one opened in-memory input. The bus pushes into it, the input's
    delivery thread takes from it; shared between them so that anyone may wait until the
    input has delivered everything. */
class InputQueue
{
public:
    /** Queues a message; dropped unless accepting. */
    void push(const juce::MidiMessage& message);

    /** Blocks until a message is there (true, and the queue counts as busy until
        doneDelivering) or the queue is closed (false). */
    bool pop(juce::MidiMessage& message);
    void doneDelivering();

    /** Stopping the input drops what is still queued. */
    void setAccepting(bool accept);
    void close();

    /** Waits until nothing is queued and no delivery is in progress. */
    bool waitUntilIdle(int timeoutMs);

private:
    std::mutex lock;
    std::condition_variable changed;
    std::deque<juce::MidiMessage> messages;
    bool accepting = false;
    bool closed = false;
    bool busy = false;
};

} // namespace emulator
