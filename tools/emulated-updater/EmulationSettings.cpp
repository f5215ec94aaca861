/*
 * Turns three environment variables into the settings of an emulated run, and from these derives
 * the updater's timing and the pedal's behaviour. Texts come in through a lookup function, so the
 * parsing does not depend on the real environment. An unknown pedal or a bad factor leaves its
 * field at the default and adds a line to problems, so reading goes on. One time scale feeds both
 * timing() and pedalSettings(), which keeps updater and pedal in step.
 */
#include "tools/emulated-updater/EmulationSettings.h"

#include <cmath>
#include <optional>

namespace emulated
{

namespace
{

// The pedal's ports vanish after this many data blocks: well inside the transfer.
constexpr int blocksBeforeVanishing = 150;

juce::String readEnvironment(const char* name)
{
    return juce::SystemStats::getEnvironmentVariable(name, {});
}

/** A positive, finite factor, or nothing. */
std::optional<double> parseFactor(const juce::String& text)
{
    const auto trimmed = text.trim();
    // The character check refuses a text such as "2x", which getDoubleValue would otherwise read
    // as 2.
    if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789.eE+-"))
        return std::nullopt;
    const double value = trimmed.getDoubleValue();
    // Negating the comparison refuses a NaN too.
    if (!(value > 0.0) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

juce::StringArray EmulationSettings::pedalNames()
{
    return {"boot", "normal", "absent", "no-return", "old-number", "vanishing"};
}

EmulationSettings EmulationSettings::fromEnvironment()
{
    return read(readEnvironment);
}

EmulationSettings EmulationSettings::read(const Lookup& lookup)
{
    EmulationSettings settings;

    const auto pedalText = lookup("PIVLEN_EMULATED_PEDAL").trim();
    if (pedalText.isNotEmpty())
    {
        const int index = pedalNames().indexOf(pedalText, true);
        // The index becomes the enum value directly, so both lists must keep one order:
        // "no-return" is index 3, as is Pedal::noReturn.
        if (index >= 0)
            settings.pedal = (Pedal)index;
        else
            settings.problems.add("PIVLEN_EMULATED_PEDAL: unknown pedal \"" + pedalText +
                                  "\" (known: " + pedalNames().joinIntoString(", ") + ")");
    }

    const auto scaleText = lookup("PIVLEN_EMULATED_TIME_SCALE");
    if (scaleText.isNotEmpty())
    {
        if (const auto factor = parseFactor(scaleText))
            settings.timeScale = *factor;
        else
            settings.problems.add("PIVLEN_EMULATED_TIME_SCALE: \"" + scaleText +
                                  "\" is not a factor above 0");
    }

    const auto snapshotText = lookup("PIVLEN_EMULATED_SNAPSHOT").trim();
    // An absolute path replaces the working directory; a relative one is resolved against it.
    if (snapshotText.isNotEmpty())
        settings.snapshotFile = juce::File::getCurrentWorkingDirectory().getChildFile(snapshotText);

    return settings;
}

midi::Timing EmulationSettings::timing() const
{
    return midi::Timing().scaled(timeScale);
}

emulator::PedalSettings EmulationSettings::pedalSettings(juce::uint16 midiId,
                                                         juce::int32 imageNumber) const
{
    emulator::PedalSettings settings;
    settings.midiId = midiId;
    settings.newNumber = imageNumber;
    settings.times = settings.times.scaled(timeScale);

    switch (pedal)
    {
    case Pedal::normal:
        settings.bootMode = false;
        break;
    case Pedal::noReturn:
        settings.returnsAfterRestart = false;
        break;
    case Pedal::oldNumber:
        settings.wrongNumberReads = emulator::PedalSettings::always;
        // After a good update the answers still give the number installed at the start.
        settings.wrongNumber = settings.installedNumber;
        break;
    case Pedal::vanishing:
        settings.vanishAfterBlocks = blocksBeforeVanishing;
        break;
    case Pedal::boot:
    // An absent pedal is told by hasPedal(), not by these settings.
    case Pedal::absent:
        break;
    }
    return settings;
}

} // namespace emulated
