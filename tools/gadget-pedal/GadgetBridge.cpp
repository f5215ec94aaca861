#include "tools/gadget-pedal/GadgetBridge.h"

#include <algorithm>
#include <iostream>

namespace gadget
{

namespace
{

// Far above one read of the pedal's longest message (599 bytes).
constexpr int readBufferSize = 4096;

} // namespace

GadgetBridge::GadgetBridge(emulator::VirtualMidiPorts portsToUse, GadgetInterface& gadgetToUse,
                           CardInterface& cardToUse, Options optionsToUse)
    : ports(std::move(portsToUse))
    , gadget(gadgetToUse)
    , card(cardToUse)
    , options(optionsToUse)
{
    thread = std::thread([this] { run(); });
}

GadgetBridge::~GadgetBridge()
{
    {
        const std::lock_guard<std::mutex> guard(stopLock);
        stopping = true;
    }
    stopped.notify_all();
    thread.join();
}

GadgetBridge::Stats GadgetBridge::getStats() const
{
    const std::lock_guard<std::mutex> guard(statsLock);
    return stats;
}

void GadgetBridge::run()
{
    auto nextCheck = Clock::now();
    while (!stopping)
    {
        if (Clock::now() >= nextCheck)
            nextCheck = Clock::now() + std::chrono::milliseconds(check());
        relayFromHost(nextCheck);
    }
    closeDevice();
    closePorts();
}

int GadgetBridge::check()
{
    const auto listed = PresenceFollower::findPair(ports.getInputs(), ports.getOutputs());
    update([](Stats& s) { ++s.checks; });
    for (const auto step : follower.follow(listed))
    {
        if (carryOut(step))
            continue;
        for (const auto undo : follower.gadgetFailed())
            carryOut(undo);
        update([](Stats& s) { s.bound = false; });
        return options.retryMs;
    }
    return options.checkMs;
}

bool GadgetBridge::carryOut(Step step)
{
    switch (step)
    {
    case Step::closeDevice:
        closeDevice();
        return true;
    case Step::closePorts:
        closePorts();
        return true;
    case Step::unbind:
        update([](Stats& s) { s.bound = false; });
        return gadgetStep(gadget.unbind());
    case Step::openPorts:
        openPorts();
        return true;
    case Step::setProduct:
    {
        const auto name = follower.getFollowed()->name;
        update([&](Stats& s) { s.product = name; });
        return gadgetStep(gadget.setProduct(name));
    }
    case Step::bind:
        if (!gadgetStep(gadget.bind()))
            return false;
        update(
            [](Stats& s)
            {
                s.bound = true;
                ++s.binds;
            });
        return true;
    case Step::openDevice:
        openDevice();
        return true;
    }
    return true;
}

bool GadgetBridge::gadgetStep(const juce::Result& result)
{
    if (result.wasOk())
        return true;
    std::cerr << "gadget-pedal: " << result.getErrorMessage() << std::endl;
    update(
        [&](Stats& s)
        {
            ++s.gadgetErrors;
            s.lastGadgetError = result.getErrorMessage();
        });
    return false;
}

void GadgetBridge::openPorts()
{
    // A port gone again before it opens leaves it closed: the next check sees the pair gone.
    const auto pair = *follower.getFollowed();
    output = ports.openOutput(pair.outputId);
    input = ports.openInput(pair.inputId, this);
    if (input != nullptr)
        input->start();
}

void GadgetBridge::closePorts()
{
    // Stopping the input waits for a write to the device in progress, which has its bound.
    input.reset();
    output.reset();
}

void GadgetBridge::openDevice()
{
    auto opened = card.openDevice();
    if (!opened.isOpen())
        return;
    {
        const std::lock_guard<std::mutex> guard(deviceLock);
        device = std::move(opened);
    }
    // A new card: nothing of a message begun on the old one belongs to it.
    parser = MidiByteParser();
    follower.deviceOpened();
    update(
        [](Stats& s)
        {
            s.listening = true;
            ++s.deviceOpens;
        });
}

void GadgetBridge::closeDevice()
{
    {
        const std::lock_guard<std::mutex> guard(deviceLock);
        device.close();
    }
    update([](Stats& s) { s.listening = false; });
}

void GadgetBridge::relayFromHost(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    const int waitMs = (int)std::max<long long>(0, left.count());
    if (!device.isOpen())
    {
        std::unique_lock<std::mutex> guard(stopLock);
        stopped.wait_until(guard, until, [this] { return stopping.load(); });
        return;
    }
    if (device.waitReadable(waitMs))
        readDevice();
}

void GadgetBridge::readDevice()
{
    juce::uint8 buffer[readBufferSize];
    const int got = device.readAvailable(buffer, readBufferSize);
    if (got < 0)
    {
        // The card went without an unbind of ours: opened again at the next check.
        closeDevice();
        follower.deviceLost();
        return;
    }
    const int droppedBefore = parser.getDroppedBytes();
    for (const auto& message : parser.take(buffer, got))
        sendToPedal(message);
    const int dropped = parser.getDroppedBytes() - droppedBefore;
    if (dropped > 0)
        update([dropped](Stats& s) { s.droppedBytes += dropped; });
}

void GadgetBridge::sendToPedal(const MidiByteParser::Bytes& message)
{
    const bool taken =
        output != nullptr &&
        output->sendMessageNow(juce::MidiMessage(message.getRawDataPointer(), message.size()));
    update([taken](Stats& s) { ++(taken ? s.messagesToPedal : s.refusedByPedal); });
}

void GadgetBridge::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    bool written;
    {
        const std::lock_guard<std::mutex> guard(deviceLock);
        written = device.writeAll(message.getRawData(), message.getRawDataSize(),
                                  options.hostWriteTimeoutMs);
    }
    update([written](Stats& s) { ++(written ? s.messagesToHost : s.droppedToHost); });
}

} // namespace gadget
