/*
 * Plays the sound card with socket pairs: one end goes to the bridge, the other is kept until a
 * test takes it. Whether the card exists follows from the gadget's UDC file, so binding and
 * unbinding make it come and go. A mutex guards the kept ends, since the bridge and the test may
 * use them at the same time.
 */
#include "FakeCard.h"

#include "support/WaitUntil.h"

#include <sys/socket.h>

namespace gadgettest
{

FakeCard::FakeCard(juce::File udcFile, int substreamsToHand)
    : udc(std::move(udcFile))
    , substreamCount(substreamsToHand)
{
}

void FakeCard::letAppear(bool appears)
{
    appearing = appears;
}

bool FakeCard::isThere() const
{
    // An unbound gadget's file may hold just a newline, so the text is trimmed before it is judged
    // empty.
    return appearing && udc.loadFileAsString().trim().isNotEmpty();
}

// The caller holds the lock, as this adds to a list that it guards.
gadget::FileDescriptor FakeCard::makePair(std::vector<std::unique_ptr<HostEnd>>& hostEnds)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return {};
    hostEnds.push_back(std::make_unique<HostEnd>(gadget::FileDescriptor(ends[1])));
    return gadget::FileDescriptor(ends[0]);
}

gadget::FileDescriptor FakeCard::openDevice()
{
    // Counted before the check, so that a test can see the bridge trying while the card is away.
    ++attempts;
    if (!isThere())
        return {};
    const std::lock_guard<std::mutex> guard(lock);
    ++opened;
    return makePair(devices);
}

std::vector<gadget::CardInterface::Substream> FakeCard::openInputSubstreams()
{
    ++attempts;
    std::vector<Substream> handed;
    if (!isThere())
        return handed;
    const std::lock_guard<std::mutex> guard(lock);
    for (int number = 0; number < substreamCount; ++number)
        handed.push_back({number, makePair(substreams)});
    return handed;
}

size_t FakeCard::devicesOpened() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return opened;
}

std::unique_ptr<HostEnd> FakeCard::takeDevice(size_t index, int timeoutMs)
{
    // Waits without the lock, which devicesOpened() takes itself.
    if (!testsupport::waitUntil([&] { return devicesOpened() > index; }, timeoutMs))
        return nullptr;
    const std::lock_guard<std::mutex> guard(lock);
    // The entry stays behind as null, so later indices keep their meaning.
    return std::move(devices[index]);
}

std::unique_ptr<HostEnd> FakeCard::takeSubstream(size_t index)
{
    const std::lock_guard<std::mutex> guard(lock);
    return index < substreams.size() ? std::move(substreams[index]) : nullptr;
}

} // namespace gadgettest
