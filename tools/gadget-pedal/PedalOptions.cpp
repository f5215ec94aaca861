#include "tools/gadget-pedal/PedalOptions.h"

#include "model/Model.h"

#include <cmath>
#include <functional>
#include <map>

namespace gadget
{

namespace
{

using Setter = std::function<bool(PedalOptions&, const juce::String&)>;

bool setCount(int& target, const juce::String& text)
{
    if (text.isEmpty() || !text.containsOnly("0123456789") || text.length() > 9)
        return false;
    target = text.getIntValue();
    return true;
}

juce::File fileFrom(const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(text);
}

using O = PedalOptions;
using V = const juce::String&;

bool setText(juce::String& target, V text)
{
    target = text;
    return text.isNotEmpty();
}

bool setFile(juce::File& target, V text)
{
    if (text.isEmpty())
        return false;
    target = fileFrom(text);
    return true;
}

bool setMode(bool& bootMode, V text)
{
    bootMode = text == "boot";
    return text == "boot" || text == "normal";
}

bool setSeconds(double& target, V text)
{
    target = text.getDoubleValue();
    return text.isNotEmpty() && text.containsOnly("0123456789.") && target > 0.0 &&
           std::isfinite(target);
}

/** The flags that take a value, with what they set; false: the value is not one. */
const std::map<juce::String, Setter>& valueFlags()
{
    static const std::map<juce::String, Setter> flags = {
        {"--card-id", [](O& o, V v) { return setText(o.cardId, v); }},
        {"--gadget", [](O& o, V v) { return setFile(o.gadgetDirectory, v); }},
        {"--udc", [](O& o, V v) { return setText(o.udc, v); }},
        {"--mode", [](O& o, V v) { return setMode(o.bootMode, v); }},
        {"--erase-ms", [](O& o, V v) { return setCount(o.times.eraseMs, v); }},
        {"--write-ms", [](O& o, V v) { return setCount(o.times.blockWriteMs, v); }},
        {"--restart-ms", [](O& o, V v) { return setCount(o.times.restartMs, v); }},
        {"--vanish-after-blocks",
         [](O& o, V v) { return setCount(o.vanishAfterBlocks, v) && o.vanishAfterBlocks > 0; }},
        {"--report", [](O& o, V v) { return setFile(o.reportFile, v); }},
        {"--ready", [](O& o, V v) { return setFile(o.readyFile, v); }},
        {"--time-limit", [](O& o, V v) { return setSeconds(o.timeLimitSeconds, v); }},
    };
    return flags;
}

const std::map<juce::String, std::function<void(PedalOptions&)>>& switchFlags()
{
    static const std::map<juce::String, std::function<void(PedalOptions&)>> flags = {
        {"--never-back", [](O& o) { o.neverBack = true; }},
        {"--record-only", [](O& o) { o.recordOnly = true; }},
        {"--help", [](O& o) { o.help = true; }},
    };
    return flags;
}

} // namespace

PedalOptions PedalOptions::parse(const juce::StringArray& arguments, juce::String& problem)
{
    PedalOptions options;
    problem.clear();
    for (int i = 0; i < arguments.size(); ++i)
    {
        auto flag = arguments[i];
        juce::String value;
        const bool joined = flag.contains("=");
        if (joined)
        {
            value = flag.fromFirstOccurrenceOf("=", false, false);
            flag = flag.upToFirstOccurrenceOf("=", false, false);
        }

        if (const auto s = switchFlags().find(flag); s != switchFlags().end() && !joined)
        {
            s->second(options);
            continue;
        }
        const auto v = valueFlags().find(flag);
        if (v == valueFlags().end())
        {
            problem = "unknown flag " + arguments[i];
            return {};
        }
        if (!joined && ++i >= arguments.size())
        {
            problem = flag + " needs a value";
            return {};
        }
        if (!joined)
            value = arguments[i];
        if (!v->second(options, value))
        {
            problem = flag + ": \"" + value + "\" cannot be used";
            return {};
        }
    }
    return options;
}

juce::String PedalOptions::usage()
{
    const PedalOptions defaults;
    return "usage: gadget-pedal [options]\n"
           "       gadget-pedal --record-only --card-id ID [--report FILE] [--ready FILE]"
           " [--time-limit SECONDS]\n"
           "\n"
           "Runs the emulated Pivlen pedal behind a USB MIDI gadget: what the host sends to\n"
           "the gadget's raw MIDI device goes to the pedal, what the pedal answers goes back.\n"
           "The gadget is unbound while the pedal's ports are gone (its restart) and bound\n"
           "again under the name they come back with. Ends on SIGTERM, SIGINT or the time\n"
           "limit, writing the report.\n"
           "\n"
           "  --card-id ID             the gadget's ALSA card id, found as /proc/asound/ID\n"
           "                           (default " +
           defaults.cardId +
           ")\n"
           "  --gadget DIR             the gadget's configfs directory (default " +
           defaults.gadgetDirectory.getFullPathName() +
           ")\n"
           "  --udc NAME               the USB device controller to bind to (default " +
           defaults.udc +
           ")\n"
           "  --mode boot|normal       the pedal starts in boot mode (\"Pivlen boot\") or not\n"
           "                           (\"Pivlen\"); default boot\n"
           "  --erase-ms N             how long the pedal erases its flash (default " +
           juce::String(defaults.times.eraseMs) +
           ")\n"
           "  --write-ms N             how long it writes one block (default " +
           juce::String(defaults.times.blockWriteMs) +
           ")\n"
           "  --restart-ms N           how long its ports are gone at its restart (default " +
           juce::String(defaults.times.restartMs) +
           ")\n"
           "  --never-back             it does not come back after its restart\n"
           "  --vanish-after-blocks N  its ports vanish for good once N blocks are written\n"
           "  --report FILE            the report, key-value lines, rewritten whenever the\n"
           "                           pedal's state changes and at the end\n"
           "  --ready FILE             touched once the device is open and read\n"
           "  --time-limit SECONDS     ends by itself after this long\n"
           "  --record-only            no pedal: opens every input substream of the card,\n"
           "                           records every message, writes them to the report as\n"
           "                           `message SUBSTREAM F0 ...` lines; touches the ready\n"
           "                           file once they are open\n"
           "  --help                   this text\n";
}

std::chrono::steady_clock::time_point PedalOptions::endOfTimeLimit() const
{
    using Clock = std::chrono::steady_clock;
    if (timeLimitSeconds <= 0.0)
        return Clock::time_point::max();
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(timeLimitSeconds));
}

emulator::PedalSettings PedalOptions::pedalSettings(const FirmwareBaseClass& image) const
{
    emulator::PedalSettings settings;
    settings.midiId = model::Model::readMidiId(image);
    settings.newNumber = image.getSvnNumber();
    settings.bootMode = bootMode;
    settings.bootPortName = "Pivlen boot";
    settings.normalPortName = "Pivlen";
    settings.times = times;
    settings.returnsAfterRestart = !neverBack;
    settings.vanishAfterBlocks = vanishAfterBlocks;
    return settings;
}

} // namespace gadget
