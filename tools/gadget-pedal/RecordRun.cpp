/*
 * Records what a host sends to the card and reports it, in two loops that share one deadline: the
 * first waits for input substreams, the second watches the recorder, which reads on its own
 * thread. The ready file comes after the first report, so a script that sees it finds a report if
 * that write succeeded.
 */
#include "tools/gadget-pedal/RecordRun.h"

#include "tools/gadget-pedal/ReportFile.h"

#include <iostream>
#include <memory>
#include <thread>

namespace gadget
{

namespace
{

using Clock = std::chrono::steady_clock;

} // namespace

RecordRun::RecordRun(const PedalOptions& optionsToUse, CardInterface& cardToUse)
    : options(optionsToUse)
    , card(cardToUse)
{
}

int RecordRun::run(const std::function<bool()>& stopRequested)
{
    const auto deadline = options.endOfTimeLimit();
    auto stopping = [&] { return stopRequested() || Clock::now() >= deadline; };
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(pollMs)); };

    std::unique_ptr<SubstreamRecorder> recorder;
    while (!stopping() && recorder == nullptr)
    {
        auto substreams = card.openInputSubstreams();
        if (!substreams.empty())
            recorder = std::make_unique<SubstreamRecorder>(std::move(substreams));
        else
            pause();
    }
    // A recorder without substreams supplies the text, so the keys stay the same: final 1,
    // substreams 0, messages 0.
    if (recorder == nullptr)
        return writeReport(SubstreamRecorder({}).reportText(true)) ? 0 : 1;

    bool ok = writeReport(recorder->reportText(false));
    if (options.readyFile != juce::File() && options.readyFile.create().failed())
    {
        std::cerr << "gadget-pedal: cannot create " << options.readyFile.getFullPathName()
                  << std::endl;
        ok = false;
    }
    size_t written = 0;
    while (!stopping())
    {
        // Records are only ever added, so a changed count is enough to notice new ones. Messages
        // that came before the first report cause one rewrite at the first look, as written starts
        // at 0.
        if (const auto count = recorder->getRecords().size(); count != written)
        {
            ok = writeReport(recorder->reportText(false)) && ok;
            written = count;
        }
        pause();
    }
    return writeReport(recorder->reportText(true)) && ok ? 0 : 1;
}

bool RecordRun::writeReport(const juce::String& text) const
{
    if (options.reportFile == juce::File())
        return true;
    const auto result = ReportFile(options.reportFile).write(text);
    if (result.failed())
        std::cerr << "gadget-pedal: " << result.getErrorMessage() << std::endl;
    return result.wasOk();
}

} // namespace gadget
