#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace downloader
{

/** The packages of one image, oldest first. The message thread appends while collecting;
    the worker thread takes them from the front while sending. */
class PackageQueue
{
public:
    using Package = juce::Array<juce::uint8>;

    void append(const Package& package);
    std::optional<Package> takeFirst();
    void clear();
    int size() const;

private:
    juce::Array<Package> packages;
    juce::CriticalSection lock;
};

} // namespace downloader
