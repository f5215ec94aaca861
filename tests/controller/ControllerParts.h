#pragma once

#include "controller/Controller.h"
#include "controller/RunMode.h"
#include "downloader/DownloaderInterface.h"
#include "model/ModelInterface.h"
#include "support/MessageLoop.h"
#include "support/Recorder.h"
#include "view/ViewInterface.h"

#include <gtest/gtest.h>

#include <vector>

namespace controllertest
{

using MessagePtr = juce::ReferenceCountedObjectPtr<message::BaseMessage>;

using controller::RunMode;
constexpr auto interactive = RunMode::interactive;
constexpr auto automatic = RunMode::automatic;
/** Any build number: the controller compares the pedal's with the image's as text. */
constexpr const char* imageNumber = "268502092";

/** A model that answers nothing; the tests look only at what the controller sends it. */
class StubModel : public model::ModelInterface
{
public:
    using ModelInterface::ModelInterface;

    juce::Array<juce::uint8> getNextPackage() override { return {}; }
    juce::String getProductName() override { return {}; }
    juce::String getVersion() override { return {}; }
    juce::String getSvnNumberText() override { return {}; }
    juce::String getHelpText() override { return {}; }
    void rewind() override {}
};

using RecordingView = testsupport::Recorder<view::ViewInterface>;
using RecordingModel = testsupport::Recorder<StubModel>;
using RecordingWorker = testsupport::Recorder<downloader::DownloaderInterface>;

enum class To
{
    view,
    model,
    worker,
    self
};

struct Sent
{
    To to;
    MessagePtr message;
};

/** Everything the controller sent during one step, in the order it sent it. */
using Outbox = std::vector<Sent>;

/** A part that notes each message sent to it in the shared outbox instead of queueing it, so
    one handler call of the controller shows all it sent, to whom and in which order. */
template <typename Interface>
class Capturing : public Interface
{
public:
    Capturing(Outbox& outboxToUse, To nameToUse, controller::ControllerIF* controller)
        : Interface(controller)
        , outbox(outboxToUse)
        , name(nameToUse)
    {
    }

    void sendMessage(message::BaseMessage* m) override { outbox.push_back({name, m}); }
    void onMessage(const message::BaseMessage&) override {}

private:
    Outbox& outbox;
    const To name;
};

/** The controller with its posts to itself captured rather than queued. */
class CapturingController : public controller::Controller
{
public:
    CapturingController(Outbox& outboxToUse, QuitRequest quit)
        : Controller(std::move(quit))
        , outbox(outboxToUse)
    {
    }

    void sendMessage(message::BaseMessage* m) override { outbox.push_back({To::self, m}); }

private:
    Outbox& outbox;
};

/** Delivers everything queued so far and what that posts in turn, up to rounds hops deep. */
inline void deliverQueued(int rounds = 3)
{
    for (int round = 0; round < rounds; ++round)
    {
        testsupport::Recorder<controller::ControllerIF> marker;
        marker.sendMessage(new message::BaseMessage(99));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return marker.received.size() == 1; }));
    }
}

} // namespace controllertest
