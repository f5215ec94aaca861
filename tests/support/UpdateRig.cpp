/*
 * Builds the application's parts around emulated pedals and drives them from a test. The
 * constructor settles the options, makes the factory from them, attaches the pedal and builds the
 * parts; start then sets the controller going. Waiting methods pump the message loop until the
 * recorded view messages, and for a verdict also the worker's thread and the quit count, show the
 * expected state. The questions about the view are answered from its recorded messages, so they
 * cover everything since construction and turn empty once deleteParts has run.
 */
#include "support/UpdateRig.h"

#include "controller/StatusText.h"
#include "message/CloseRequest.h"
#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/ProgressUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonDisable.h"
#include "message/UpdateButtonEnable.h"
#include "message/UpdateRequest.h"
#include "midi/SysExProtocol.h"
#include "support/MessageLoop.h"
#include "tools/emulator/ImageMessages.h"

#include <algorithm>

namespace testsupport
{

namespace
{
// An upper bound only: the waits return as soon as their condition holds.
constexpr int verdictTimeoutMs = 120000;
} // namespace

/** The controller, with the window's close button pressed at a chosen moment. */
class UpdateRig::ObservedController : public controller::Controller
{
public:
    using Controller::Controller;

    void onMessage(const message::BaseMessage& m) override
    {
        // The controller handles the message first, so the action finds its state already changed
        // by it.
        Controller::onMessage(m);
        // Only messages of the chosen type raise seen, and the equality lets the action run once:
        // with a count of 2 it runs at the second match and not at the third. While momentCount is
        // 0 nothing matches, since seen is at least 1 when compared.
        if (m.getType() == momentType && ++seen == momentCount && atMoment)
            atMoment();
    }

    int momentType = -1;
    int momentCount = 0;
    std::function<void()> atMoment;

private:
    int seen = 0;
};

midi::Timing UpdateRig::fastTiming()
{
    const midi::Timing documented;
    auto timing = documented.scaled(timeFactor);
    // Set after the scaling so that timeFactor does not reach them: the probe's pause gets a fixed
    // 100 ms, the other two their documented values.
    timing.probePauseMs = 100;
    timing.pollMs = documented.pollMs;
    timing.blockAckTimeoutMs = documented.blockAckTimeoutMs;
    return timing;
}

emulator::PedalSettings UpdateRig::healthyPedal()
{
    emulator::PedalSettings settings;
    settings.midiId = imageMidiId();
    settings.times = settings.times.scaled(timeFactor);
    return settings;
}

juce::uint16 UpdateRig::imageMidiId()
{
    // Read from a fresh embedded image, not from options.image, so a rig with its own image needs
    // the same id in it for the default pedal to match.
    return model::Model::readMidiId(FirmwareClass());
}

UpdateRig::Options UpdateRig::withImage(Options options)
{
    // Filled in before the factory is made, because factoryFor hands on a bare pointer to the
    // image. The options member keeps the image alive and is declared before factory, so it is
    // also destroyed after it.
    if (options.image == nullptr)
        options.image = std::make_shared<const FirmwareClass>();
    return options;
}

app::PartFactory UpdateRig::factoryFor(const Options& options)
{
    auto wiring = app::PartFactory::Wiring::of(
        options.automatic ? controller::RunMode::automatic : controller::RunMode::interactive);
    // Only ever switches the waiting on; when false, the choice made by Wiring::of for the run
    // mode stands.
    if (options.acknowledged)
        wiring.waitForAcks = true;
    return app::PartFactory(wiring, options.timing, options.image.get());
}

UpdateRig::UpdateRig(Options optionsToUse)
    : options(withImage(std::move(optionsToUse)))
    , factory(factoryFor(options))
{
    if (options.pedal)
        connectPedal(*options.pedal);

    parts = std::make_unique<RigParts>(factory, std::make_unique<emulator::VirtualMidiPorts>(ports),
                                       [this] { ++quits; });
}

UpdateRig::~UpdateRig()
{
    // Does nothing more if the test has already deleted the parts, since each step there checks
    // for or tolerates null. The pedals go afterwards, so the link never outlives them.
    deleteParts();
    pedals.clear();
}

void UpdateRig::start()
{
    factory.start(*parts->controller);
}

bool UpdateRig::waitForDeviceAnswer()
{
    return pumpUntil([this] { return deviceAnswered(); }, verdictTimeoutMs);
}

void UpdateRig::pressUpdate()
{
    parts->controller->sendMessage(new message::UpdateRequest());
}

void UpdateRig::close()
{
    parts->controller->sendMessage(new message::CloseRequest());
}

void UpdateRig::closeAfter(int typeId, int count)
{
    atMessage(typeId, count, [this] { close(); });
}

void UpdateRig::atMessage(int typeId, int count, std::function<void()> action)
{
    // There is one slot for a moment, shared with closeAfter, so a later call overwrites the
    // earlier type, count and action.
    parts->controller->momentType = typeId;
    parts->controller->momentCount = count;
    parts->controller->atMoment = std::move(action);
}

controller::Controller& UpdateRig::controller()
{
    return *parts->controller;
}

bool UpdateRig::runToVerdict()
{
    return pumpUntil(
        [this]
        {
            // The text alone is not enough: the worker's thread may still be running when it is
            // shown, and an automatic run also has to ask for the quit.
            const bool verdict = succeededShown() || failedShown();
            return verdict && !parts->worker->isThreadRunning() &&
                   (!options.automatic || quitRequested());
        },
        verdictTimeoutMs);
}

void UpdateRig::deliverPending()
{
    auto& view = *parts->view;
    const int before = view.received.size();
    view.sendMessage(new message::UpdateButtonDisable());
    pumpUntil([&] { return view.received.size() > before; }, verdictTimeoutMs);
    view.received.removeLast();
}

void UpdateRig::watchWriting(app::DesktopSignals& signals)
{
    desktopSignals = &signals;
    parts->controller->setWritingWatch(&signals);
}

void UpdateRig::connectPedal(const emulator::PedalSettings& settings)
{
    // Held by pointer, so references from pedal() stay valid when the vector grows. The first one
    // connected keeps index 0, which readsReceived relies on.
    pedals.push_back(std::make_unique<emulator::PedalEmulator>(ports, settings));
}

double UpdateRig::deleteParts()
{
    // Saved while the controller still exists; exitCode answers from this copy afterwards.
    if (parts != nullptr)
        lastExitCode = parts->controller->getExitCode();
    if (parts != nullptr && desktopSignals != nullptr)
    {
        // The watch is removed before the run is ended, so the controller cannot report to the
        // signals while it is being torn down.
        parts->controller->setWritingWatch(nullptr);
        desktopSignals->runEnded();
    }

    // The clock starts here so that the returned time covers only the destruction of the parts.
    const double started = juce::Time::getMillisecondCounterHiRes();
    parts.reset();
    return juce::Time::getMillisecondCounterHiRes() - started;
}

const UpdateRig::RecordingView* UpdateRig::recordingView() const
{
    return parts != nullptr ? parts->view.get() : nullptr;
}

juce::ReferenceCountedArray<message::BaseMessage> UpdateRig::viewMessages() const
{
    const auto* view = recordingView();
    // The copied array shares the reference-counted messages, so they stay valid after the view is
    // deleted.
    return view != nullptr ? view->received : juce::ReferenceCountedArray<message::BaseMessage>();
}

juce::StringArray UpdateRig::texts() const
{
    const auto* view = recordingView();
    juce::StringArray result;
    if (view != nullptr)
        for (const auto* m : view->received)
            if (const auto* text = dynamic_cast<const message::TextMessage*>(m))
                result.add(text->text);
    return result;
}

std::vector<double> UpdateRig::progress() const
{
    const auto* view = recordingView();
    std::vector<double> result;
    if (view != nullptr)
        for (const auto* m : view->received)
            if (const auto* update = dynamic_cast<const message::ProgressUpdate*>(m))
                result.push_back(update->progress);
    return result;
}

int UpdateRig::viewCount(int typeId) const
{
    const auto* view = recordingView();
    if (view == nullptr)
        return 0;
    const auto types = view->types();
    return (int)std::count(types.begin(), types.end(), typeId);
}

juce::String UpdateRig::lastPortName() const
{
    const auto* view = recordingView();
    const auto* found = view != nullptr ? view->last<message::DeviceFound>() : nullptr;
    return found != nullptr ? found->portName : juce::String();
}

bool UpdateRig::deviceAnswered() const
{
    return deviceFound() || viewCount(message::DeviceNotFound::typeId) > 0;
}

bool UpdateRig::deviceFound() const
{
    return viewCount(message::DeviceFound::typeId) > 0;
}

bool UpdateRig::updateEnabled() const
{
    // Stays true after a later disable; updateEnabledNow looks at the latest of the two instead.
    return viewCount(message::UpdateButtonEnable::typeId) > 0;
}

bool UpdateRig::updateEnabledNow() const
{
    const auto* view = recordingView();
    if (view == nullptr)
        return false;
    const auto types = view->types();
    // Searches from the end for the latest enable or disable: for enable, disable, text it skips
    // the text, stops at the disable and gives false. With neither present the search ends at
    // rend, which is tested before the iterator is read.
    const auto last = std::find_if(types.rbegin(), types.rend(),
                                   [](int type)
                                   {
                                       return type == message::UpdateButtonEnable::typeId ||
                                              type == message::UpdateButtonDisable::typeId;
                                   });
    return last != types.rend() && *last == message::UpdateButtonEnable::typeId;
}

bool UpdateRig::succeededShown() const
{
    // Compares whole strings, so a longer text that merely includes this one does not count.
    return texts().contains(controller::statusText::succeeded);
}

bool UpdateRig::failedShown() const
{
    return texts().contains(controller::statusText::failed);
}

int UpdateRig::exitCode() const
{
    return parts != nullptr ? parts->controller->getExitCode() : lastExitCode;
}

bool UpdateRig::threadIn(downloader::Downloader::State state) const
{
    // Both are checked because the state by itself does not say that the thread is alive. Needs
    // the parts, so it must not be called after deleteParts.
    return parts->worker->getState() == state && parts->worker->isThreadRunning();
}

int UpdateRig::readsReceived() const
{
    constexpr int commandIndex = 1 + midi::sysex::commandOffset;
    int reads = 0;
    // Throws std::out_of_range when no pedal was ever connected. Messages too short to hold a
    // command byte are passed over by the size test.
    for (const auto& received : pedals.at(0)->getReceived())
        if (received.bytes.size() > commandIndex &&
            received.bytes[commandIndex] == midi::sysex::readNumber)
            ++reads;
    return reads;
}

std::vector<UpdateRig::Bytes> UpdateRig::imageMessages() const
{
    return emulator::imageMessages(options.image->getData(), options.image->getSize());
}

} // namespace testsupport
