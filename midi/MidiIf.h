#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace midi
{

/** The connection to the pedal as the update worker uses it. */
class MidiIf
{
public:
    /** Which of the data replies a request waits for (each as stored: header, command and
        payload); empty takes the first reply, with any that came with it. */
    using ReplyTest = std::function<bool(const juce::Array<juce::uint8>& storedReply)>;

    virtual ~MidiIf() = default;

    /** Searches the ports for the pedal with this id by its answer to a probe; true when
        exactly one pedal answered: its pair stays open. */
    virtual bool open(juce::uint16 midiId) = 0;
    virtual void close() = 0;
    /** Probes every port once more without letting go of the open pair (a driver may keep a
        port it was asked to close, and the pedal's must not be lost to that): true when the
        pedal answered on the open pair within one whole probe pause and no other input heard
        an answer. False at once when nothing is open. */
    virtual bool answersAloneOnOpenPair() = 0;

    /** Notes every port listed now but the open pair's. Until the next call a search never
        finds a pedal that answers on one of them: it was there during the transfer, so it is
        not the written pedal back from its restart. Called at the end of a transfer. */
    virtual void rememberOtherDevicesPorts() = 0;
    virtual void getDeviceName(juce::String& name) = 0;

    /** Sends a request (without 0xF0/0xF7) and waits up to polls pauses for a data reply
        that passes wanted; replies that do not are passed over. False when none came, and at
        once, without waiting, when the port did not take the request (lastSendTaken tells
        the two apart). */
    virtual bool sendRequest(const juce::Array<juce::uint8>& request,
                             juce::Array<juce::uint8>& reply, int polls,
                             const ReplyTest& wanted = {}) = 0;

    /** Sends one SysEx message, framing the bytes unless they already start with 0xF0.
        False when nothing is open or the port did not take the message: it is lost. */
    virtual bool sendSysEx(const juce::Array<juce::uint8>& bytes) = 0;

    /** Whether the port took the last message sent through sendSysEx or sendRequest; false
        when nothing is open. */
    virtual bool lastSendTaken() = 0;

    virtual bool pollEraseDone() = 0;
    virtual bool waitBlockAck(int milliseconds) = 0;
    virtual juce::uint8 getMidiIdHigh() = 0;
    virtual juce::uint8 getMidiIdLow() = 0;
};

} // namespace midi
