/*
 * Reads the seeds of a test from the environment and mixes a seed into a well-spread value for a
 * random generator.
 */
#include "Seeds.h"

namespace soak
{

std::vector<juce::int64> Seeds::fromEnvironment(const juce::String& prefix, int defaultRuns)
{
    const auto setting = [&prefix](const char* name, const juce::String& otherwise)
    { return juce::SystemStats::getEnvironmentVariable(prefix + name, otherwise); };

    const auto only = setting("_SEED", {});
    // A single seed wins over the run count and the first seed.
    if (only.isNotEmpty())
        return {only.getLargeIntValue()};

    const int runs = setting("_RUNS", juce::String(defaultRuns)).getIntValue();
    const auto first = setting("_FIRST_SEED", "1").getLargeIntValue();
    std::vector<juce::int64> seeds;
    for (int i = 0; i < runs; ++i)
        seeds.push_back(first + i);
    return seeds;
}

juce::int64 Seeds::scatter(juce::int64 seed)
{
    // Unsigned, so overflow wraps; every step is reversible, so different seeds stay different.
    auto z = (juce::uint64)seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (juce::int64)(z ^ (z >> 31));
}

} // namespace soak
