#include "PacedUpdater.h"

#include "firmware/ImageLayout.h"
#include "support/WaitUntil.h"

namespace gadgettest
{

namespace
{

using Clock = std::chrono::steady_clock;

// Every wait here ends long before this on any machine; it only keeps a failing test from
// hanging.
constexpr int waitMs = 10000;

} // namespace

PacedUpdater::PacedUpdater(const emulator::PedalEmulator& pedalToPace,
                           emulator::PedalTimes timesToKeep, const PedalMessages& messagesToUse)
    : pedal(pedalToPace)
    , times(timesToKeep)
    , messages(messagesToUse)
{
}

bool PacedUpdater::send(HostEnd& host, const juce::Array<juce::uint8>& message, int busyMs)
{
    const auto before = pedal.getReceived().size();
    if (!host.send(message))
        return false;
    if (!pedal.waitUntil([&] { return pedal.getReceived().size() > before; }, waitMs))
        return false;
    const auto done = pedal.getReceived().back().arrival + std::chrono::milliseconds(busyMs + 1);
    return testsupport::waitUntil([&] { return Clock::now() > done; }, waitMs);
}

bool PacedUpdater::sendImage(HostEnd& host, const std::vector<int>& blockOrder, bool endOfData,
                             int corruptBlock)
{
    using Layout = firmware::ImageLayout;
    const auto all = messages.image();
    if (!send(host, all.front(), times.eraseMs))
        return false;
    for (const int block : blockOrder)
    {
        auto message = all[(size_t)block + 1];
        if (block == corruptBlock)
        {
            // A packed byte in the middle of the payload, kept a 7-bit data byte.
            const int index = Layout::commandIndex + 2 + Layout::packedBlockSize / 2;
            message.set(index, (juce::uint8)(message[index] ^ 0x01));
        }
        if (!send(host, message, times.blockWriteMs))
            return false;
    }
    return !endOfData || send(host, all.back());
}

} // namespace gadgettest
