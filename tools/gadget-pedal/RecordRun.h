#pragma once

#include "tools/gadget-pedal/PedalOptions.h"
#include "tools/gadget-pedal/SubstreamRecorder.h"

#include <functional>

namespace gadget
{

/** A run of the tool in --record-only mode, for another maker's device beside the pedal:

    1. It waits, looking every pollMs, for the card and opens all its input substreams
       (CardInterface::openInputSubstreams).
    2. It records what reaches them (SubstreamRecorder), writes the report and then touches
       the ready file; the report is rewritten whenever a message was added.
    3. Asked to stop, or at the time limit, it writes the report a last time, marked final
       (with no record at all when the card never came).

    Called from one thread. */
class RecordRun
{
public:
    RecordRun(const PedalOptions& options, CardInterface& card);

    /** Returns 0, or 1 when a report or the ready file could not be written. */
    int run(const std::function<bool()>& stopRequested);

    static constexpr int pollMs = 5;

private:
    bool writeReport(const juce::String& text) const;

    const PedalOptions options;
    CardInterface& card;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecordRun)
};

} // namespace gadget
