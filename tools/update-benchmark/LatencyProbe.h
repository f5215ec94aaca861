#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace benchmark
{

/** Measures how long the message thread is kept from delivering messages: a thread of its
    own posts a message every few milliseconds, and each delivery notes how long it waited
    in the queue. */
class LatencyProbe
{
public:
    explicit LatencyProbe(int intervalMs);
    ~LatencyProbe();

    double worstLatencyMs() const;
    int intervalMs() const { return interval; }

private:
    struct Shared
    {
        std::atomic<double> worstMs{0.0};
    };

    void postProbes();

    const int interval;
    const std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::atomic<bool> stopping{false};
    std::thread poster;
};

} // namespace benchmark
