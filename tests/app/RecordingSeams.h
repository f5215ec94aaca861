#pragma once

#include "app/DesktopSignals.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apptest
{

/** One call into a seam of app::DesktopSignals, with where the run was when it came. */
struct Asked
{
    /** "hold", "release" (end of session), "keepAwake", "allowSleep" (power), "normal",
        "error", "none" (the taskbar button's state), "progress", "flash". */
    std::string call;
    juce::String reason;
    double share = 0.0;
    /** Filled by the log's moment, when it has one. */
    int startsReceived = 0;
    int blocksReceived = 0;
    bool verdictShown = false;
};

/** Every call the three recording seams below were asked, in order. */
class SeamLog
{
public:
    /** Where the run is now: fills the counts and the verdict of a call. */
    std::function<void(Asked&)> moment;

    void note(std::string call, const juce::String& reason = {}, double share = 0.0)
    {
        Asked asked{std::move(call), reason, share};
        if (moment)
            moment(asked);
        calls.push_back(asked);
    }

    int count(const std::string& call) const
    {
        int n = 0;
        for (const auto& asked : calls)
            n += asked.call == call ? 1 : 0;
        return n;
    }

    /** The calls of these names, in order. */
    std::vector<std::string> namesOf(const std::vector<std::string>& names) const
    {
        std::vector<std::string> result;
        for (const auto& asked : calls)
            for (const auto& name : names)
                if (asked.call == name)
                    result.push_back(asked.call);
        return result;
    }

    std::vector<Asked> calls;
};

/** What a seam answers: the system took the call, or refused it. */
enum class Answer
{
    takes,
    refuses
};

class RecordingEndSessionBlock : public app::EndSessionBlockInterface
{
public:
    RecordingEndSessionBlock(SeamLog& logToUse, Answer answerToUse)
        : log(logToUse)
        , answer(answerToUse)
    {
    }
    bool hold(const juce::String& reason) override
    {
        log.note("hold", reason);
        return answer == Answer::takes;
    }
    void release() override { log.note("release"); }

private:
    SeamLog& log;
    const Answer answer;
};

class RecordingPowerRequest : public app::PowerRequestInterface
{
public:
    RecordingPowerRequest(SeamLog& logToUse, Answer answerToUse)
        : log(logToUse)
        , answer(answerToUse)
    {
    }
    bool keepAwake(const juce::String& reason) override
    {
        log.note("keepAwake", reason);
        return answer == Answer::takes;
    }
    void allowSleep() override { log.note("allowSleep"); }

private:
    SeamLog& log;
    const Answer answer;
};

class RecordingTaskbarButton : public app::TaskbarButtonInterface
{
public:
    explicit RecordingTaskbarButton(SeamLog& logToUse)
        : log(logToUse)
    {
    }
    void showState(State state) override
    {
        log.note(state == State::normal ? "normal" : state == State::error ? "error" : "none");
    }
    void showProgress(double share) override { log.note("progress", {}, share); }
    void flashUnlessInFront() override { log.note("flash"); }

private:
    SeamLog& log;
};

/** The application's signals on the three recorders. */
inline std::unique_ptr<app::DesktopSignals> recordedSignals(SeamLog& log,
                                                            Answer answer = Answer::takes)
{
    return std::make_unique<app::DesktopSignals>(
        std::make_unique<RecordingEndSessionBlock>(log, answer),
        std::make_unique<RecordingPowerRequest>(log, answer),
        std::make_unique<RecordingTaskbarButton>(log));
}

} // namespace apptest
