/*
 * Writes bytes to a socket and turns what comes back into whole messages. All reading goes through
 * readSome, which feeds the parser and queues its messages; the public waits call it in a loop
 * against one deadline, so a trickle of bytes cannot stretch their timeout.
 */
#include "HostEnd.h"

#include <algorithm>
#include <chrono>

namespace gadgettest
{

namespace
{

using Clock = std::chrono::steady_clock;

// Zero once the deadline has passed, so the next wait becomes a single poll and not a negative
// timeout.
int msUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return (int)std::max<long long>(0, left.count());
}

} // namespace

HostEnd::HostEnd(gadget::FileDescriptor socketToUse)
    : socket(std::move(socketToUse))
{
}

bool HostEnd::send(const std::vector<Bytes>& pieces)
{
    for (const auto& piece : pieces)
        if (!socket.writeAll(piece.getRawDataPointer(), piece.size(), 5000))
            return false;
    return true;
}

std::optional<HostEnd::Bytes> HostEnd::receive(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A queued message is returned without touching the socket, even after the close.
    while (waiting.empty() && !closed && readSome(msUntil(deadline)))
    {
    }
    if (waiting.empty())
        return std::nullopt;
    auto message = waiting.front();
    waiting.pop_front();
    return message;
}

std::optional<HostEnd::Bytes> HostEnd::receiveSysEx(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Messages that are not a SysEx are taken off the queue here and are lost to later calls.
    while (auto message = receive(msUntil(deadline)))
        if (message->getFirst() == 0xF0)
            return message;
    return std::nullopt;
}

bool HostEnd::waitUntilClosed(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closed && readSome(msUntil(deadline)))
    {
    }
    return closed;
}

bool HostEnd::readSome(int timeoutMs)
{
    if (!socket.waitReadable(timeoutMs))
        return false;
    juce::uint8 buffer[4096];
    const int got = socket.readAvailable(buffer, (int)sizeof(buffer));
    // A negative count is what marks the device's side as closed.
    if (got < 0)
    {
        closed = true;
        return false;
    }
    for (auto& message : parser.take(buffer, got))
        waiting.push_back(std::move(message));
    return true;
}

} // namespace gadgettest
