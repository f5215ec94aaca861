/*
 * Parses command lines with PedalOptions::parse and checks the options, the emulator settings
 * derived from them by pedalSettings, and the problem text. An empty problem means the line was
 * accepted. The tests cover the defaults, each flag's effect, the refusals with their exact
 * wording, and the usage text.
 */
#include "tools/gadget-pedal/PedalOptions.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using gadget::PedalOptions;

// Splits at spaces with no quote characters, so a value in these tables cannot itself contain a
// space.
juce::StringArray arguments(const char* line)
{
    return juce::StringArray::fromTokens(line, " ", "");
}

} // namespace

TEST(PedalOptions, DefaultsAreTheEmulatorsPedalBehindThePedalsGadget)
{
    juce::String problem;
    // No arguments at all is a valid command line.
    const auto options = PedalOptions::parse({}, problem);
    EXPECT_TRUE(problem.isEmpty()) << problem;

    const FirmwareClass image;
    const auto settings = options.pedalSettings(image);
    // The emulator's own defaults serve as the expected values, so a change to its times or
    // installed number needs no edit here.
    const emulator::PedalSettings emulatorDefaults;
    // The id and the new number come from the image and not from a flag.
    EXPECT_EQ(settings.midiId, model::Model::readMidiId(image));
    EXPECT_EQ(settings.newNumber, image.getSvnNumber());
    EXPECT_EQ(settings.installedNumber, emulatorDefaults.installedNumber);
    EXPECT_TRUE(settings.bootMode);
    EXPECT_EQ(settings.bootPortName, "Pivlen boot");
    EXPECT_EQ(settings.normalPortName, "Pivlen");
    EXPECT_EQ(settings.times.eraseMs, emulatorDefaults.times.eraseMs);
    EXPECT_EQ(settings.times.blockWriteMs, emulatorDefaults.times.blockWriteMs);
    EXPECT_EQ(settings.times.restartMs, emulatorDefaults.times.restartMs);
    EXPECT_TRUE(settings.returnsAfterRestart);
    EXPECT_EQ(settings.vanishAfterBlocks, -1);
    EXPECT_FALSE(settings.acknowledged);

    EXPECT_EQ(options.cardId, "pedal");
    EXPECT_EQ(options.udc, "dummy_udc.0");
    EXPECT_EQ(options.gadgetDirectory.getFullPathName(), "/sys/kernel/config/usb_gadget/pedal");
    // A default-constructed File stands for no report and no ready file.
    EXPECT_EQ(options.reportFile, juce::File());
    EXPECT_EQ(options.readyFile, juce::File());
    // Zero is the default but cannot be asked for: --time-limit 0 is among the refused lines
    // below.
    EXPECT_EQ(options.timeLimitSeconds, 0.0);
    EXPECT_FALSE(options.recordOnly);
}

TEST(PedalOptions, EveryFlagSetsWhatItNames)
{
    // Relative paths are expected to resolve against the working directory, as g2 and out/r.txt do
    // below.
    const auto here = juce::File::getCurrentWorkingDirectory();
    const FirmwareClass image;
    const struct
    {
        const char* line;
        // Receives both the options and the settings made from them, because some flags show in
        // only one of the two: --udc in the options, --mode in the settings. The --record-only row
        // adds a second flag to show that a flag without a value does not swallow what follows it.
        std::function<bool(const PedalOptions&, const emulator::PedalSettings&)> holds;
    } cases[] = {
        {"--card-id other", [](auto& o, auto&) { return o.cardId == "other"; }},
        {"--gadget /cfg/g1",
         [](auto& o, auto&) { return o.gadgetDirectory.getFullPathName() == "/cfg/g1"; }},
        {"--gadget=g2",
         [&](auto& o, auto&) { return o.gadgetDirectory == here.getChildFile("g2"); }},
        {"--udc dummy_udc.1", [](auto& o, auto&) { return o.udc == "dummy_udc.1"; }},
        {"--mode normal", [](auto&, auto& s) { return !s.bootMode; }},
        {"--mode boot", [](auto&, auto& s) { return s.bootMode; }},
        {"--erase-ms 1200", [](auto&, auto& s) { return s.times.eraseMs == 1200; }},
        {"--write-ms 3", [](auto&, auto& s) { return s.times.blockWriteMs == 3; }},
        {"--restart-ms 0", [](auto&, auto& s) { return s.times.restartMs == 0; }},
        {"--never-back", [](auto&, auto& s) { return !s.returnsAfterRestart; }},
        {"--vanish-after-blocks 150", [](auto&, auto& s) { return s.vanishAfterBlocks == 150; }},
        {"--report out/r.txt",
         [&](auto& o, auto&) { return o.reportFile == here.getChildFile("out/r.txt"); }},
        {"--ready /tmp/ready",
         [](auto& o, auto&) { return o.readyFile == juce::File("/tmp/ready"); }},
        {"--time-limit 2.5", [](auto& o, auto&) { return o.timeLimitSeconds == 2.5; }},
        {"--record-only --card-id other",
         [](auto& o, auto&) { return o.recordOnly && o.cardId == "other"; }},
        {"--help", [](auto& o, auto&) { return o.help; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        juce::String problem;
        const auto options = PedalOptions::parse(arguments(c.line), problem);
        EXPECT_TRUE(problem.isEmpty()) << problem;
        EXPECT_TRUE(c.holds(options, options.pedalSettings(image)));
    }
}

TEST(PedalOptions, RefusesWhatItCannotUseAndSaysWhy)
{
    // A missing value and an empty one are told apart: --erase-ms at the end of the line needs a
    // value, while --time-limit= has one, the empty text, which cannot be used. In --write-ms -1
    // the -1 is read as the value and not as a flag. A flag that takes no value is unknown when
    // written with an equals sign.
    const struct
    {
        const char* line;
        const char* problem;
    } cases[] = {
        {"--bogus", "unknown flag --bogus"},
        {"pedal", "unknown flag pedal"},
        {"--erase-ms", "--erase-ms needs a value"},
        {"--erase-ms soon", "--erase-ms: \"soon\" cannot be used"},
        {"--write-ms -1", "--write-ms: \"-1\" cannot be used"},
        {"--mode fast", "--mode: \"fast\" cannot be used"},
        {"--vanish-after-blocks 0", "--vanish-after-blocks: \"0\" cannot be used"},
        {"--time-limit 0", "--time-limit: \"0\" cannot be used"},
        {"--time-limit=", "--time-limit: \"\" cannot be used"},
        {"--never-back=1", "unknown flag --never-back=1"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        juce::String problem;
        const auto options = PedalOptions::parse(arguments(c.line), problem);
        EXPECT_EQ(problem, c.problem);
        // Matters for --never-back=1: a refused flag must not have taken effect.
        EXPECT_FALSE(options.neverBack);
    }
}

TEST(PedalOptions, UsageNamesEveryFlag)
{
    const auto usage = PedalOptions::usage();
    // The list is kept by hand, so a new flag has to be added here to be covered.
    for (const auto* flag : {"--card-id", "--gadget", "--udc", "--mode", "--erase-ms", "--write-ms",
                             "--restart-ms", "--never-back", "--vanish-after-blocks", "--report",
                             "--ready", "--time-limit", "--record-only", "--help"})
        EXPECT_TRUE(usage.contains(flag)) << flag;
}
