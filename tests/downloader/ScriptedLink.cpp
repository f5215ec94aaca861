#include "ScriptedLink.h"

#include "firmware/ImageLayout.h"
#include "midi/SysExProtocol.h"

#include <cmath>

namespace downloadertest
{

/** Marks one call as inside the link for its whole duration. */
class ScriptedLink::Entry
{
public:
    explicit Entry(ScriptedLink& linkToWatch)
        : link(linkToWatch)
    {
        // Methods create their Entry before taking the mutex, so a second caller still waiting for
        // it already raises the count to 2 and is noticed as an overlap.
        if (++link.callsInside > 1)
            link.overlapped = true;
    }
    ~Entry() { --link.callsInside; }

private:
    ScriptedLink& link;
};

ScriptedLink::ScriptedLink(EventLog& logToUse)
    : log(logToUse)
{
}

void ScriptedLink::putInBootModeAgain()
{
    const std::lock_guard<std::mutex> lock(mutex);
    restarted = false;
}

bool ScriptedLink::open(juce::uint16 midiId)
{
    const Entry entry(*this);
    log.add("open");
    juce::Thread::sleep(openDurationMs);

    const std::lock_guard<std::mutex> lock(mutex);
    isOpen = openAnswers(++openCount);
    if (restarted)
        ++searchesSinceRestart;
    openedId = midiId;
    return isOpen;
}

bool ScriptedLink::answersAloneOnOpenPair()
{
    const Entry entry(*this);
    log.add("alone check");
    const std::lock_guard<std::mutex> lock(mutex);
    return isOpen && openAnswers(++openCount);
}

void ScriptedLink::close()
{
    const Entry entry(*this);
    log.add("close");
    const std::lock_guard<std::mutex> lock(mutex);
    isOpen = false;
    lastTaken = false;
}

void ScriptedLink::rememberOtherDevicesPorts()
{
    const Entry entry(*this);
    log.add("remember others");
}

void ScriptedLink::getDeviceName(juce::String& name)
{
    const Entry entry(*this);
    const std::lock_guard<std::mutex> lock(mutex);
    if (!isOpen)
        name = {};
    else
        name = restarted ? restartedPortNameOnSearch(searchesSinceRestart) : portName;
}

bool ScriptedLink::sendRequest(const Bytes& request, Bytes& reply, int polls,
                               const ReplyTest& wanted)
{
    const Entry entry(*this);
    // Requests are indexed without a leading start byte; sendSysEx adds 1 because its messages
    // carry one.
    const int command = request[midi::sysex::commandOffset];
    log.add("request " + juce::String(command));

    // No value means silence; any command but readNumber gets an empty reply, which wanted can
    // still reject.
    std::optional<Bytes> answer;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!isOpen)
        {
            log.add("silent");
            return false;
        }
        if (!takesNextSend())
        {
            log.add("lost");
            return false;
        }
        sentRequests.push_back(request);
        if (command == midi::sysex::readNumber)
            answer = nextNumberReply();
        else
            answer = Bytes();
    }

    if (!answer || (wanted && !wanted(*answer)))
    {
        log.add("silent");
        juce::Thread::sleep(polls); // a pedal that stays silent for the polls
        return false;
    }
    reply = *answer;
    return true;
}

std::optional<Bytes> ScriptedLink::nextNumberReply()
{
    const auto index = (size_t)readCount++;
    return index < numberReplies.size() ? numberReplies[index] : laterNumberReply;
}

bool ScriptedLink::sendSysEx(const Bytes& bytes)
{
    const Entry entry(*this);
    const std::lock_guard<std::mutex> lock(mutex);
    if (!isOpen)
        return false;
    if (!takesNextSend())
    {
        log.add("lost");
        return false;
    }

    log.add("send");
    sentMessages.push_back(bytes);
    lastSendMs = juce::Time::getMillisecondCounterHiRes();
    sendTimes.push_back(lastSendMs);
    const auto command = bytes[1 + midi::sysex::commandOffset];
    if (command == midi::sysex::startUpdate)
    {
        // A pedal that takes a new image is in boot mode until it has the whole of it.
        restarted = false;
        pollsSinceStart = 0;
        messagesSinceStart = 0;
        return true;
    }
    if (++messagesSinceStart != missingAck)
        ++acksAvailable;
    // The searches that follow are the ones after the restart; a search before (the one
    // right before a StartUpdate, or after a transfer that broke off) finds it in boot mode.
    if (command == midi::sysex::dataBlock &&
        bytes[2 + midi::sysex::commandOffset] == firmware::ImageLayout::endOfDataParameter)
    {
        restarted = true;
        searchesSinceRestart = 0;
    }
    return true;
}

bool ScriptedLink::takesNextSend()
{
    // The caller holds the mutex. Requests and SysEx messages share the count: lostFromSend 3
    // takes sends 1 and 2 and loses all from the third, while 0 loses none.
    ++sendCount;
    lastTaken = lostFromSend == 0 || sendCount < lostFromSend;
    return lastTaken;
}

bool ScriptedLink::lastSendTaken()
{
    const Entry entry(*this);
    const std::lock_guard<std::mutex> lock(mutex);
    return isOpen && lastTaken;
}

bool ScriptedLink::pollEraseDone()
{
    const Entry entry(*this);
    const std::lock_guard<std::mutex> lock(mutex);
    ++pollCount;
    // Equality makes just one poll after a start succeed: with eraseDoneOnPoll 3, polls 1, 2 and 4
    // report false.
    return ++pollsSinceStart == eraseDoneOnPoll;
}

bool ScriptedLink::waitBlockAck(int milliseconds)
{
    const Entry entry(*this);
    double untilAckMs = 0.0;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The delay runs from the latest send. With ackDelayMs 30 and a send 10 ms ago, a wait of
        // 50 sleeps about 20 and succeeds; a wait of 15 times out and leaves the acknowledgement
        // for a later call.
        if (acksAvailable > 0)
            untilAckMs = lastSendMs + ackDelayMs - juce::Time::getMillisecondCounterHiRes();
        else
            untilAckMs = milliseconds + 1.0; // none comes
    }
    if (untilAckMs > milliseconds)
    {
        juce::Thread::sleep(milliseconds);
        return false;
    }
    if (untilAckMs > 0.0)
        juce::Thread::sleep((int)std::ceil(untilAckMs));

    const std::lock_guard<std::mutex> lock(mutex);
    --acksAvailable;
    return true;
}

juce::uint8 ScriptedLink::getMidiIdHigh()
{
    const std::lock_guard<std::mutex> lock(mutex);
    // openedId comes from the latest open, even one that failed, and close does not clear it.
    return midi::sysex::highByte(openedId);
}

juce::uint8 ScriptedLink::getMidiIdLow()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return midi::sysex::lowByte(openedId);
}

std::vector<Bytes> ScriptedLink::sent() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return sentMessages;
}

std::vector<double> ScriptedLink::sendTimesMs() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return sendTimes;
}

std::vector<Bytes> ScriptedLink::requests() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return sentRequests;
}

int ScriptedLink::opens() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return openCount;
}

int ScriptedLink::erasePolls() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return pollCount;
}

} // namespace downloadertest
