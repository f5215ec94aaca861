#pragma once

#include "EventLog.h"
#include "controller/ControllerIF.h"
#include "downloader/DownloaderInterface.h"
#include "support/Recorder.h"

#include <atomic>
#include <functional>
#include <vector>

namespace downloadertest
{

using Bytes = juce::Array<juce::uint8>;

/** Stands in for the controller and the model around the worker: it answers each
    NextPackageRequest with the next package of its image, asks for a re-check when the
    pedal's number differs from the image's, and keeps everything it is sent. Each post
    is also written to the log when it is made ("status 2", "progress", "next",
    "number 268502092", "found Pivlen boot", "not found"). */
class ScriptedController : public testsupport::Recorder<controller::ControllerIF>
{
public:
    ScriptedController(EventLog& log, std::vector<Bytes> image);

    void setWorker(downloader::DownloaderInterface* workerToServe) { worker = workerToServe; }

    juce::String imageNumber = "268502092";
    /** Called on the message thread after the package with this index has been handed out. */
    std::function<void(int index)> afterServing;
    /** Called on the message thread right after a re-check was asked of the worker. */
    std::function<void()> afterRecheckRequest;
    /** Whether the run still lets the worker begin writing the pedal; each request is
        written to the log ("admit", "refuse"). */
    std::atomic<bool> admitsFlashing{true};
    bool admitFlashing() override;

    /** Starts handing out the image from its first package again, as the model's rewind. */
    void rewind() { nextIndex = 0; }

    void sendMessage(message::BaseMessage* m) override;
    void onMessage(const message::BaseMessage& m) override;

    /** Every post made so far has been delivered. */
    bool allDelivered() const { return posted == delivered; }

    std::vector<int> statuses() const;
    std::vector<double> progresses() const;
    juce::StringArray numbers() const;

private:
    void servePackage();

    EventLog& log;
    const std::vector<Bytes> image;
    downloader::DownloaderInterface* worker = nullptr;
    int nextIndex = 0;
    std::atomic<int> posted{0};
    std::atomic<int> delivered{0};
};

/** A small image shaped like the pedal's: StartUpdate, data blocks, EndOfData; no
    messages at all for 0. */
std::vector<Bytes> makeImage(int packages);

/** The pedal's NumberReply as the link stores it (no 0xF0/0xF7), number form. */
Bytes numberReply(juce::int32 number);

/** The same in text form: the text and its zero byte. */
Bytes textReply(const juce::String& text);

} // namespace downloadertest
