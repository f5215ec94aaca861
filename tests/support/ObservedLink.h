#pragma once

#include "midi/MidiIf.h"

#include <atomic>
#include <functional>
#include <memory>

namespace testsupport
{

/** Passes every call on to the real link and watches them: counts the searches (opens and
    checks beside the open pair alike) and closes,
    lets a test act right after a search (the pedal's world changes between two searches),
    and notices two threads inside the link at once. */
class ObservedLink : public midi::MidiIf
{
public:
    explicit ObservedLink(std::unique_ptr<midi::MidiIf> linkToWatch);

    /** Called on the searching thread after each search (an open, or the check beside the
        open pair), with its 1-based number. */
    std::function<void(int search, bool found)> afterSearch;

    int searches() const { return searchCount; }
    /** The searches made before the first firmware message was sent; -1 while none was. */
    int searchesBeforeTheFirstMessage() const { return searchesBeforeFirstSend; }
    int closes() const { return closeCount; }
    bool usedByTwoThreadsAtOnce() const { return overlapped; }

    bool open(juce::uint16 midiId) override;
    void close() override;
    bool answersAloneOnOpenPair() override;
    void rememberOtherDevicesPorts() override;
    void getDeviceName(juce::String& name) override;
    bool sendRequest(const juce::Array<juce::uint8>& request, juce::Array<juce::uint8>& reply,
                     int polls, const ReplyTest& wanted = {}) override;
    bool sendSysEx(const juce::Array<juce::uint8>& bytes) override;
    bool lastSendTaken() override;
    bool pollEraseDone() override;
    bool waitBlockAck(int milliseconds) override;
    juce::uint8 getMidiIdHigh() override;
    juce::uint8 getMidiIdLow() override;

private:
    class Inside;

    const std::unique_ptr<midi::MidiIf> link;
    std::atomic<int> searchCount{0};
    std::atomic<int> closeCount{0};
    std::atomic<int> searchesBeforeFirstSend{-1};
    std::atomic<int> callsInside{0};
    std::atomic<bool> overlapped{false};
};

} // namespace testsupport
