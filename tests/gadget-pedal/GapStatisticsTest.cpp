/*
 * Feeds lists of time points to GapStatistics::of and compares the count, minimum, median and
 * maximum it returns. Moments are written as milliseconds and turned into clock times by
 * momentsAt, so each row can be checked by hand.
 */
#include "tools/gadget-pedal/GapStatistics.h"

#include <gtest/gtest.h>

namespace
{

using gadget::GapStatistics;
using Clock = GapStatistics::Clock;

// Places each moment relative to a single reading of the clock, so the gaps depend on the table
// alone and not on how fast the loop runs.
std::vector<Clock::time_point> momentsAt(const std::vector<double>& ms)
{
    const auto origin = Clock::now();
    std::vector<Clock::time_point> moments;
    for (const double at : ms)
        moments.push_back(origin + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double, std::milli>(at)));
    return moments;
}

} // namespace

TEST(GapStatistics, GivesTheShortestMedianAndLongestGapBetweenConsecutiveMoments)
{
    const struct
    {
        const char* name;
        std::vector<double> atMs;
        int count;
        // For 0, 40, 65, 172 the gaps are 40, 25, 107, sorted 25, 40, 107, median 40. The even row
        // sorts to 25, 40, 40.5, 44.5, median (40 + 40.5) / 2 = 40.25.
        double minMs, medianMs, maxMs;
    } cases[] = {
        {"none", {}, 0, 0.0, 0.0, 0.0},
        {"one moment has no gap", {5.0}, 0, 0.0, 0.0, 0.0},
        {"one gap", {5.0, 45.5}, 1, 40.5, 40.5, 40.5},
        {"an odd count: the middle gap of the sorted ones",
         {0.0, 40.0, 65.0, 172.0},
         3,
         25.0,
         40.0,
         107.0},
        {"an even count: the mean of the two middle ones",
         {0.0, 40.0, 80.5, 105.5, 150.0},
         4,
         25.0,
         40.25,
         44.5},
        {"moments at the same time", {10.0, 10.0, 10.0}, 2, 0.0, 0.0, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto gaps = GapStatistics::of(momentsAt(c.atMs));
        EXPECT_EQ(gaps.count, c.count);
        // The clock's own rounding of each moment, far below what a report shows.
        constexpr double clockRounding = 1e-3;
        EXPECT_NEAR(gaps.minMs, c.minMs, clockRounding);
        EXPECT_NEAR(gaps.medianMs, c.medianMs, clockRounding);
        EXPECT_NEAR(gaps.maxMs, c.maxMs, clockRounding);
    }
}
