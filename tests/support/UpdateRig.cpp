#include "UpdateRig.h"

#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/ProgressUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonDisable.h"
#include "message/UpdateRequest.h"
#include "midi/Midi.h"
#include "support/MessageLoop.h"
#include "tools/emulator/ImageMessages.h"

namespace endtoend
{

namespace
{
constexpr int verdictTimeoutMs = 120000;
} // namespace

const juce::String UpdateRig::successText = "Firmware upgrade successful";
const juce::String UpdateRig::failureText =
    "Firmware upgrade failed. Please try again by closing FW Updater and then rerun";

emulator::PedalSettings UpdateRig::healthyPedal()
{
    emulator::PedalSettings settings;
    settings.midiId = imageMidiId();
    settings.newNumber = FirmwareClass().getSvnNumber();
    settings.times = settings.times.scaled(timeFactor);
    return settings;
}

juce::uint16 UpdateRig::imageMidiId()
{
    const FirmwareClass image;
    return (juce::uint16)((image.getData()[4] << 8) | image.getData()[5]);
}

UpdateRig::UpdateRig(Options optionsToUse)
    : options(std::move(optionsToUse))
{
    if (options.pedal)
        connectPedal(*options.pedal);

    firmware = std::make_unique<FirmwareClass>();
    controller = std::make_unique<controller::Controller>([this] { ++quits; });
    view = std::make_unique<RecordingView>(controller.get());
    model = std::make_unique<model::Model>(controller.get(), firmware.get(), true);
    link = std::make_unique<ObservedLink>(std::make_unique<midi::Midi>(
        std::make_unique<emulator::VirtualMidiPorts>(ports), false, options.timing));
    downloader =
        std::make_unique<downloader::Downloader>(controller.get(), link.get(), options.automatic,
                                                 options.waitForAcks, false, true, options.timing);

    controller->setModel(model.get());
    controller->setView(view.get());
    controller->setDownloader(downloader.get());
}

UpdateRig::~UpdateRig()
{
    downloader.reset();
    link.reset();
    model.reset();
    view.reset();
    firmware.reset();
    controller.reset();
}

void UpdateRig::start()
{
    controller->start(!options.automatic);
}

bool UpdateRig::waitForDeviceAnswer()
{
    return testsupport::pumpUntil(
        [this]
        {
            return viewCount(message::DeviceFound::typeId) +
                       viewCount(message::DeviceNotFound::typeId) >
                   0;
        },
        verdictTimeoutMs);
}

void UpdateRig::pressUpdate()
{
    controller->sendMessage(new message::UpdateRequest());
}

bool UpdateRig::runToVerdict()
{
    return testsupport::pumpUntil(
        [this]
        {
            const auto shown = texts();
            const bool verdict = shown.contains(successText) || shown.contains(failureText);
            return verdict && !downloader->isThreadRunning() && (!options.automatic || quits > 0);
        },
        verdictTimeoutMs);
}

void UpdateRig::deliverPending()
{
    const int before = view->received.size();
    view->sendMessage(new message::UpdateButtonDisable());
    testsupport::pumpUntil([&] { return view->received.size() > before; }, verdictTimeoutMs);
    view->received.removeLast();
}

void UpdateRig::connectPedal(const emulator::PedalSettings& settings)
{
    pedals.push_back(std::make_unique<emulator::PedalEmulator>(ports, settings));
}

double UpdateRig::deleteWorker()
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    downloader.reset();
    return juce::Time::getMillisecondCounterHiRes() - started;
}

juce::StringArray UpdateRig::texts() const
{
    juce::StringArray result;
    for (const auto* m : view->received)
        if (const auto* text = dynamic_cast<const message::TextMessage*>(m))
            result.add(text->text);
    return result;
}

std::vector<double> UpdateRig::progress() const
{
    std::vector<double> result;
    for (const auto* m : view->received)
        if (const auto* update = dynamic_cast<const message::ProgressUpdate*>(m))
            result.push_back(update->progress);
    return result;
}

int UpdateRig::viewCount(int typeId) const
{
    int n = 0;
    for (const auto* m : view->received)
        n += m->getType() == typeId ? 1 : 0;
    return n;
}

juce::String UpdateRig::lastPortName() const
{
    const auto* found = view->last<message::DeviceFound>();
    return found != nullptr ? found->portName : juce::String();
}

std::vector<Bytes> UpdateRig::imageMessages() const
{
    return emulator::imageMessages(firmware->getData(), firmware->getSize());
}

} // namespace endtoend
