#include "tools/gadget-pedal/GapStatistics.h"

#include <algorithm>

namespace gadget
{

GapStatistics GapStatistics::of(const std::vector<Clock::time_point>& moments)
{
    GapStatistics statistics;
    if (moments.size() < 2)
        return statistics;

    std::vector<double> gaps;
    for (size_t i = 1; i < moments.size(); ++i)
        gaps.push_back(
            std::chrono::duration<double, std::milli>(moments[i] - moments[i - 1]).count());
    std::sort(gaps.begin(), gaps.end());

    const auto middle = gaps.size() / 2;
    statistics.count = (int)gaps.size();
    statistics.minMs = gaps.front();
    statistics.maxMs = gaps.back();
    statistics.medianMs =
        gaps.size() % 2 == 1 ? gaps[middle] : (gaps[middle - 1] + gaps[middle]) / 2.0;
    return statistics;
}

} // namespace gadget
