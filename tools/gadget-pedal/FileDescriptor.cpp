#include "tools/gadget-pedal/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gadget
{

namespace
{

using Clock = std::chrono::steady_clock;

/** One write. A socket stands in for the device in tests: a write to one whose peer has gone
    must fail with EPIPE, not end the process with SIGPIPE. */
ssize_t writeOnce(int fd, const juce::uint8* data, size_t size)
{
    const auto sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent >= 0 || errno != ENOTSOCK)
        return sent;
    return ::write(fd, data, size);
}

int remainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return (int)std::max<long long>(0, left.count());
}

} // namespace

FileDescriptor::FileDescriptor(int fdToOwn)
    : fd(fdToOwn)
{
    if (fd < 0)
        return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

FileDescriptor::~FileDescriptor()
{
    close();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd(other.fd)
{
    other.fd = -1;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other)
    {
        close();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

void FileDescriptor::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int FileDescriptor::readAvailable(juce::uint8* buffer, int size) const
{
    if (fd < 0)
        return -1;
    for (;;)
    {
        const auto got = ::read(fd, buffer, (size_t)size);
        if (got > 0)
            return (int)got;
        if (got == 0)
            return -1;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

bool FileDescriptor::writeAll(const juce::uint8* data, int size, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int written = 0;
    while (fd >= 0 && written < size)
    {
        const auto sent = writeOnce(fd, data + written, (size_t)(size - written));
        if (sent > 0)
        {
            written += (int)sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;

        pollfd room{fd, POLLOUT, 0};
        const int left = remainingMs(deadline);
        if (left == 0 || ::poll(&room, 1, left) <= 0 || (room.revents & (POLLERR | POLLHUP)))
            return false;
    }
    return written == size;
}

bool FileDescriptor::waitReadable(int timeoutMs) const
{
    if (fd < 0)
        return false;
    pollfd readable{fd, POLLIN, 0};
    return ::poll(&readable, 1, timeoutMs) > 0;
}

} // namespace gadget
