/*
 * Plays the controller's side of the conversation with the worker and builds the data tests feed
 * to it. A post is logged and counted in sendMessage, then handed to Recorder; its delivery
 * through onMessage may trigger an answer to the worker, either the next package or an
 * SVNNumberRequest. The worker must therefore be set before such a message is delivered. statuses,
 * progresses and numbers filter the recorded messages by type.
 */
#include "ScriptedController.h"

#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/NextPackageRequest.h"
#include "message/NextPackageResponse.h"
#include "message/ProgressUpdate.h"
#include "message/SVNNumberRequest.h"
#include "message/SVNUpdate.h"
#include "message/UpdateStatus.h"
#include "midi/SysExProtocol.h"

namespace downloadertest
{

namespace
{
juce::String describe(const message::BaseMessage& m)
{
    switch (m.getType())
    {
    case message::UpdateStatus::typeId:
        return "status " + juce::String(static_cast<const message::UpdateStatus&>(m).status);
    case message::ProgressUpdate::typeId:
        return "progress";
    case message::NextPackageRequest::typeId:
        return "next";
    case message::SVNUpdate::typeId:
        return "number " + static_cast<const message::SVNUpdate&>(m).number;
    case message::DeviceFound::typeId:
        return "found " + static_cast<const message::DeviceFound&>(m).portName;
    case message::DeviceNotFound::typeId:
        return "not found";
    default:
        return "type " + juce::String(m.getType());
    }
}
} // namespace

ScriptedController::ScriptedController(EventLog& logToUse, std::vector<Bytes> imageToServe)
    : log(logToUse)
    , image(std::move(imageToServe))
{
}

void ScriptedController::sendMessage(message::BaseMessage* m)
{
    log.add(describe(*m));
    // Counted before the hand-over: otherwise posted could equal delivered while this message was
    // still on its way, and allDelivered would be true too early.
    ++posted;
    Recorder::sendMessage(m);
}

bool ScriptedController::admitFlashing()
{
    // Read once, so the logged word and the returned answer agree even if the flag changes
    // meanwhile.
    const bool admitted = admitsFlashing;
    log.add(admitted ? "admit" : "refuse");
    return admitted;
}

void ScriptedController::onMessage(const message::BaseMessage& m)
{
    Recorder::onMessage(m);
    ++delivered;

    if (m.getType() == message::NextPackageRequest::typeId)
        servePackage();

    // The comparison is on text: with imageNumber "268502092", a source 2 number of "268502093"
    // asks for a re-check, an equal one does not.
    if (const auto* number = dynamic_cast<const message::SVNUpdate*>(&m))
        if (number->source == 2 && number->number != imageNumber)
        {
            worker->sendMessage(new message::SVNNumberRequest());
            if (afterRecheckRequest)
                afterRecheckRequest();
        }
}

void ScriptedController::servePackage()
{
    // nextIndex keeps growing past the end: with 3 packages the fourth request gets index 3, count
    // 3 and no bytes, until rewind restarts at 0.
    const int index = nextIndex++;
    const int count = (int)image.size();
    worker->sendMessage(new message::NextPackageResponse(
        index, count, index < count ? image[(size_t)index] : Bytes()));
    if (afterServing)
        afterServing(index);
}

std::vector<int> ScriptedController::statuses() const
{
    std::vector<int> result;
    for (const auto* m : received)
        if (const auto* status = dynamic_cast<const message::UpdateStatus*>(m))
            result.push_back(status->status);
    return result;
}

std::vector<double> ScriptedController::progresses() const
{
    std::vector<double> result;
    for (const auto* m : received)
        if (const auto* progress = dynamic_cast<const message::ProgressUpdate*>(m))
            result.push_back(progress->progress);
    return result;
}

juce::StringArray ScriptedController::numbers() const
{
    juce::StringArray result;
    for (const auto* m : received)
        if (const auto* number = dynamic_cast<const message::SVNUpdate*>(m))
            result.add(number->number);
    return result;
}

std::vector<Bytes> makeImage(int packages)
{
    if (packages <= 0)
        return {};
    const auto header = midi::sysex::header(0x12, 0x34);
    auto message = [&](juce::uint8 command, juce::uint8 parameter, int block)
    {
        Bytes bytes;
        bytes.add(midi::sysex::start);
        bytes.addArray(header);
        bytes.add(command);
        bytes.add(parameter);
        if (block >= 0)
        {
            // SysEx data bytes must stay below 0x80, so the block number is split into two 7-bit
            // halves: block 200 becomes 1 and 72.
            bytes.add((juce::uint8)((block >> 7) & 0x7F));
            bytes.add((juce::uint8)(block & 0x7F));
        }
        bytes.add(midi::sysex::end);
        return bytes;
    };

    // The first and last messages count as packages: 4 gives the start, blocks 0 and 1, and the
    // end.
    std::vector<Bytes> image{message(midi::sysex::startUpdate, 0x01, -1)};
    for (int block = 0; block < packages - 2; ++block)
        image.push_back(message(midi::sysex::dataBlock, 0x00, block));
    image.push_back(message(midi::sysex::dataBlock, 0x01, -1));
    return image;
}

Bytes numberReply(juce::int32 number)
{
    // Unsigned, so the shifts bring in zeros for negative numbers too; 268502092 (0x1001044C)
    // gives 4C 04 01 10.
    const auto value = (juce::uint32)number;
    const juce::uint8 littleEndian[4] = {(juce::uint8)value, (juce::uint8)(value >> 8),
                                         (juce::uint8)(value >> 16), (juce::uint8)(value >> 24)};
    auto reply = midi::sysex::header(0x12, 0x34);
    reply.add(0x04);
    reply.addArray(midi::sysex::pack(littleEndian, 4));
    return reply;
}

Bytes textReply(const juce::String& text)
{
    Bytes data;
    for (auto c : text)
        data.add((juce::uint8)c);
    // Packed together with the text, so even an empty text yields one data byte.
    data.add(0);
    auto reply = midi::sysex::header(0x12, 0x34);
    reply.add(0x04);
    reply.addArray(midi::sysex::pack(data));
    return reply;
}

} // namespace downloadertest
