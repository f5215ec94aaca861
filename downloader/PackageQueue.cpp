/*
 * Guards a first-in, first-out list with one lock held through each call, so takeFirst tests for
 * emptiness and removes in one step, giving nullopt when nothing is left.
 */
#include "downloader/PackageQueue.h"

namespace downloader
{

void PackageQueue::append(const Package& package)
{
    const juce::ScopedLock sl(lock);
    packages.add(package);
}

std::optional<PackageQueue::Package> PackageQueue::takeFirst()
{
    const juce::ScopedLock sl(lock);
    if (packages.isEmpty())
        return std::nullopt;
    return packages.removeAndReturn(0);
}

void PackageQueue::clear()
{
    const juce::ScopedLock sl(lock);
    packages.clear();
}

int PackageQueue::size() const
{
    const juce::ScopedLock sl(lock);
    return packages.size();
}

} // namespace downloader
