#pragma once

#include "HostEnd.h"

#include "tools/gadget-pedal/CardInterface.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace gadgettest
{

/** A sound card made of sockets. While the gadget's UDC file (in a stand-in directory) names
    a controller, the card is there, once it has been let appear: each openDevice() then
    makes a new socket pair, hands one end to the bridge and keeps the other as the n-th
    device's host end. openInputSubstreams() hands out the given number of substreams the
    same way. Thread-safe. */
class FakeCard final : public gadget::CardInterface
{
public:
    explicit FakeCard(juce::File udcFile, int substreams = 1);

    /** With false the card stays away even while the gadget is bound, as it does for a while
        after the bind on a real machine; with true (the default) it comes. */
    void letAppear(bool appears);

    gadget::FileDescriptor openDevice() override;
    std::vector<Substream> openInputSubstreams() override;

    /** The host end of the n-th device opened (0 first), once it has been opened within
        timeoutMs; the test owns what it returns. */
    std::unique_ptr<HostEnd> takeDevice(size_t index, int timeoutMs = 5000);
    std::unique_ptr<HostEnd> takeSubstream(size_t index);

    int getOpenAttempts() const { return attempts; }
    size_t devicesOpened() const;

private:
    bool isThere() const;
    gadget::FileDescriptor makePair(std::vector<std::unique_ptr<HostEnd>>& hostEnds);

    const juce::File udc;
    const int substreamCount;
    std::atomic<bool> appearing{true};
    std::atomic<int> attempts{0};

    mutable std::mutex lock;
    std::vector<std::unique_ptr<HostEnd>> devices;
    std::vector<std::unique_ptr<HostEnd>> substreams;
    size_t opened = 0;
};

} // namespace gadgettest
