// What the system is asked and shown for the span in which the pedal is written, as the
// controller's writing watch tells it: each hold once, withdrawn exactly once however the span
// ends, the taskbar in its order, nothing outside the span, and the same calls whether the
// system takes them or refuses them.
#include "RecordingSeams.h"

#include <gtest/gtest.h>

using namespace apptest;

namespace
{

// The steps a sequence can be built from. The two progress steps carry fixed shares, one inside
// the range and one above full, so a table row needs no numbers of its own.
enum class Event
{
    began,
    progressHalf,
    progressPastFull,
    confirmed,
    failed,
    runEnded
};

void tell(app::DesktopSignals& signals, Event event)
{
    switch (event)
    {
    case Event::began:
        signals.writingBegan();
        break;
    case Event::progressHalf:
        signals.writingProgressed(0.5);
        break;
    // The share lies above 1 on purpose: the sequence that uses it expects "progress 1.00", so a
    // share passed on unclamped would show as "progress 1.05" and fail.
    case Event::progressPastFull:
        signals.writingProgressed(1.05);
        break;
    case Event::confirmed:
        signals.writingEnded(true);
        break;
    case Event::failed:
        signals.writingEnded(false);
        break;
    case Event::runEnded:
        signals.runEnded();
        break;
    }
}

// Flattens the log to one string per call, in call order, so that a single vector comparison
// checks names, arguments, order and count together. A progress call with share 0.5 becomes
// "progress 0.50".
std::vector<std::string> rendered(const SeamLog& log)
{
    std::vector<std::string> result;
    for (const auto& asked : log.calls)
    {
        auto line = asked.call;
        if (asked.call == "progress")
            line += " " + juce::String(asked.share, 2).toStdString();
        // The text itself stays out of the expectations: a call carrying any other non-empty
        // reason renders as "(other reason)" and fails the comparison, while one without a reason
        // gets no suffix.
        if (asked.reason.isNotEmpty())
            line += asked.reason == app::DesktopSignals::reason ? " (reason)" : " (other reason)";
        result.push_back(line);
    }
    return result;
}

// One table row: the events to play, and the complete list of calls they must cause, so an extra
// call fails as surely as a missing one.
struct Sequence
{
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> calls;
};

const std::vector<std::string> begin{"hold (reason)", "keepAwake (reason)", "normal",
                                     "progress 0.00"};
// The holds are expected back in the reverse of the order in which begin takes them.
const std::vector<std::string> release{"allowSleep", "release"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST(DesktopSignals, HoldsOnlyThroughTheSpanAndReleasesOnceHoweverItEnds)
{
    // A row without a verdict ends in "none" with no "flash", and its second runEnded must add
    // nothing. Progress before the span or after the verdict leaves no call either.
    const Sequence sequences[] = {
        {"confirmed",
         {Event::began, Event::progressHalf, Event::confirmed, Event::runEnded},
         joined({begin, {"progress 0.50"}, release, {"none", "flash"}})},
        {"failed after the restart budget took the bar past full",
         {Event::began, Event::progressPastFull, Event::failed, Event::runEnded},
         joined({begin, {"progress 1.00"}, release, {"error", "flash"}})},
        {"run ended without a verdict (a confirmed close, a stop at shut-down)",
         {Event::began, Event::progressHalf, Event::runEnded, Event::runEnded},
         joined({begin, {"progress 0.50"}, release, {"none"}})},
        {"nothing written", {Event::progressHalf, Event::failed, Event::runEnded}, {}},
        {"progress after the verdict",
         {Event::began, Event::confirmed, Event::progressHalf},
         joined({begin, release, {"none", "flash"}})},
        {"told twice that writing began",
         {Event::began, Event::began, Event::failed},
         joined({begin, release, {"error", "flash"}})},
        {"a second update after a failed one",
         {Event::began, Event::failed, Event::began, Event::confirmed},
         joined({begin, release, {"error", "flash"}, begin, release, {"none", "flash"}})},
    };
    for (const auto& sequence : sequences)
        for (const auto answer : {Answer::takes, Answer::refuses})
        {
            SCOPED_TRACE(std::string(sequence.name) + (answer == Answer::takes
                                                           ? ", the system takes every call"
                                                           : ", the system refuses the holds"));
            // Declared outside the inner block, so it can still be read once the signals are gone.
            SeamLog log;
            {
                // The block destroys the signals before the comparison, so calls made by their
                // destructor would be in the log too.
                const auto signals = recordedSignals(log, answer);
                for (const auto event : sequence.events)
                    tell(*signals, event);
            }
            EXPECT_EQ(rendered(log), sequence.calls) << "the signals' end adds nothing";
        }
}
