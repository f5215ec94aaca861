#include "midi/DriverCallThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace midi
{

struct DriverCallThread::Job
{
    Call call;
    bool started = false;
    bool done = false;
    unsigned int result = 0;
};

struct DriverCallThread::State
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> jobs;
    std::function<void()> cleanUp;
    bool quit = false;
};

DriverCallThread::DriverCallThread(int bound, std::function<void()> beforeBegin)
    : boundMs(bound)
    , state(std::make_shared<State>())
{
    // Detached: the thread keeps the state alive for as long as it runs, which for a thread
    // stuck in the driver may be the rest of the process.
    std::thread(serve, state, std::move(beforeBegin)).detach();
}

DriverCallThread::~DriverCallThread()
{
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        state->quit = true;
    }
    state->changed.notify_all();
}

void DriverCallThread::serve(std::shared_ptr<State> state, std::function<void()> beforeBegin)
{
    std::unique_lock<std::mutex> guard(state->lock);
    for (;;)
    {
        state->changed.wait(guard,
                            [&] { return state->quit || !state->jobs.empty() || state->cleanUp; });
        if (state->cleanUp)
        {
            const auto cleanUp = std::move(state->cleanUp);
            state->cleanUp = nullptr;
            guard.unlock();
            cleanUp();
            guard.lock();
            continue;
        }
        if (state->quit)
            return;
        if (beforeBegin)
        {
            guard.unlock();
            beforeBegin();
            guard.lock();
            // Given up on meanwhile: it must not reach the driver.
            if (state->jobs.empty())
                continue;
        }
        auto job = state->jobs.front();
        state->jobs.pop_front();
        job->started = true;
        state->changed.notify_all();

        guard.unlock();
        const auto result = job->call();
        guard.lock();

        job->result = result;
        job->done = true;
        state->changed.notify_all();
    }
}

void DriverCallThread::cleanUpWhenFree(std::function<void()> cleanUp)
{
    jassert(stuck);
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        state->cleanUp = std::move(cleanUp);
    }
    state->changed.notify_all();
}

std::optional<unsigned int> DriverCallThread::run(Call call)
{
    if (stuck)
        return std::nullopt;

    auto job = std::make_shared<Job>();
    job->call = std::move(call);
    std::unique_lock<std::mutex> guard(state->lock);
    state->jobs.push_back(job);
    state->changed.notify_all();

    const auto bound = std::chrono::milliseconds(boundMs);
    if (!state->changed.wait_for(guard, bound * beginBoundFactor, [&] { return job->started; }))
    {
        // Never begun: it must not reach the driver later, after its caller has given up.
        state->jobs.clear();
        stuck = true;
        return std::nullopt;
    }
    if (!state->changed.wait_for(guard, bound, [&] { return job->done; }))
    {
        stuck = true;
        return std::nullopt;
    }
    return job->result;
}

} // namespace midi
