#include "midi/Midi.h"

#include "midi/PedalSearch.h"
#include "midi/ProbeListener.h"
#include "midi/SysExProtocol.h"

namespace midi
{

namespace
{

juce::MidiMessage toMessage(const juce::Array<juce::uint8>& completeMessage)
{
    return juce::MidiMessage(completeMessage.getRawDataPointer(), completeMessage.size());
}

} // namespace

Midi::Midi(std::unique_ptr<MidiPorts> portsToUse, bool useLongForm, Timing timingToUse)
    : ports(std::move(portsToUse))
    , longForm(useLongForm)
    , timing(timingToUse)
{
    jassert(ports != nullptr);
}

Midi::~Midi()
{
    close();
}

bool Midi::open(juce::uint16 id)
{
    midiId = id;
    // Starting from a closed link means a false result never leaves an old pair open, and a
    // port is never opened a second time while this link still holds it.
    close();

    const auto inputs = ports->getInputs();
    const auto outputs = ports->getOutputs();
    juce::StringArray probedOutputs;
    for (const auto& [in, out] : pairsToProbe(inputs, outputs))
    {
        probedOutputs.addIfNotAlreadyThere(out.identifier);
        if (probePair(in.identifier, out.identifier))
            return true;
    }
    return pairByProbe(inputs, outputsByLikeness(inputs, outputs, probedOutputs));
}

bool Midi::pairByProbe(const juce::Array<juce::MidiDeviceInfo>& inputs,
                       const juce::Array<juce::MidiDeviceInfo>& outputsToProbe)
{
    if (outputsToProbe.isEmpty())
        return false;

    std::vector<std::unique_ptr<ProbeListener>> listeners;
    for (const auto& in : inputs)
        if (auto listener = ProbeListener::listen(*ports, in, getMidiIdHigh(), getMidiIdLow()))
            listeners.push_back(std::move(listener));
    if (listeners.empty())
        return false;

    for (const auto& out : outputsToProbe)
    {
        auto probed = ports->openOutput(out.identifier);
        if (probed == nullptr)
            continue;
        if (const auto* answered = listenForAnswer(*probed, listeners))
        {
            const auto pedalInput = answered->getPort();
            // The pedal's input is opened again below, for the link itself.
            listeners.clear();
            return keepPair(pedalInput, out, std::move(probed));
        }
    }
    return false;
}

const ProbeListener*
Midi::listenForAnswer(MidiOutputPort& probed,
                      const std::vector<std::unique_ptr<ProbeListener>>& listeners)
{
    for (const auto& listener : listeners)
        listener->forget();

    if (!probed.sendMessageNow(toMessage(probe())))
        return nullptr;
    waitForProbeAnswer();

    for (const auto& listener : listeners)
        if (listener->heardAnswer())
            return listener.get();
    return nullptr;
}

bool Midi::keepPair(const juce::MidiDeviceInfo& pedalInput, const juce::MidiDeviceInfo& pedalOutput,
                    std::unique_ptr<MidiOutputPort> openOutput)
{
    input = ports->openInput(pedalInput.identifier, this);
    if (input == nullptr)
        return false;
    input->start();
    output = std::move(openOutput);
    probeAnswered = true;
    deviceName = nameToShow(input->getName(), pedalOutput.name);
    return true;
}

void Midi::waitForProbeAnswer() const
{
    juce::Thread::sleep(timing.probePauseMs);
}

sysex::Bytes Midi::probe()
{
    return sysex::buildProbe(getMidiIdHigh(), getMidiIdLow(), longForm);
}

bool Midi::probePair(const juce::String& inputIdentifier, const juce::String& outputIdentifier)
{
    close();

    input = ports->openInput(inputIdentifier, this);
    if (input == nullptr)
        return false;
    input->start();

    output = ports->openOutput(outputIdentifier);
    if (output == nullptr)
    {
        close();
        return false;
    }

    // A probe the port did not take cannot be answered: the pair is not waited for.
    if (!output->sendMessageNow(toMessage(probe())))
    {
        close();
        return false;
    }
    waitForProbeAnswer();

    if (probeAnswered)
    {
        deviceName = input->getName();
        return true;
    }
    close();
    return false;
}

void Midi::close()
{
    deviceName = {};
    if (input != nullptr)
        input->stop();
    input.reset();
    output.reset();
    sendTaken = false;
    probeAnswered = false;
}

void Midi::getDeviceName(juce::String& name)
{
    name = deviceName;
}

bool Midi::isOpen() const
{
    return input != nullptr && output != nullptr;
}

bool Midi::sendRequest(const juce::Array<juce::uint8>& request, juce::Array<juce::uint8>& reply,
                       int polls)
{
    if (!isOpen())
        return false;

    {
        // Flag and buffer are cleared together so that a reply racing in cannot leave the
        // flag set over an emptied buffer.
        const juce::ScopedLock lock(replyLock);
        replyBuffer.clear();
        replyReceived = false;
    }

    // No reply can come to a request the port did not take.
    if (!sendSysEx(request))
        return false;

    for (int poll = 0; !replyReceived && poll < polls; ++poll)
        juce::Thread::sleep(timing.pollMs);

    if (!replyReceived)
        return false;

    const juce::ScopedLock lock(replyLock);
    reply = replyBuffer;
    return true;
}

bool Midi::sendSysEx(const juce::Array<juce::uint8>& bytes)
{
    if (!isOpen())
        return false;

    const bool complete = !bytes.isEmpty() && bytes.getFirst() == sysex::start;
    sendTaken = output->sendMessageNow(toMessage(complete ? bytes : sysex::frame(bytes)));
    return sendTaken;
}

bool Midi::lastSendTaken()
{
    return sendTaken;
}

bool Midi::pollEraseDone()
{
    return eraseDoneEvent.wait(0);
}

bool Midi::waitBlockAck(int milliseconds)
{
    return blockAckEvent.wait(milliseconds);
}

juce::uint8 Midi::getMidiIdHigh()
{
    return sysex::highByte(midiId);
}

juce::uint8 Midi::getMidiIdLow()
{
    return sysex::lowByte(midiId);
}

void Midi::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto data = sysex::dataFromDevice(message.getRawData(), message.getRawDataSize(),
                                            getMidiIdHigh(), getMidiIdLow());
    if (data.size == 0)
        return;

    switch (data.command())
    {
    case sysex::probeReply:
        probeAnswered = true;
        break;
    case sysex::eraseDone:
        eraseDoneEvent.signal();
        break;
    case sysex::blockAck:
        blockAckEvent.signal();
        break;
    default:
        storeReply(data.bytes, data.size);
        break;
    }
}

void Midi::storeReply(const juce::uint8* dataBytes, int size)
{
    const juce::ScopedLock lock(replyLock);
    // A reply that does not fit is dropped whole: what is kept stays the first replies, each
    // complete, and the one a pending request waits for is the first of them.
    if (replyBuffer.size() + size > maxStoredReplyBytes)
        return;
    replyBuffer.addArray(dataBytes, size);
    replyReceived = true;
}

} // namespace midi
