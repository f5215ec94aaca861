#include "winmm/DriverRig.h"

#include "message/TextMessage.h"
#include "midi/JuceMidiPorts.h"
#include "midi/SysExProtocol.h"
#include "support/MessageLoop.h"
#include "tools/emulator/PedalTimes.h"

#include <thread>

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
    : DriverRig(driverSettingsJson, std::make_shared<const FirmwareClass>(), timingToUse)
{
}

// The application's own wiring of an unattended run, on the computer's MIDI ports.
DriverRig::DriverRig(const juce::String& driverSettingsJson,
                     std::shared_ptr<const FirmwareBaseClass> imageToSend, midi::Timing timingToUse)
    : sentImage(std::move(imageToSend))
    , factory(app::PartFactory::Wiring::of(controller::RunMode::automatic), timingToUse,
              sentImage.get())
{
    StandInDriver::configure(driverSettingsJson);
    parts = std::make_unique<RigParts>(factory, std::make_unique<midi::JuceMidiPorts>(timingToUse),
                                       [this] { ++quits; });
}

DriverRig::~DriverRig()
{
    parts.reset();
    emptyDriver();
}

void DriverRig::start()
{
    factory.start(*parts->controller);
}

bool DriverRig::runToVerdict()
{
    start();
    return waitForVerdict();
}

bool DriverRig::waitForVerdict()
{
    return testsupport::pumpUntil([this] { return quits > 0 && !parts->worker->isThreadRunning(); },
                                  verdictTimeoutMs);
}

juce::StringArray DriverRig::texts() const
{
    juce::StringArray result;
    for (const auto* m : parts->view->received)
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
    closing.endedByItself = parts->worker->stopThread(factory.getTiming().stopTimeoutMs);
    parts->worker.reset();
    closing.milliseconds = juce::Time::getMillisecondCounterHiRes() - started;
    return closing;
}

std::optional<juce::String> readNumber(midi::Midi& link, int polls)
{
    namespace sysex = midi::sysex;
    juce::Array<juce::uint8> reply;
    const auto request =
        sysex::buildRequest(link.getMidiIdHigh(), link.getMidiIdLow(), sysex::readNumber, false);
    if (!link.sendRequest(request, reply, polls))
        return std::nullopt;
    return sysex::readNumberReply(reply, true);
}

std::optional<juce::Array<juce::uint8>>
replyFromThePedalsDevice(midi::Midi& link, const juce::Array<juce::uint8>& wire)
{
    namespace sysex = midi::sysex;
    // Polls enough for a reply spread over many driver callbacks on a loaded machine.
    constexpr int polls = 1000;
    constexpr int requestTimeoutMs = 10000;
    juce::Array<juce::uint8> reply;
    bool answered = false;
    std::thread requester(
        [&]
        {
            const auto request = sysex::buildRequest(link.getMidiIdHigh(), link.getMidiIdLow(),
                                                     sysex::readNumber, false);
            answered = link.sendRequest(request, reply, polls);
        });
    const bool asked = testsupport::pumpUntil(
        []
        {
            const auto pedals = StandInDriver::report().pedals;
            return !pedals.empty() && !pedals[0].commands().empty() &&
                   pedals[0].commands().back() == sysex::readNumber;
        },
        requestTimeoutMs);
    const bool sent = asked && StandInDriver::sendFromDevice("Pivlen boot", wire);
    requester.join();
    if (!sent || !answered)
        return std::nullopt;
    return reply;
}

void emptyDriver()
{
    // The ports close as they are deleted; what they posted on the way is dropped.
    testsupport::pumpPending();
    StandInDriver::configure("{}");
}

} // namespace winmmtest
