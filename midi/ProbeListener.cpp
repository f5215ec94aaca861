/*
 * Turns the messages of one input into a yes-or-no answer: the port's thread sets a flag when a
 * probe reply arrives, and the searching thread clears it before a probe, then reads it or waits
 * on it.
 */
#include "midi/ProbeListener.h"

#include "midi/SysExProtocol.h"

namespace midi
{

ProbeListener::ProbeListener(const juce::MidiDeviceInfo& portToListenOn, juce::uint8 high,
                             juce::uint8 low)
    : port(portToListenOn)
    , idHigh(high)
    , idLow(low)
{
}

std::unique_ptr<ProbeListener> ProbeListener::listen(MidiPorts& ports,
                                                     const juce::MidiDeviceInfo& port,
                                                     juce::uint8 idHigh, juce::uint8 idLow)
{
    std::unique_ptr<ProbeListener> listener(new ProbeListener(port, idHigh, idLow));
    listener->input = ports.openInput(port.identifier, listener.get());
    // On failure the listener is deleted here without ever having been started.
    if (listener->input == nullptr)
        return nullptr;
    listener->input->start();
    return listener;
}

void ProbeListener::forget()
{
    const std::lock_guard<std::mutex> guard(answerLock);
    answered = false;
}

bool ProbeListener::heardAnswer() const
{
    const std::lock_guard<std::mutex> guard(answerLock);
    return answered;
}

bool ProbeListener::waitForAnswer(int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(answerLock);
    // Releases the lock while waiting, so the input thread can set the flag; the predicate keeps a
    // spurious wake-up from counting as an answer.
    return answerHeard.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                [this] { return answered; });
}

void ProbeListener::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto data =
        sysex::dataFromDevice(message.getRawData(), message.getRawDataSize(), idHigh, idLow);
    // Size comes first: command() reads bytes[5] unchecked. A probe looped back carries 0x00, not
    // 0x01, and is passed over.
    if (data.size == 0 || data.command() != sysex::probeReply)
        return;
    {
        const std::lock_guard<std::mutex> guard(answerLock);
        answered = true;
    }
    answerHeard.notify_all();
}

} // namespace midi
