/*
 * Forwards calls to a wrapped MIDI link and records how it is used. Each forwarded call except the
 * two id getters holds an Inside object, which raises a shared counter for as long as the call
 * lasts. The two searching calls also take the next search number and pass their result to
 * afterSearch before returning it. The shared state is atomic because searches and sends come from
 * different threads.
 */
#include "support/ObservedLink.h"

namespace testsupport
{

/** Marks one call as inside the link for its whole duration. */
class ObservedLink::Inside
{
public:
    explicit Inside(ObservedLink& linkToWatch)
        : watched(linkToWatch)
    {
        // The increment returns the new value, so a call that enters while another is still inside
        // gets 2 and sets the flag. Nothing clears the flag again.
        if (++watched.callsInside > 1)
            watched.overlapped = true;
    }
    ~Inside() { --watched.callsInside; }

private:
    ObservedLink& watched;
};

ObservedLink::ObservedLink(std::unique_ptr<midi::MidiIf> linkToWatch)
    : link(std::move(linkToWatch))
{
}

bool ObservedLink::open(juce::uint16 midiId)
{
    bool found = false;
    {
        // This scope ends before afterSearch runs, so a callback that calls the link itself is not
        // taken for an overlap.
        const Inside inside(*this);
        found = link->open(midiId);
    }
    const int search = ++searchCount;
    if (afterSearch)
        afterSearch(search, found);
    return found;
}

bool ObservedLink::answersAloneOnOpenPair()
{
    bool alone = false;
    {
        const Inside inside(*this);
        alone = link->answersAloneOnOpenPair();
    }
    const int search = ++searchCount;
    if (afterSearch)
        afterSearch(search, alone);
    return alone;
}

void ObservedLink::close()
{
    const Inside inside(*this);
    ++closeCount;
    link->close();
}

void ObservedLink::rememberOtherDevicesPorts()
{
    const Inside inside(*this);
    link->rememberOtherDevicesPorts();
}

void ObservedLink::getDeviceName(juce::String& name)
{
    const Inside inside(*this);
    link->getDeviceName(name);
}

bool ObservedLink::sendRequest(const juce::Array<juce::uint8>& request,
                               juce::Array<juce::uint8>& reply, int polls, const ReplyTest& wanted)
{
    const Inside inside(*this);
    return link->sendRequest(request, reply, polls, wanted);
}

bool ObservedLink::sendSysEx(const juce::Array<juce::uint8>& bytes)
{
    const Inside inside(*this);
    // Searches happen on the message thread and sends on the worker's, never at once (the
    // watch above tells otherwise): the count is the one as of this send.
    int none = -1;
    // The exchange succeeds only while the value is still -1: a first send after 2 searches stores
    // 2, and later sends leave it at 2.
    searchesBeforeFirstSend.compare_exchange_strong(none, searchCount.load());
    return link->sendSysEx(bytes);
}

bool ObservedLink::lastSendTaken()
{
    const Inside inside(*this);
    return link->lastSendTaken();
}

bool ObservedLink::pollEraseDone()
{
    const Inside inside(*this);
    return link->pollEraseDone();
}

bool ObservedLink::waitBlockAck(int milliseconds)
{
    const Inside inside(*this);
    return link->waitBlockAck(milliseconds);
}

juce::uint8 ObservedLink::getMidiIdHigh()
{
    return link->getMidiIdHigh();
}

juce::uint8 ObservedLink::getMidiIdLow()
{
    return link->getMidiIdLow();
}

} // namespace testsupport
