#include "controller/Controller.h"

#include "controller/StatusText.h"
#include "downloader/DownloaderInterface.h"
#include "message/CloseRequest.h"
#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/HelpRequest.h"
#include "message/HelpResponse.h"
#include "message/MidiIdRequest.h"
#include "message/MidiIdResponse.h"
#include "message/NextPackageRequest.h"
#include "message/NextPackageResponse.h"
#include "message/ProductInfoRequest.h"
#include "message/ProductInfoResponse.h"
#include "message/ProgressUpdate.h"
#include "message/SVNNumberRequest.h"
#include "message/SVNUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonDisable.h"
#include "message/UpdateButtonEnable.h"
#include "message/UpdateRequest.h"
#include "message/UpdateStatus.h"
#include "midi/PedalSearch.h"
#include "model/ModelInterface.h"
#include "view/ViewInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace controller
{

Controller::Controller(QuitRequest requestQuitToUse)
    : requestQuit(std::move(requestQuitToUse))
{
}

Controller::~Controller() = default;

void Controller::askApplicationToQuit()
{
    // Not systemRequestedQuit: the application holds that off while the pedal is written,
    // and a run that ends here (a confirmed close, the end of an automatic run) must end.
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::JUCEApplicationBase::quit();
}

void Controller::setModel(model::ModelInterface* modelToUse)
{
    model = modelToUse;
}

void Controller::setView(view::ViewInterface* viewToUse)
{
    view = viewToUse;
}

void Controller::setDownloader(downloader::DownloaderInterface* downloaderToUse)
{
    downloader = downloaderToUse;
}

void Controller::setHeldPortCheck(HeldPortCheck check)
{
    heldPortCheck = std::move(check);
}

void Controller::setWritingWatch(WritingWatchInterface* watch)
{
    writingWatch = watch;
}

bool Controller::isAPortHeld() const
{
    return heldPortCheck && heldPortCheck();
}

bool Controller::admitFlashing()
{
    const std::lock_guard<std::mutex> guard(flashLock);
    if (runEnded)
        return false;
    flashTouched = true;
    verdictGiven = false;
    return true;
}

int Controller::getExitCode() const
{
    // Decided together with the worker's admission: whatever order a quit, a close and the
    // first firmware message come in, a pedal that may be half-written is never reported
    // as updated.
    const std::lock_guard<std::mutex> guard(flashLock);
    runEnded = true; // no write may begin behind the code read
    if (flashTouched && !updateConfirmed)
        return -1;
    return exitCode;
}

bool Controller::isPedalBeingWritten() const
{
    const std::lock_guard<std::mutex> guard(flashLock);
    return flashTouched && !verdictGiven;
}

bool Controller::endRunUnlessPedalBeingWritten()
{
    // One lock with the worker's admission: a close or a quit decided before the first
    // firmware message is admitted keeps it from being sent, even if the window's close
    // request or the framework's quit is delivered only after the worker's thread has got
    // that far.
    const std::lock_guard<std::mutex> guard(flashLock);
    if (flashTouched && !verdictGiven)
        return false;
    runEnded = true;
    return true;
}

ControllerIF::Closing Controller::decideClose()
{
    if (endRunUnlessPedalBeingWritten())
        return Closing::now;
    if (interactive)
        return Closing::afterAsking;
    endRun();
    return Closing::now;
}

void Controller::endRun()
{
    const std::lock_guard<std::mutex> guard(flashLock);
    runEnded = true;
}

void Controller::watchWriting()
{
    if (watchedWriting || !isPedalBeingWritten())
        return;
    watchedWriting = true;
    if (writingWatch != nullptr)
        writingWatch->writingBegan();
}

void Controller::endWriting(bool confirmed)
{
    {
        const std::lock_guard<std::mutex> guard(flashLock);
        verdictGiven = true;
    }
    if (!watchedWriting)
        return;
    watchedWriting = false;
    if (writingWatch != nullptr)
        writingWatch->writingEnded(confirmed);
}

void Controller::onProgress(const message::BaseMessage& progress)
{
    passOn(view, progress);
    if (!watchedWriting || writingWatch == nullptr)
        return;
    if (const auto* update = dynamic_cast<const message::ProgressUpdate*>(&progress))
        writingWatch->writingProgressed(update->progress);
}

void Controller::start(RunMode mode)
{
    interactive = mode == RunMode::interactive;
    deliver(view, new message::UpdateButtonDisable());
    deliver(model, new message::ProductInfoRequest());
    deliver(model, new message::SVNNumberRequest());
    deliver(this, new message::MidiIdRequest());
}

void Controller::deliver(message::Listener* target, message::BaseMessage* message)
{
    // The reference frees a new message that has no receiver (a part detached by close);
    // a message being passed on is also held by the queue and lives on.
    const juce::Message::Ptr keepAlive(message);
    if (target != nullptr)
        target->sendMessage(message);
}

void Controller::passOn(message::Listener* target, const message::BaseMessage& message)
{
    deliver(target, const_cast<message::BaseMessage*>(&message));
}

void Controller::onMessage(const message::BaseMessage& message)
{
    switch (message.getType())
    {
    case message::HelpRequest::typeId:
    case message::NextPackageRequest::typeId:
    case message::MidiIdRequest::typeId:
        passOn(model, message);
        break;
    case message::HelpResponse::typeId:
    case message::ProductInfoResponse::typeId:
    case message::TextMessage::typeId:
        passOn(view, message);
        break;
    case message::ProgressUpdate::typeId:
        onProgress(message);
        break;
    case message::MidiIdResponse::typeId:
        passOn(downloader, message);
        break;
    case message::CloseRequest::typeId:
        close();
        break;
    case message::UpdateRequest::typeId:
        onUpdateRequest();
        break;
    case message::NextPackageResponse::typeId:
        onNextPackageResponse(message);
        break;
    case message::DeviceNotFound::typeId:
        onDeviceNotFound(message);
        break;
    case message::DeviceFound::typeId:
        if (const auto* found = dynamic_cast<const message::DeviceFound*>(&message))
            onDeviceFound(found->portName);
        break;
    case message::UpdateStatus::typeId:
        if (const auto* update = dynamic_cast<const message::UpdateStatus*>(&message))
            onUpdateStatus(update->status);
        break;
    case message::SVNUpdate::typeId:
        if (const auto* number = dynamic_cast<const message::SVNUpdate*>(&message))
            onFirmwareNumber(number->source, number->number);
        break;
    default:
        break;
    }
}

void Controller::onUpdateRequest()
{
    // The model's rewind is queued before the worker's first NextPackageRequest can reach it.
    deliver(downloader, new message::UpdateRequest());
    deliver(model, new message::UpdateRequest());
    deliver(view, new message::TextMessage({}));
}

void Controller::onNextPackageResponse(const message::BaseMessage& response)
{
    passOn(downloader, response);
    deliver(view, new message::UpdateButtonDisable());
}

void Controller::onDeviceNotFound(const message::BaseMessage& notFound)
{
    passOn(view, notFound);
    deliver(view, new message::UpdateButtonDisable());
    // A port the driver still holds from a probe hides the pedal until it is plugged in again.
    if (isAPortHeld())
        deliver(view, new message::TextMessage(statusText::replugAdvice));
    // The start-up search, or (once an unattended run found its pedal and asked for the
    // update) the worker's search right before the erase, found none or two: an unattended
    // run ends there either way.
    if (interactive) // the window shows it, and the user decides
        return;
    exitCode = -1;
    deliver(this, new message::CloseRequest());
}

void Controller::onDeviceFound(const juce::String& portName)
{
    deliver(view, new message::DeviceFound(portName));
    const bool firstPedal = !deviceSeen;
    deviceSeen = true;

    if (!interactive && firstPedal)
    {
        startOrEndAutomaticRun(portName);
        return;
    }

    if (midi::isBootPort(portName))
        deliver(view, new message::UpdateButtonEnable());
    else
        deliver(view, new message::UpdateButtonDisable());
}

void Controller::startOrEndAutomaticRun(const juce::String& portName)
{
    // A pedal outside boot mode takes no update, and nobody is there to put it in boot mode:
    // the script must learn that nothing was written, once the view has shown why (the
    // close comes after the view's DeviceFound in the queue).
    if (!midi::isBootPort(portName))
    {
        exitCode = -1;
        deliver(this, new message::CloseRequest());
        return;
    }
    // The model is still at its first package since construction: no rewind needed.
    deliver(downloader, new message::UpdateRequest());
}

void Controller::onUpdateStatus(int status)
{
    switch (status)
    {
    case message::UpdateStatus::succeeded:
        endWriting(true);
        deliver(view, new message::TextMessage(statusText::succeeded));
        exitCode = 0;
        endAutomaticRun();
        break;
    case message::UpdateStatus::failed:
    {
        endWriting(false);
        // The worker has let go of a port that stopped taking messages before it reports
        // the failure, so a port the driver kept is known by now; a new start alone would
        // not reach the pedal then.
        deliver(view, new message::TextMessage(isAPortHeld() ? statusText::failedWithReplugAdvice()
                                                             : juce::String(statusText::failed)));
        exitCode = -1;
        endAutomaticRun();
        break;
    }
    case message::UpdateStatus::erasing:
        watchWriting();
        deliver(view, new message::TextMessage(statusText::erasing));
        break;
    case message::UpdateStatus::writing:
        watchWriting();
        deliver(view, new message::TextMessage(statusText::writing));
        break;
    default:
        break;
    }
}

void Controller::endAutomaticRun()
{
    if (!interactive)
        deliver(this, new message::CloseRequest());
}

void Controller::onFirmwareNumber(int source, const juce::String& number)
{
    if (source == message::SVNUpdate::fromPedal)
    {
        deviceSvn = number;
        deviceSvnReceived = true;
    }
    else if (source == message::SVNUpdate::fromImage)
    {
        imageSvn = number;
        imageSvnReceived = true;
    }

    if (!deviceSvnReceived || !imageSvnReceived)
        return;

    if (deviceSvn != imageSvn)
    {
        // The worker asks the pedal again and gives up with status 1 when its retries run out.
        deliver(downloader, new message::SVNNumberRequest());
        return;
    }

    // Confirmed now: a quit before the success status is delivered still ends with 0.
    updateConfirmed = true;
    endWriting(true);
    deliver(this, new message::ProgressUpdate(1.0));
    deliver(this, new message::UpdateStatus(message::UpdateStatus::succeeded));
}

void Controller::close()
{
    endRun();
    view = nullptr;
    model = nullptr;
    downloader = nullptr;
    if (requestQuit)
        requestQuit();
}

} // namespace controller
