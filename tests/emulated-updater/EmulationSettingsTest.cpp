/*
 * Checks how emulation settings are read from named text values and turned into an updater timing
 * and a pedal configuration. readFrom hands EmulationSettings::read a lookup over a map, so a test
 * states its variables in one line and shares no state with the next. Expected times come from
 * default-constructed midi::Timing, PedalSettings and PedalTimes objects, not from literals, so a
 * changed default needs no change here. A value that cannot be used must leave the default in
 * place and add one entry to problems.
 */
#include "tools/emulated-updater/EmulationSettings.h"

#include <gtest/gtest.h>

#include <map>

using emulated::EmulationSettings;

namespace
{

EmulationSettings readFrom(const std::map<std::string, juce::String>& variables)
{
    return EmulationSettings::read(
        [&](const char* name)
        {
            const auto found = variables.find(name);
            // A name missing from the map gives an empty string, which has to count as not set:
            // the first test expects no problem from it.
            return found != variables.end() ? found->second : juce::String();
        });
}

constexpr juce::uint16 imageId = 0x2A4B;
constexpr juce::int32 imageNumber = 268502092;

} // namespace

TEST(EmulationSettings, NothingSetIsAHealthyPedalInBootModeAtTheDocumentedTiming)
{
    const auto settings = readFrom({});

    EXPECT_TRUE(settings.problems.isEmpty());
    EXPECT_TRUE(settings.hasPedal());
    EXPECT_EQ(settings.snapshotFile, juce::File());
    const auto timing = settings.timing();
    const midi::Timing documented;
    EXPECT_EQ(timing.dataPauseMs, documented.dataPauseMs);
    EXPECT_EQ(timing.stopTimeoutMs, documented.stopTimeoutMs);
    EXPECT_EQ(timing.shutdownPauseMs, documented.shutdownPauseMs);

    const auto pedal = settings.pedalSettings(imageId, imageNumber);
    const emulator::PedalSettings healthy;
    EXPECT_EQ(pedal.midiId, imageId);
    EXPECT_EQ(pedal.newNumber, imageNumber);
    EXPECT_TRUE(pedal.bootMode);
    EXPECT_TRUE(pedal.returnsAfterRestart);
    EXPECT_EQ(pedal.wrongNumberReads, 0);
    // A negative count is the healthy state; the vanishing pedal in the next test must have one
    // above zero.
    EXPECT_LT(pedal.vanishAfterBlocks, 0);
    EXPECT_EQ(pedal.times.eraseMs, healthy.times.eraseMs);
}

TEST(EmulationSettings, EachPedalNameChoosesItsFault)
{
    struct Case
    {
        const char* name;
        std::function<bool(const emulator::PedalSettings&)> hasFault;
    };
    const std::vector<Case> cases{
        {"boot", [](const auto& p) { return p.bootMode && p.returnsAfterRestart; }},
        {"normal", [](const auto& p) { return !p.bootMode; }},
        {"no-return", [](const auto& p) { return !p.returnsAfterRestart; }},
        {"old-number",
         [](const auto& p)
         {
             // All three conditions count: the number is wrong on every read, it is the one
             // installed before, and it differs from the image's, as otherwise the update would
             // look successful.
             return p.wrongNumberReads == emulator::PedalSettings::always &&
                    p.wrongNumber == p.installedNumber && p.wrongNumber != p.newNumber;
         }},
        {"vanishing", [](const auto& p) { return p.vanishAfterBlocks > 0; }},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const auto settings = readFrom({{"PIVLEN_EMULATED_PEDAL", testCase.name}});
        EXPECT_TRUE(settings.problems.isEmpty());
        EXPECT_TRUE(settings.hasPedal());
        EXPECT_TRUE(testCase.hasFault(settings.pedalSettings(imageId, imageNumber)));
    }

    EXPECT_FALSE(readFrom({{"PIVLEN_EMULATED_PEDAL", "absent"}}).hasPedal());
}

TEST(EmulationSettings, TimeScaleShrinksTheUpdaterAndThePedalAlike)
{
    const auto settings = readFrom({{"PIVLEN_EMULATED_TIME_SCALE", " 0.1 "}});

    EXPECT_TRUE(settings.problems.isEmpty());
    EXPECT_EQ(settings.timing().dataPauseMs, midi::Timing().scaled(0.1).dataPauseMs);
    // The equality above would also hold if scaling did nothing; this shows that 0.1 really
    // shortens the pause.
    EXPECT_LT(settings.timing().dataPauseMs, midi::Timing().dataPauseMs);
    EXPECT_EQ(settings.pedalSettings(imageId, imageNumber).times.eraseMs,
              emulator::PedalTimes().scaled(0.1).eraseMs);
}

TEST(EmulationSettings, UnusableValuesKeepTheDefaultAndAreReported)
{
    // "0.5x" starts with a valid number, 1e999 overflows a double, and nan compares false with any
    // bound, so a plain "<= 0" check would let it through.
    const std::vector<std::pair<const char*, juce::String>> cases{
        {"PIVLEN_EMULATED_PEDAL", "turbo"},     {"PIVLEN_EMULATED_PEDAL", "boot mode"},
        {"PIVLEN_EMULATED_TIME_SCALE", "0"},    {"PIVLEN_EMULATED_TIME_SCALE", "-2"},
        {"PIVLEN_EMULATED_TIME_SCALE", "fast"}, {"PIVLEN_EMULATED_TIME_SCALE", "1e999"},
        {"PIVLEN_EMULATED_TIME_SCALE", "nan"},  {"PIVLEN_EMULATED_TIME_SCALE", "0.5x"},
    };
    for (const auto& [name, value] : cases)
    {
        SCOPED_TRACE(juce::String(name) + "=" + value);
        const auto settings = readFrom({{name, value}});
        EXPECT_EQ(settings.problems.size(), 1);
        EXPECT_TRUE(settings.problems[0].startsWith(name));
        // Both defaults are checked in each case, so a bad value of one variable must not disturb
        // the other.
        EXPECT_EQ(settings.pedal, EmulationSettings::Pedal::boot);
        EXPECT_EQ(settings.timeScale, 1.0);
    }
}

TEST(EmulationSettings, SnapshotPathIsTakenFromTheWorkingFolder)
{
    const auto settings = readFrom({{"PIVLEN_EMULATED_SNAPSHOT", "shots/final.png"}});

    EXPECT_EQ(settings.snapshotFile,
              juce::File::getCurrentWorkingDirectory().getChildFile("shots/final.png"));
}
