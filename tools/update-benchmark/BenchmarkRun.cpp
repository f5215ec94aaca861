/*
 * Runs one firmware update through the application's own parts against an emulated pedal, and
 * prints its time beside the least the protocol's pauses allow. The constructor puts the pedal on
 * in-memory ports and builds the parts on the same ports. execute turns the message loop, presses
 * the button in an interactive run and stores the measured times; printReport reads those and the
 * pedal's received messages, so it belongs after an execute that returned true. The view is the
 * link between them: it holds the status text by which finished knows the end.
 */
#include "BenchmarkRun.h"

#include "LatencyProbe.h"
#include "ProcessCpuTime.h"
#include "controller/StatusText.h"
#include "firmware/ImageLayout.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonEnable.h"
#include "message/UpdateRequest.h"
#include "midi/SysExProtocol.h"

#include <algorithm>
#include <iomanip>
#include <vector>

namespace benchmark
{

namespace
{
// Also the length of each turn of the message loop in execute, so the end is noticed within about
// one such turn.
constexpr int probeEveryMs = 5;
// Every message of the image but the first, StartUpdate, is paced by the data pause.
constexpr int dataMessages = firmware::ImageLayout::messageCount - 1;
// The search at start-up and the one right before the erase: at least a probe pause each.
constexpr int searchesBeforeTheErase = 2;

double millisecondsBetween(std::chrono::steady_clock::time_point from,
                           std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The command's offset counts from behind the start byte, hence the 1 added. A message too short
// to have a command gives -1, which no byte can equal.
bool isImageMessage(const juce::Array<juce::uint8>& bytes)
{
    const int command =
        bytes.size() > 1 + midi::sysex::commandOffset ? bytes[1 + midi::sysex::commandOffset] : -1;
    return command == midi::sysex::startUpdate || command == midi::sysex::dataBlock;
}
} // namespace

/** Keeps only the last status text the controller shows. */
class BenchmarkRun::VerdictView : public view::ViewInterface
{
public:
    using ViewInterface::ViewInterface;

    void onMessage(const message::BaseMessage& m) override
    {
        if (const auto* text = dynamic_cast<const message::TextMessage*>(&m))
            lastText = text->text;
        // Stays set once seen: execute looks at it only between turns of the loop.
        if (m.getType() == message::UpdateButtonEnable::typeId)
            updateEnabled = true;
    }

    juce::String lastText;
    bool updateEnabled = false;
};

// timing refers to what factory returns, so factory has to stay declared before it.
BenchmarkRun::BenchmarkRun(controller::RunMode mode)
    : automatic(mode == controller::RunMode::automatic)
    , factory(mode, midi::Timing())
    , timing(factory.getTiming())
{
    // The emulated pedal gets the MIDI id read from the firmware class instead of a fixed one.
    emulator::PedalSettings settings;
    settings.midiId = model::Model::readMidiId(FirmwareClass());
    pedal = std::make_unique<emulator::PedalEmulator>(ports, settings);

    parts = std::make_unique<RunParts>(factory, std::make_unique<emulator::VirtualMidiPorts>(ports),
                                       [this] { quitRequested = true; });
}

// The parts go first: the worker's thread and the link use the ports the pedal is on.
BenchmarkRun::~BenchmarkRun()
{
    parts.reset();
    pedal.reset();
}

// A timeout returns false and leaves elapsedMs and worstMessageLatencyMs at zero. The limit is
// tested between turns of the loop, so one long turn can overrun it.
bool BenchmarkRun::execute(int timeoutMs)
{
    // Created before the clock starts, so the start of the controller is under measurement too.
    LatencyProbe probe(probeEveryMs);
    probeIntervalMs = probe.intervalMs();

    const double started = juce::Time::getMillisecondCounterHiRes();
    factory.start(*parts->controller);
    // An automatic run counts as pressed from the outset, so no UpdateRequest is sent for it.
    bool pressed = automatic;
    auto* messageManager = juce::MessageManager::getInstance();
    while (!finished())
    {
        if (juce::Time::getMillisecondCounterHiRes() - started > timeoutMs)
            return false;
        messageManager->runDispatchLoopUntil(probeEveryMs);
        // The panel's button press, once the pedal has been found in boot mode.
        if (!pressed && parts->view->updateEnabled)
        {
            parts->controller->sendMessage(new message::UpdateRequest());
            pressed = true;
        }
    }
    elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
    worstMessageLatencyMs = probe.worstLatencyMs();
    return true;
}

bool BenchmarkRun::finished() const
{
    const auto& lastText = parts->view->lastText;
    const bool verdict =
        lastText == controller::statusText::succeeded || lastText == controller::statusText::failed;
    // The verdict text can show while the worker still runs, so its thread must have ended too.
    return verdict && !parts->worker->isThreadRunning() && (!automatic || quitRequested);
}

// The sum of the pauses alone, without any time for sending or computing. The reconnect pause
// counts once for the restart and once per search asked: with 3 searches, four times.
double BenchmarkRun::floorMs() const
{
    const double dataPauseMs = automatic ? timing.autoDataPauseMs : timing.dataPauseMs;
    return searchesBeforeTheErase * timing.probePauseMs + timing.eraseTicks * timing.erasePauseMs +
           dataMessages * dataPauseMs + timing.reconnectPauseMs +
           parts->worker->searchesAsked() * timing.reconnectPauseMs;
}

void BenchmarkRun::printReport(std::ostream& out) const
{
    std::vector<double> gaps;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    for (const auto& m : pedal->getReceived())
        if (isImageMessage(m.bytes))
            arrivals.push_back(m.arrival);
    // Starts at 2 to leave out the step from StartUpdate to the first data message, which spans
    // the erase. So 10 arrivals give 8 gaps, and fewer than 3 give none.
    for (size_t i = 2; i < arrivals.size(); ++i)
        gaps.push_back(millisecondsBetween(arrivals[i - 1], arrivals[i]));
    // Sorted for the report: front is the shortest, back the worst, and the middle index the
    // median (of 4 gaps, the third shortest).
    std::sort(gaps.begin(), gaps.end());

    const double dataPauseMs = automatic ? timing.autoDataPauseMs : timing.dataPauseMs;
    // Covers the whole process, so the emulated pedal and the latency probe are in it as well.
    const auto cpu = ProcessCpuTime::now();
    out << std::fixed << std::setprecision(3);
    out << "Pivlen update benchmark (" << (automatic ? "automatic" : "interactive")
        << " run, documented timing, emulated pedal)\n";
    out << "result:                 " << parts->view->lastText << " (exit code "
        << parts->controller->getExitCode() << ")\n";
    out << "image messages sent:    " << arrivals.size() << "\n";
    out << "total time:             " << elapsedMs / 1000.0 << " s\n";
    out << "protocol floor:         " << floorMs() / 1000.0 << " s (" << searchesBeforeTheErase
        << " probes x " << timing.probePauseMs / 1000.0 << " + erase " << timing.eraseTicks << " x "
        << timing.erasePauseMs / 1000.0 << " + data " << dataMessages << " x "
        << dataPauseMs / 1000.0 << " + restart pause " << timing.reconnectPauseMs / 1000.0 << " + "
        << parts->worker->searchesAsked() << " searches x " << timing.reconnectPauseMs / 1000.0
        << ")\n";
    out << "ratio total/floor:      " << elapsedMs / floorMs() << "\n";
    if (!gaps.empty())
        out << "data message gaps:      median " << gaps[gaps.size() / 2] << " ms, worst "
            << gaps.back() << " ms, shortest " << gaps.front() << " ms (" << gaps.size()
            << " gaps)\n";
    out << "message thread blocked: at most " << worstMessageLatencyMs << " ms (probe every "
        << probeIntervalMs << " ms)\n";
    out << "CPU time used:          " << cpu.userSeconds + cpu.systemSeconds << " s (user "
        << cpu.userSeconds << " s, system " << cpu.systemSeconds << " s)\n";
}

} // namespace benchmark
