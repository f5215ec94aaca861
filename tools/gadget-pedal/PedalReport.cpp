/*
 * Takes a snapshot of the pedal, the transfer and the bridge and prints it as one `key value` line
 * per figure. of() reads the pedal and has the transfer judged against the image; toText() then
 * works from the stored figures alone, without the pedal. The helpers above them turn flags, free
 * text and gap times into values that keep to one line and are not empty.
 */
#include "tools/gadget-pedal/PedalReport.h"

namespace gadget
{

namespace
{

juce::String flag(bool value)
{
    return value ? "1" : "0";
}

// Each character of a line end becomes a space, so "busy\r\nretry" turns into "busy  retry".
// Trimming comes after that, so a text of nothing but line ends or spaces also gives `none`.
juce::String orNone(const juce::String& text)
{
    // A line of its own: a reason that ran over lines would make keys of its words.
    const auto line = text.replaceCharacters("\r\n", "  ").trim();
    return line.isEmpty() ? juce::String("none") : line;
}

// The count decides, not the value: a gap of 0.0 ms is a real measurement, but without a gap the
// value means nothing. 12.34 prints as 12.3.
juce::String milliseconds(const GapStatistics& gaps, double value)
{
    return gaps.count == 0 ? juce::String("none") : juce::String(value, 1);
}

} // namespace

PedalReport PedalReport::of(const emulator::PedalEmulator& pedal, const FirmwareBaseClass& image,
                            const GadgetBridge::Stats& bridge, bool final)
{
    PedalReport report;
    report.final = final;
    // The figures are asked for one after another while the pedal may be working, so two of them
    // can lie a moment apart.
    report.present = pedal.isPresent();
    report.bootMode = pedal.isBootMode();
    report.installedNumber = pedal.getInstalledNumber();
    report.restarts = pedal.getRestartCount();
    report.lost = pedal.getLostCount();
    report.rejected = pedal.getRejectedCount();
    report.transfer = TransferCheck::of(pedal.getReceived(), pedal.getFlash(), image);
    report.bridge = bridge;
    return report;
}

juce::String PedalReport::toText() const
{
    const auto& t = transfer;
    const auto& b = bridge;
    // The order here is the order of the lines in the report, and the loop below prints whatever
    // the table holds. A new text that may be empty has to go through orNone.
    const std::pair<const char*, juce::String> lines[] = {
        {"final", flag(final)},
        {"present", flag(present)},
        {"boot_mode", flag(bootMode)},
        {"installed_number", juce::String(installedNumber)},
        {"restarts", juce::String(restarts)},
        {"lost", juce::String(lost)},
        {"rejected", juce::String(rejected)},
        {"messages_received", juce::String(t.messagesReceived)},
        {"non_probe_before_start", juce::String(t.nonProbeBeforeStart)},
        {"start_updates", juce::String(t.startUpdates)},
        {"data_blocks_received", juce::String(t.dataBlocksReceived)},
        {"data_blocks_in_order", flag(t.dataBlocksInOrder)},
        {"image_blocks", juce::String(t.imageBlocks)},
        {"blocks_written", juce::String(t.blocksWritten)},
        {"image_whole_in_order", flag(t.imageWholeInOrder)},
        {"block_gaps", juce::String(t.gaps.count)},
        {"block_gap_min_ms", milliseconds(t.gaps, t.gaps.minMs)},
        {"block_gap_median_ms", milliseconds(t.gaps, t.gaps.medianMs)},
        {"block_gap_max_ms", milliseconds(t.gaps, t.gaps.maxMs)},
        {"gadget_bound", flag(b.bound)},
        {"gadget_product", orNone(b.product)},
        {"gadget_binds", juce::String(b.binds)},
        {"gadget_errors", juce::String(b.gadgetErrors)},
        {"gadget_last_error", orNone(b.lastGadgetError)},
        {"device_open", flag(b.listening)},
        {"device_opens", juce::String(b.deviceOpens)},
        {"messages_to_pedal", juce::String(b.messagesToPedal)},
        {"refused_by_pedal", juce::String(b.refusedByPedal)},
        {"messages_to_host", juce::String(b.messagesToHost)},
        {"dropped_to_host", juce::String(b.droppedToHost)},
        {"dropped_bytes", juce::String(b.droppedBytes)},
    };

    juce::String text;
    for (const auto& [key, value] : lines)
        text << key << " " << value << "\n";
    return text;
}

} // namespace gadget
