#include "midi/Midi.h"

#include "midi/PedalSearch.h"
#include "midi/ProbeListener.h"
#include "midi/SysExProtocol.h"

#include <algorithm>
#include <numeric>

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
    auto listeners = listenOnEvery(inputs);
    // A probe that no input could hear is not sent.
    if (listeners.empty())
        return false;

    auto outputs = openEvery(ports->getOutputs());
    std::vector<size_t> everyOutput(outputs.size());
    std::iota(everyOutput.begin(), everyOutput.end(), size_t{0});
    if (!probeTogether(outputs, everyOutput, listeners))
        return false;

    std::vector<const ProbeListener*> answered;
    for (const auto& listener : listeners)
        if (listener->heardAnswer())
            answered.push_back(listener.get());

    std::optional<size_t> pedalOutput;
    juce::MidiDeviceInfo pedalInput;
    for (const auto* listener : answered)
    {
        const auto output = outputAnsweringOn(*listener, outputs, inputs, listeners);
        // An answer no output can be credited with may be a second pedal's, and two pedals
        // cannot be told apart: the search finds none rather than perhaps the wrong one.
        if (!output || (pedalOutput && *pedalOutput != *output))
            return false;
        if (!pedalOutput)
        {
            pedalOutput = output;
            pedalInput = listener->getPort();
        }
    }
    if (!pedalOutput || isAnOtherDevicesPort(pedalInput) ||
        isAnOtherDevicesPort(outputs[*pedalOutput].info))
        return false;

    // The pedal's input is opened again below, for the link itself.
    listeners.clear();
    return keepPair(pedalInput, std::move(outputs[*pedalOutput]));
}

bool Midi::answersAloneOnOpenPair()
{
    if (!isOpen())
        return false;
    const auto listeners = listenOnEvery(besidesOpenPair(ports->getInputs(), openInputPort));
    auto outputs = openEvery(besidesOpenPair(ports->getOutputs(), openOutputPort));
    std::vector<size_t> everyOutput(outputs.size());
    std::iota(everyOutput.begin(), everyOutput.end(), size_t{0});

    probeAnsweredOnPair = false;
    // No other output may take it: then there is nothing else to hear.
    sendProbe(outputs, everyOutput, listeners);
    if (!sendSysEx(probe()))
        return false;
    waitForProbeAnswer();
    return probeAnsweredOnPair &&
           std::none_of(listeners.begin(), listeners.end(),
                        [](const auto& listener) { return listener->heardAnswer(); });
}

juce::Array<juce::MidiDeviceInfo>
Midi::besidesOpenPair(const juce::Array<juce::MidiDeviceInfo>& listed,
                      const juce::MidiDeviceInfo& ofPair) const
{
    juce::Array<juce::MidiDeviceInfo> others;
    for (const auto& port : listed)
        if (port.identifier != ofPair.identifier)
            others.add(port);
    return others;
}

bool Midi::isAnOtherDevicesPort(const juce::MidiDeviceInfo& port) const
{
    return otherDevicesPorts.contains(port.identifier);
}

void Midi::rememberOtherDevicesPorts()
{
    otherDevicesPorts.clear();
    for (const auto& listed : {ports->getInputs(), ports->getOutputs()})
        for (const auto& port : listed)
            if (!isOpen() || (port != openInputPort && port != openOutputPort))
                otherDevicesPorts.add(port.identifier);
}

Midi::Listeners Midi::listenOnEvery(const juce::Array<juce::MidiDeviceInfo>& inputs)
{
    Listeners listeners;
    for (const auto& in : inputs)
        if (auto listener = ProbeListener::listen(*ports, in, getMidiIdHigh(), getMidiIdLow()))
            listeners.push_back(std::move(listener));
    return listeners;
}

std::vector<Midi::SearchedOutput> Midi::openEvery(const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    std::vector<SearchedOutput> opened;
    for (const auto& out : outputs)
        if (auto port = ports->openOutput(out.identifier))
            opened.push_back({out, std::move(port)});
    return opened;
}

bool Midi::probeTogether(std::vector<SearchedOutput>& outputs, const std::vector<size_t>& which,
                         const Listeners& listeners)
{
    if (!sendProbe(outputs, which, listeners))
        return false;
    waitForProbeAnswer();
    return true;
}

bool Midi::probeAlone(std::vector<SearchedOutput>& outputs, size_t which,
                      const Listeners& listeners, const ProbeListener& awaited)
{
    // One output can be answered only on the input in question, and only once: nothing is
    // left to hear when the answer is in. A round ended by an answer is followed by a probe
    // to the same output alone (or by the end of the matching), so an answer to its own
    // probe still on its way can fill only a round of that output: ending early adds no late
    // answer that another output could be credited with.
    return sendProbe(outputs, {which}, listeners) && awaited.waitForAnswer(timing.probePauseMs);
}

bool Midi::sendProbe(std::vector<SearchedOutput>& outputs, const std::vector<size_t>& which,
                     const Listeners& listeners)
{
    // Only answers to the probes sent now count for this round.
    for (const auto& listener : listeners)
        listener->forget();

    const auto message = toMessage(probe());
    bool anyTaken = false;
    for (const auto index : which)
    {
        auto& port = outputs[index].port;
        if (port == nullptr)
            continue;
        if (port->sendMessageNow(message))
            anyTaken = true;
        else
            port.reset(); // a probe it did not take cannot be answered: it is not tried again
    }
    return anyTaken;
}

std::optional<size_t> Midi::outputAnsweringOn(const ProbeListener& listener,
                                              std::vector<SearchedOutput>& outputs,
                                              const juce::Array<juce::MidiDeviceInfo>& inputs,
                                              const Listeners& listeners)
{
    // Each round probes the front of the outputs still in question and keeps the part the
    // answer came from: the likeliest output alone first, then halves. An output is credited
    // once it alone was probed twice in a row and answered both times on this input; an
    // answer to an earlier probe that comes late can fill one round, never two.
    auto inQuestion = candidatesFor(listener.getPort(), inputs, outputs);
    int answersAlone = 0;
    size_t frontSize = 1;
    while (!inQuestion.empty() && answersAlone < 2)
    {
        const std::vector<size_t> front(inQuestion.begin(),
                                        inQuestion.begin() + (std::ptrdiff_t)frontSize);
        const bool answered =
            front.size() == 1 ? probeAlone(outputs, front.front(), listeners, listener)
                              : probeTogether(outputs, front, listeners) && listener.heardAnswer();
        if (answered)
        {
            inQuestion = front;
            answersAlone = front.size() == 1 ? answersAlone + 1 : 0;
        }
        else
        {
            if (front.size() == inQuestion.size())
                return std::nullopt;
            inQuestion.erase(inQuestion.begin(), inQuestion.begin() + (std::ptrdiff_t)frontSize);
            answersAlone = 0;
        }
        frontSize = std::max<size_t>(1, inQuestion.size() / 2);
    }
    if (answersAlone < 2)
        return std::nullopt;
    return inQuestion.front();
}

std::vector<size_t> Midi::candidatesFor(const juce::MidiDeviceInfo& input,
                                        const juce::Array<juce::MidiDeviceInfo>& inputs,
                                        const std::vector<SearchedOutput>& outputs) const
{
    juce::Array<juce::MidiDeviceInfo> open;
    for (const auto& out : outputs)
        if (out.port != nullptr)
            open.add(out.info);

    std::vector<size_t> candidates;
    for (const auto& likely : outputsToMatch(input, inputs, open))
        for (size_t i = 0; i < outputs.size(); ++i)
            if (outputs[i].port != nullptr && outputs[i].info.identifier == likely.identifier)
                candidates.push_back(i);
    return candidates;
}

bool Midi::keepPair(const juce::MidiDeviceInfo& pedalInput, SearchedOutput pedalOutput)
{
    input = ports->openInput(pedalInput.identifier, this);
    if (input == nullptr)
        return false;
    input->start();
    output = std::move(pedalOutput.port);
    openInputPort = pedalInput;
    openOutputPort = pedalOutput.info;
    deviceName = nameToShow(input->getName(), pedalOutput.info.name);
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

void Midi::close()
{
    deviceName = {};
    if (input != nullptr)
        input->stop();
    input.reset();
    closeOutput();
    sendTaken = false;
}

void Midi::closeOutput()
{
    if (output == nullptr)
        return;
    output.reset();
    if (ports->wasLeftHeld(openOutputPort.identifier))
        *pedalPortLeftHeld = true;
}

std::function<bool()> Midi::pedalPortHeldCheck() const
{
    return [held = pedalPortLeftHeld] { return held->load(); };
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
                       int polls, const ReplyTest& wanted)
{
    if (!isOpen())
        return false;

    {
        // Flag and buffer are cleared together so that a reply racing in cannot leave the
        // flag set over an emptied buffer.
        const juce::ScopedLock lock(replyLock);
        replyBuffer.clear();
        replySizes.clear();
        replyReceived = false;
    }

    // No reply can come to a request the port did not take.
    if (!sendSysEx(request))
        return false;

    for (int poll = 0;; ++poll)
    {
        if (takeReply(reply, wanted))
            return true;
        if (poll >= polls)
            return false;
        juce::Thread::sleep(timing.pollMs);
    }
}

bool Midi::takeReply(juce::Array<juce::uint8>& reply, const ReplyTest& wanted)
{
    if (!replyReceived)
        return false;

    const juce::ScopedLock lock(replyLock);
    if (!wanted)
    {
        reply = replyBuffer;
        return true;
    }
    int start = 0;
    for (const int size : replySizes)
    {
        const juce::Array<juce::uint8> one(replyBuffer.getRawDataPointer() + start, size);
        if (wanted(one))
        {
            reply = one;
            return true;
        }
        start += size;
    }
    return false;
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
        // Answers to a search's probes are heard by its own listeners; only the check beside
        // the open pair waits for one here.
        probeAnsweredOnPair = true;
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
    replySizes.push_back(size);
    replyReceived = true;
}

} // namespace midi
