#pragma once

#include <juce_core/juce_core.h>

/** The status texts the controller shows (and the panel, for a pedal found outside boot mode),
    word for word; the tests, the benchmark and
    scripts/screenshots.sh (which reads the lines below, so keep each on one line) wait for
    these same texts. */
namespace controller::statusText
{

// clang-format off
inline constexpr const char* succeeded = "Firmware upgrade successful";
inline constexpr const char* failed = "Firmware upgrade failed. Please try again by closing FW Updater and then rerun";
inline constexpr const char* erasing = "Erasing old FW";
inline constexpr const char* writing = "Updating to new FW";
inline constexpr const char* replugAdvice = "Please unplug the pedal and plug it in again.";
inline constexpr const char* notInBootMode = "Device is not in boot mode";
// clang-format on

/** The failure text when the driver holds a port of this process: a new start alone would
    not reach the pedal. */
inline juce::String failedWithReplugAdvice()
{
    return juce::String(failed) + ". " + replugAdvice;
}

} // namespace controller::statusText
