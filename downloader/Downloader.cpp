#include "downloader/Downloader.h"

#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/MidiIdResponse.h"
#include "message/NextPackageRequest.h"
#include "message/NextPackageResponse.h"
#include "message/OpenMidiDevice.h"
#include "message/ProgressUpdate.h"
#include "message/SVNNumberRequest.h"
#include "message/SVNUpdate.h"
#include "message/UpdateRequest.h"
#include "message/UpdateStatus.h"
#include "midi/PedalSearch.h"
#include "midi/SysExProtocol.h"

#include <cmath>

namespace downloader
{

namespace
{
constexpr double eraseProgressStep = 0.0025;
constexpr double acknowledgedEraseProgressStep = 0.001;
constexpr double failedReconnectProgressStep = 0.05;
} // namespace

Downloader::Downloader(controller::ControllerIF* controllerToUse, midi::MidiIf* link,
                       bool autoUpdateMode, bool waitForAcksMode, bool longFormRequests,
                       bool numericNumberReply, midi::Timing timingToUse)
    : DownloaderInterface(controllerToUse)
    , juce::Thread("Downloader")
    , midiLink(link)
    , autoUpdate(autoUpdateMode)
    , waitForAcks(waitForAcksMode)
    , longForm(longFormRequests)
    , numericNumber(numericNumberReply)
    , timing(timingToUse)
{
    jassert(controller != nullptr && midiLink != nullptr);
}

Downloader::~Downloader()
{
    // stopThread signals the exit and wakes the worker's pause; a send or read under way
    // ends within its own bound (at most a second), well before this time-out.
    stopThread(timing.stopTimeoutMs);
}

//==============================================================================
// Message thread

void Downloader::onMessage(const message::BaseMessage& m)
{
    switch (m.getType())
    {
    case message::UpdateRequest::typeId:
        startUpdate();
        break;
    case message::NextPackageResponse::typeId:
    {
        const auto& response = static_cast<const message::NextPackageResponse&>(m);
        collectPackage(response.index, response.count, response.data);
        break;
    }
    case message::MidiIdResponse::typeId:
        findDevice(static_cast<const message::MidiIdResponse&>(m).midiId);
        break;
    case message::SVNNumberRequest::typeId:
        recheckFirmwareNumber();
        break;
    case message::OpenMidiDevice::typeId:
        reopenDevice(static_cast<const message::OpenMidiDevice&>(m).midiId);
        break;
    default:
        break;
    }
}

void Downloader::startUpdate()
{
    // A second request while an image is collected or sent would interleave two streams.
    if (collecting || state != Idle)
        return;

    collecting = true;
    state = SendStart;
    controller->sendMessage(new message::NextPackageRequest());
}

void Downloader::collectPackage(int index, int count, const juce::Array<juce::uint8>& data)
{
    if (!collecting)
        return;

    if (index < count)
    {
        // A collection starts at index 0, also when the model is rewound part-way: the
        // queue starts again with it, so no package is queued twice and nothing left
        // over from an update that failed part-way is ever sent.
        if (index == 0)
            packageQueue.clear();
        packageCount = count;
        packageQueue.append(data);
        controller->sendMessage(new message::NextPackageRequest());
        return;
    }

    collecting = false;
    if (!onlyThePedalShownAnswers())
    {
        state = Idle;
        controller->sendMessage(new message::DeviceNotFound());
        return;
    }
    // The previous run sets Idle just before it returns; let it finish returning.
    waitForThreadToExit(timing.stopTimeoutMs);
    startThread();
}

void Downloader::findDevice(juce::uint16 idToFind)
{
    // The ports must not be replaced under an update that is running.
    if (state != Idle)
        return;

    midiId = idToFind;
    bool found = false;
    juce::String portName;
    {
        const juce::ScopedLock sl(linkLock);
        found = midiLink->open(idToFind);
        if (found)
            midiLink->getDeviceName(portName);
    }

    shownPortName = found ? portName : juce::String();
    if (found)
        controller->sendMessage(new message::DeviceFound(portName));
    else
        controller->sendMessage(new message::DeviceNotFound());
}

void Downloader::reopenDevice(juce::uint16 idToFind)
{
    // Only the search the worker thread is waiting for is made.
    if (searchAnswered)
        return;
    {
        const juce::ScopedLock sl(linkLock);
        reopened = midiLink->open(idToFind) && foundOutOfBootMode();
    }
    searchAnswered = true;
    notify();
}

bool Downloader::onlyThePedalShownAnswers()
{
    // The start-up search is the only other one before the erase: a second pedal plugged in
    // since would otherwise take part in an update whose verdict reads the other's number.
    // The pair shown stays open through the check: closing it to search again could leave
    // the pedal's port with a driver that keeps ports it was asked to close. Costs one probe
    // pause, on the message thread before the first message.
    const juce::ScopedLock sl(linkLock);
    juce::String portName;
    midiLink->getDeviceName(portName);
    if (portName != shownPortName)
        return false;
    return midiLink->answersAloneOnOpenPair();
}

bool Downloader::foundOutOfBootMode()
{
    juce::String portName;
    midiLink->getDeviceName(portName);
    if (!midi::isBootPort(portName))
        return true;
    // Not the restarted pedal: nothing is read through these ports.
    midiLink->close();
    return false;
}

void Downloader::recheckFirmwareNumber()
{
    // Only a read-back asks for a re-check; a request during the transfer would put a
    // ReadNumber between the firmware messages.
    if (state != Idle && state != ReadBack && state != Recheck)
        return;
    // The read-back or re-check that posted the number ends right after it: let it return.
    if (!waitForThreadToExit(timing.stopTimeoutMs))
        return;
    state = Recheck;
    startThread();
}

//==============================================================================
// Worker thread

void Downloader::run()
{
    if (state == SendStart)
    {
        sentCount = 0;
        progress = 0.0;
    }
    while (!threadShouldExit() && runPass())
    {
    }
    searchAnswered = true;
    state = Idle;
}

bool Downloader::runPass()
{
    switch (state.load())
    {
    case SendStart:
        return sendStartPackage();
    case Erasing:
        return erasePass();
    case SendData:
        return sendDataPass();
    case Reconnect:
        return reconnectPhase();
    case ReadBack:
        readBackPhase();
        return false;
    case Recheck:
        recheckPhase();
        return false;
    case WaitAck:
        return waitAckPass();
    case SendFinish:
        if (!sendFinish())
            return fail();
        state = SendData;
        return true;
    default:
        // Nothing is left to do: the thread ends instead of spinning.
        return false;
    }
}

bool Downloader::sendStartPackage()
{
    auto first = packageQueue.takeFirst();
    if (!first)
        return fail();

    // The first message starts the erase. The controller admits it only while the run goes
    // on, and notes it before it is sent, so an exit code read at any moment knows whether
    // the pedal may be half-written.
    if (!controller->admitFlashing())
        return false;

    if (!send(*first))
        return fail();
    eraseTicks = 0;
    state = Erasing;
    return true;
}

bool Downloader::erasePass()
{
    postStatus(message::UpdateStatus::erasing);
    return waitForAcks ? acknowledgedErasePass() : timedErasePass();
}

bool Downloader::timedErasePass()
{
    if (eraseTicks >= timing.eraseTicks)
    {
        postStatus(message::UpdateStatus::writing);
        state = SendData;
        return true;
    }
    ++eraseTicks;
    progress += eraseProgressStep;
    postProgress();
    return pause(timing.erasePauseMs);
}

bool Downloader::acknowledgedErasePass()
{
    bool eraseDone = false;
    {
        const juce::ScopedLock sl(linkLock);
        eraseDone = midiLink->pollEraseDone();
    }
    if (eraseDone)
    {
        postStatus(message::UpdateStatus::writing);
        state = SendData;
        return true;
    }
    if (eraseTicks >= timing.ackEraseTicks)
        return fail();

    ++eraseTicks;
    progress += acknowledgedEraseProgressStep;
    postProgress();
    return pause(timing.erasePauseMs);
}

bool Downloader::sendDataPass()
{
    auto package = packageQueue.takeFirst();
    if (!package)
    {
        state = Reconnect;
        return true;
    }

    if (!send(*package))
        return fail();
    ++sentCount;
    progress = ((double)(unsigned)sentCount / (double)(unsigned)packageCount * 90.0 + 10.0) / 100.0;
    postProgress();

    if (waitForAcks)
    {
        state = WaitAck;
        return true;
    }
    return pause(autoUpdate ? timing.autoDataPauseMs : timing.dataPauseMs);
}

bool Downloader::waitAckPass()
{
    if (!waitForBlockAck())
        return fail();

    // The acknowledgement of the last package (EndOfData) is followed by Finish.
    state = sentCount == packageCount - 1 ? SendFinish : SendData;
    return true;
}

bool Downloader::reconnectPhase()
{
    {
        const juce::ScopedLock sl(linkLock);
        // Whatever else is listed now was there while the pedal took its image: no pedal
        // answering there is the written one coming back.
        midiLink->rememberOtherDevicesPorts();
        midiLink->close();
    }
    if (!pause(timing.reconnectPauseMs))
        return false;

    retriesLeft = timing.reconnectAttempts;
    reopened = false;
    for (;;)
    {
        if (!searchOnce())
            return false;

        if (reopened)
        {
            state = ReadBack;
            return true;
        }
        if (--retriesLeft <= 0)
        {
            const bool progressFull = stepProgress();
            postStatus(message::UpdateStatus::failed);
            // Below a full bar the next pass starts the whole phase over.
            return !progressFull;
        }
    }
}

bool Downloader::searchOnce()
{
    searchAnswered = false;
    sendMessage(new message::OpenMidiDevice(midiId));
    return pause(timing.reconnectPauseMs) && waitForSearchAnswer();
}

bool Downloader::searchAgain()
{
    {
        const juce::ScopedLock sl(linkLock);
        midiLink->close();
    }
    reopened = false;
    searchAnswered = false;
    sendMessage(new message::OpenMidiDevice(midiId));
    return waitForSearchAnswer() && reopened;
}

bool Downloader::waitForSearchAnswer()
{
    // The message thread may be held up; the budget counts searches made, and a search
    // still queued could otherwise replace the ports while the number is read.
    while (!searchAnswered)
    {
        if (threadShouldExit())
            return false;
        wait(timing.reconnectPauseMs);
    }
    return true;
}

void Downloader::readBackPhase()
{
    retriesLeft = timing.readBackAttempts;
    bool numberRead = readFirmwareNumber();
    while (!numberRead)
    {
        if (!pause(timing.readBackPauseMs))
            return;
        if (--retriesLeft <= 0)
            break;
        // A pedal that finishes its flash before it restarts is found on ports that vanish
        // moments later: after a failed read it is looked for again, and read only where
        // it answers.
        numberRead = searchAgain() && readFirmwareNumber();
    }
    // Decided on this thread's own result: a re-check started by the number just posted
    // may already be spending retriesLeft.
    if (!numberRead)
        fail();
}

void Downloader::recheckPhase()
{
    if (!pause(timing.recheckPauseMs))
        return;
    bool searchFirst = false;
    for (;;)
    {
        if (retriesLeft <= 0)
        {
            fail();
            return;
        }
        --retriesLeft;
        if ((!searchFirst || searchAgain()) && readFirmwareNumber())
            return;
        // The ports that did not answer may be gone: the next read goes to ports that
        // answer a probe first.
        searchFirst = true;
        if (!pause(timing.recheckPauseMs))
            return;
    }
}

//==============================================================================
// Either thread

bool Downloader::readFirmwareNumber()
{
    juce::Array<juce::uint8> reply;
    {
        const juce::ScopedLock sl(linkLock);
        const auto request = midi::sysex::buildRequest(
            midiLink->getMidiIdHigh(), midiLink->getMidiIdLow(), midi::sysex::readNumber, longForm);
        // Replies of other kinds that come first are passed over within the same polls.
        const auto isNumber = [this](const juce::Array<juce::uint8>& storedReply)
        { return midi::sysex::isNumberReply(storedReply, numericNumber); };
        if (!midiLink->sendRequest(request, reply, timing.requestPolls, isNumber))
            return false;
    }

    const auto number = midi::sysex::readNumberReply(reply, numericNumber);
    if (!number)
        return false;

    controller->sendMessage(new message::SVNUpdate(message::SVNUpdate::fromPedal, *number));
    return true;
}

bool Downloader::sendFinish()
{
    const juce::ScopedLock sl(linkLock);
    const auto request = midi::sysex::buildRequest(
        midiLink->getMidiIdHigh(), midiLink->getMidiIdLow(), midi::sysex::finish, false);
    juce::Array<juce::uint8> unusedReply;
    // The answer is not used; only a Finish the port did not take ends the update.
    return midiLink->sendRequest(request, unusedReply, timing.requestPolls) ||
           midiLink->lastSendTaken() || letGoOfLostPort();
}

bool Downloader::stepProgress()
{
    progress += failedReconnectProgressStep;
    postProgress();
    return progress >= 1.0;
}

bool Downloader::send(const juce::Array<juce::uint8>& package)
{
    const juce::ScopedLock sl(linkLock);
    return midiLink->sendSysEx(package) || letGoOfLostPort();
}

bool Downloader::letGoOfLostPort()
{
    // Nothing more goes to a port that lost a message. Closing it now, before the failure is
    // reported, lets the controller know whether the driver refused to give it back.
    midiLink->close();
    return false;
}

bool Downloader::waitForBlockAck()
{
    // Waited for in slices so that a stop request is noticed within one slice.
    const int sliceMs = juce::jmax(1, timing.pollMs * 5);
    int remainingMs = timing.blockAckTimeoutMs;
    while (remainingMs > 0 && !threadShouldExit())
    {
        const int waitMs = juce::jmin(sliceMs, remainingMs);
        {
            const juce::ScopedLock sl(linkLock);
            if (midiLink->waitBlockAck(waitMs))
                return true;
        }
        remainingMs -= waitMs;
    }
    return false;
}

bool Downloader::pause(int milliseconds)
{
    const double deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (!threadShouldExit())
    {
        const double remaining = deadline - juce::Time::getMillisecondCounterHiRes();
        if (remaining <= 0.0)
            return true;
        wait((int)std::ceil(remaining));
    }
    return false;
}

bool Downloader::fail()
{
    // A shut-down is not a failed update: nothing is reported then.
    if (!threadShouldExit())
        postStatus(message::UpdateStatus::failed);
    return false;
}

void Downloader::postStatus(int status)
{
    controller->sendMessage(new message::UpdateStatus(status));
}

void Downloader::postProgress()
{
    controller->sendMessage(new message::ProgressUpdate(progress));
}

} // namespace downloader
