/*
 * Wires the updater's parts by hand around one emulated pedal on in-memory ports, and judges a run
 * by the messages the recording view has kept. The constructor creates the parts first and then
 * hands model, view and downloader to the controller; start() sets the run going, and further
 * requests go in as messages to the controller. deleteParts() may come before the destructor: the
 * const queries still answer after it, whereas start, pressUpdate, close and closeAfter need the
 * controller alive.
 */
#include "UpdateRig.h"

#include "message/CloseRequest.h"
#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonEnable.h"
#include "message/UpdateRequest.h"
#include "midi/Midi.h"
#include "midi/SysExProtocol.h"

#include <algorithm>

namespace soak
{

namespace
{
// Both texts are compared whole with what the view received, so a reworded message leaves
// succeededShown() or failedShown() false.
const juce::String succeededText = "Firmware upgrade successful";
const juce::String failedText =
    "Firmware upgrade failed. Please try again by closing FW Updater and then rerun";
} // namespace

/** The controller, with the window's close button pressed at a chosen moment. */
class UpdateRig::ObservedController : public controller::Controller
{
public:
    using Controller::Controller;

    // The base class handles the message first, so the close follows the controller's own reaction
    // to it. Only messages of closeType advance the count, and the test for equality fires once:
    // with closeCount 2 the second match sends the close and a third does nothing. The default
    // count of 0 never matches, since the first match already makes seen 1.
    void onMessage(const message::BaseMessage& m) override
    {
        Controller::onMessage(m);
        if (m.getType() == closeType && ++seen == closeCount)
            sendMessage(new message::CloseRequest());
    }

    int closeType = -1;
    int closeCount = 0;

private:
    int seen = 0;
};

juce::uint16 UpdateRig::imageMidiId()
{
    return model::Model::readMidiId(FirmwareClass());
}

UpdateRig::UpdateRig(const Options& optionsToUse)
    : options(optionsToUse)
{
    emulatedPedal = std::make_unique<emulator::PedalEmulator>(ports, options.pedal);

    firmware = std::make_unique<FirmwareClass>();
    controller = std::make_unique<ObservedController>([this] { quit = true; });
    view = std::make_unique<RecordingView>(controller.get());
    model = std::make_unique<model::Model>(controller.get(), firmware.get(), true);
    link = std::make_unique<midi::Midi>(std::make_unique<emulator::VirtualMidiPorts>(ports), false,
                                        options.timing);
    // Takes raw pointers to the controller and the link, so both are created before it and
    // deleteParts() resets it ahead of them.
    downloader =
        std::make_unique<downloader::Downloader>(controller.get(), link.get(), options.autoUpdate,
                                                 options.waitForAcks, false, true, options.timing);

    controller->setModel(model.get());
    controller->setView(view.get());
    controller->setDownloader(downloader.get());
}

UpdateRig::~UpdateRig()
{
    deleteParts();
    emulatedPedal.reset();
}

void UpdateRig::start()
{
    controller->start(!options.autoUpdate);
}

double UpdateRig::deleteParts()
{
    // The exit code has to be read while the controller exists. On a second call the controller is
    // null, and the saved code stays as it was.
    if (controller != nullptr)
        lastExitCode = controller->getExitCode();

    const double started = juce::Time::getMillisecondCounterHiRes();
    downloader.reset();
    link.reset();
    model.reset();
    view.reset();
    firmware.reset();
    controller.reset();
    return juce::Time::getMillisecondCounterHiRes() - started;
}

int UpdateRig::viewCount(int typeId) const
{
    if (view == nullptr)
        return 0;
    const auto types = view->types();
    return (int)std::count(types.begin(), types.end(), typeId);
}

bool UpdateRig::textShown(const juce::String& text) const
{
    if (view == nullptr)
        return false;
    for (const auto* m : view->received)
        if (const auto* shown = dynamic_cast<const message::TextMessage*>(m))
            if (shown->text == text)
                return true;
    return false;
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
    return viewCount(message::UpdateButtonEnable::typeId) > 0;
}

bool UpdateRig::succeededShown() const
{
    return textShown(succeededText);
}

bool UpdateRig::failedShown() const
{
    return textShown(failedText);
}

int UpdateRig::exitCode() const
{
    return controller != nullptr ? controller->getExitCode() : lastExitCode;
}

int UpdateRig::readsReceived() const
{
    // The command is looked up one byte past commandOffset, as the recorded bytes include the one
    // before the header. Messages too short to hold a command are skipped by the size test.
    constexpr int commandIndex = 1 + midi::sysex::commandOffset;
    int reads = 0;
    for (const auto& received : emulatedPedal->getReceived())
        if (received.bytes.size() > commandIndex &&
            received.bytes[commandIndex] == midi::sysex::readNumber)
            ++reads;
    return reads;
}

void UpdateRig::pressUpdate()
{
    controller->sendMessage(new message::UpdateRequest());
}

void UpdateRig::close()
{
    controller->sendMessage(new message::CloseRequest());
}

void UpdateRig::closeAfter(int typeId, int count)
{
    // Matches already seen are not reset, so set this before the messages to be counted arrive.
    controller->closeType = typeId;
    controller->closeCount = count;
}

} // namespace soak
