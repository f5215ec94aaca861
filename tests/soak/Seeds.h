#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace soak
{

/** The seeds a test draws its random runs or moments from. By default they are fixed, so that
    every CI run draws the same and a failure comes back on the next run; the test prints the
    seed with a failure. New draws are asked for by hand, through the environment, under the
    test's prefix:
      <prefix>_SEED=<n>        just that seed (replays a failure)
      <prefix>_RUNS=<n>        how many seeds (the test's default otherwise)
      <prefix>_FIRST_SEED=<n>  the first of them (1 otherwise); the others count up from it */
struct Seeds
{
    static std::vector<juce::int64> fromEnvironment(const juce::String& prefix, int defaultRuns);

    /** Spreads neighbouring seeds over the whole range: juce::Random's first values after a
        small seed are all small too. Seed a juce::Random with this, not with the seed. */
    static juce::int64 scatter(juce::int64 seed);
};

} // namespace soak
