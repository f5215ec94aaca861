#pragma once

#include <juce_core/juce_core.h>

namespace gadget
{

/** An owned file descriptor: a raw MIDI device node, or in tests a socket standing in for one.
    Closed when destroyed. Reads and writes never block: the owner waits with poll, and every
    wait of a write has a deadline, since a host that does not read its MIDI input leaves the
    device's buffer full. Not thread-safe; the owner serialises its use. */
class FileDescriptor
{
public:
    FileDescriptor() = default;
    /** Takes ownership of fdToOwn (negative: none) and makes it non-blocking. */
    explicit FileDescriptor(int fdToOwn);
    ~FileDescriptor();

    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    bool isOpen() const { return fd >= 0; }
    int get() const { return fd; }
    void close();

    /** What can be read now: the count read, 0 when nothing is waiting, -1 when the device is
        gone (an error, or the end of a socket whose peer closed). */
    int readAvailable(juce::uint8* buffer, int size) const;

    /** Writes all of data, waiting for room at most timeoutMs in all; false when not all of it
        went (time-out or error), in which case the rest is not written. */
    bool writeAll(const juce::uint8* data, int size, int timeoutMs) const;

    /** Waits at most timeoutMs until there is something to read (or the device is gone). */
    bool waitReadable(int timeoutMs) const;

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE(FileDescriptor)
};

} // namespace gadget
