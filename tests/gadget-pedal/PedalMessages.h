#pragma once

#include "model/FirmwareBaseClass.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace gadgettest
{

/** What an updater sends to the pedal of an image, built from the image's own header. */
struct PedalMessages
{
    using Bytes = juce::Array<juce::uint8>;

    explicit PedalMessages(const FirmwareBaseClass& image);

    Bytes probe() const;
    Bytes readNumber() const;
    /** The image cut into its messages: StartUpdate, the data blocks, EndOfData. */
    std::vector<Bytes> image() const;

    /** The number in a number reply, if it is one. */
    std::optional<juce::String> numberIn(const Bytes& reply) const;

    const juce::uint8 idHigh;
    const juce::uint8 idLow;

private:
    const FirmwareBaseClass& source;
};

} // namespace gadgettest
