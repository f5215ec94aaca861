#include "midi/Midi.h"

#include "midi/PortPairing.h"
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

    for (const auto& [in, out] : pairsToProbe(ports->getInputs(), ports->getOutputs()))
        if (probePair(in.identifier, out.identifier))
            return true;
    return false;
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
    const auto probe = sysex::buildProbe(getMidiIdHigh(), getMidiIdLow(), longForm);
    if (!output->sendMessageNow(toMessage(probe)))
    {
        close();
        return false;
    }
    juce::Thread::sleep(timing.probePauseMs);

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
    const auto* raw = message.getRawData();
    const int rawSize = message.getRawDataSize();
    if (rawSize < 1 || raw[0] != sysex::start)
        return;

    // The SysEx data bytes: everything between 0xF0 and the closing 0xF7.
    const auto* data = raw + 1;
    int size = rawSize - 1;
    if (size > 0 && data[size - 1] == sysex::end)
        --size;

    if (size <= sysex::commandOffset || !hasOurHeader(data, size))
        return;

    switch (data[sysex::commandOffset])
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
        storeReply(data, size);
        break;
    }
}

bool Midi::hasOurHeader(const juce::uint8* dataBytes, int size)
{
    const auto expected = sysex::header(getMidiIdHigh(), getMidiIdLow());
    return size >= expected.size() && std::equal(expected.begin(), expected.end(), dataBytes);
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
