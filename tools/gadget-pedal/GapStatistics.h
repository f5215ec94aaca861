#pragma once

#include <chrono>
#include <vector>

namespace gadget
{

/** The gaps between consecutive moments (the arrivals of the data blocks, as the pedal saw
    them): how many, the shortest, the median (of an even count, the mean of the two middle
    ones) and the longest, in milliseconds. All zero with fewer than two moments. */
struct GapStatistics
{
    using Clock = std::chrono::steady_clock;

    int count = 0;
    double minMs = 0.0;
    double medianMs = 0.0;
    double maxMs = 0.0;

    static GapStatistics of(const std::vector<Clock::time_point>& moments);
};

} // namespace gadget
