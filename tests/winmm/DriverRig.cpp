#include "winmm/DriverRig.h"

#include "app/PartFactory.h"
#include "message/TextMessage.h"
#include "midi/JuceMidiPorts.h"
#include "support/MessageLoop.h"
#include "tools/emulator/PedalTimes.h"

namespace winmmtest
{

namespace
{
constexpr int verdictTimeoutMs = 120000;
} // namespace

juce::String DriverRig::pedal(const juce::String& moreKeys)
{
    const auto times = emulator::PedalTimes().scaled(timeFactor);
    return "{\"eraseMs\": " + juce::String(times.eraseMs) +
           ", \"blockWriteMs\": " + juce::String(times.blockWriteMs) +
           ", \"restartMs\": " + juce::String(times.restartMs) +
           (moreKeys.isEmpty() ? juce::String() : ", " + moreKeys) + "}";
}

midi::Timing DriverRig::timing()
{
    auto timing = midi::Timing().scaled(timeFactor);
    // Under Wine on a loaded machine the driver's thread now and then stalls for a good part
    // of a shrunk time-out: the port would take the device for gone.
    timing.sendDoneTimeoutMs = midi::Timing().sendDoneTimeoutMs;
    return timing;
}

DriverRig::DriverRig(const juce::String& driverSettingsJson, midi::Timing timingToUse)
    : stopTimeoutMs(timingToUse.stopTimeoutMs)
{
    StandInDriver::configure(driverSettingsJson);

    // The application's own wiring of an unattended run, on the computer's MIDI ports.
    const app::PartFactory factory(app::PartFactory::Mode::automatic, timingToUse);
    firmware = factory.createFirmware();
    controller = factory.createController([this] { ++quits; });
    view = std::make_unique<RecordingView>(controller.get());
    model = factory.createModel(controller.get(), firmware.get());
    link = factory.createLink(std::make_unique<midi::JuceMidiPorts>(timingToUse));
    downloader = factory.createWorker(controller.get(), link.get());
    app::PartFactory::attach(*controller, model.get(), view.get(), downloader.get());
}

DriverRig::~DriverRig()
{
    downloader.reset();
    link.reset();
    model.reset();
    view.reset();
    firmware.reset();
    controller.reset();
    emptyDriver();
}

void DriverRig::start()
{
    controller->start(false);
}

bool DriverRig::runToVerdict()
{
    start();
    return waitForVerdict();
}

bool DriverRig::waitForVerdict()
{
    return testsupport::pumpUntil([this] { return quits > 0 && !downloader->isThreadRunning(); },
                                  verdictTimeoutMs);
}

juce::StringArray DriverRig::texts() const
{
    juce::StringArray result;
    for (const auto* m : view->received)
        if (const auto* text = dynamic_cast<const message::TextMessage*>(m))
            result.add(text->text);
    return result;
}

DriverRig::Closing DriverRig::deleteWorker()
{
    Closing closing;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The destructor stops the thread with the same time-out; stopping it first tells
    // whether it ended by itself.
    closing.endedByItself = downloader->stopThread(stopTimeoutMs);
    downloader.reset();
    closing.milliseconds = juce::Time::getMillisecondCounterHiRes() - started;
    return closing;
}

void emptyDriver()
{
    testsupport::pumpUntil([] { return StandInDriver::report().openHandles == 0; }, 5000);
    StandInDriver::configure("{}");
}

} // namespace winmmtest
