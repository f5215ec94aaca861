#pragma once

#include "tools/emulator/PedalEmulator.h"
#include "tools/gadget-pedal/GadgetBridge.h"
#include "tools/gadget-pedal/TransferCheck.h"

namespace gadget
{

/** What a case script needs to know of the run, as plain `key value` lines in this order (a
    value is never empty; a name or an error text is the rest of its line). Flags are 1 or 0,
    times milliseconds with one decimal.

    - final: 1 in the report written as the run ends, 0 in those written while it runs.
    - present, boot_mode, installed_number, restarts: the pedal now (listed; in boot mode; the
      build it runs; restarts so far, a good update's included).
    - lost, rejected: messages it lost (arrived while it erased or wrote a block) and those
      its boot mode rejected (pieces too far apart).
    - messages_received: every message that reached it.
    - non_probe_before_start: messages before the first StartUpdate (all, when none came)
      that were not its probe.
    - start_updates, data_blocks_received: StartUpdate messages and data blocks, in all.
    - data_blocks_in_order: the last transfer's data blocks (after the last StartUpdate) are,
      byte for byte, the image's from the first on, all of them or the first few.
    - image_blocks, blocks_written: the image's data blocks; the blocks in the flash.
    - image_whole_in_order: the last transfer brought every block of the image in order and
      the flash holds each exactly once, byte for byte (TransferCheck).
    - block_gaps, block_gap_min_ms, block_gap_median_ms, block_gap_max_ms: the gaps between
      the last transfer's data blocks as they arrived; the times read `none` without a gap.
    - gadget_bound, gadget_product, gadget_binds, gadget_errors, gadget_last_error: the
      gadget as the bridge left it (bound; the product string last written, `none` before
      any), the binds it made, the gadget writes that failed and the last one's reason
      (`none`).
    - device_open, device_opens: the raw MIDI device is open now; how often it was opened.
    - messages_to_pedal, refused_by_pedal: the host's messages handed to the pedal, and those
      its port refused (gone).
    - messages_to_host, dropped_to_host: the pedal's messages written to the device, and
      those dropped (no device, or no room within a second).
    - dropped_bytes: bytes from the host that made no message.

    The image is the one given, judged by its own bytes (the tool's is the embedded one). */
struct PedalReport
{
    bool final = false;
    bool present = false;
    bool bootMode = false;
    juce::int32 installedNumber = 0;
    int restarts = 0;
    int lost = 0;
    int rejected = 0;
    TransferCheck transfer;
    GadgetBridge::Stats bridge;

    static PedalReport of(const emulator::PedalEmulator& pedal, const FirmwareBaseClass& image,
                          const GadgetBridge::Stats& bridge, bool final);

    juce::String toText() const;
};

} // namespace gadget
