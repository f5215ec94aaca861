#pragma once

#include "tools/gadget-pedal/CardInterface.h"

#include <optional>
#include <vector>

namespace gadget
{

/** An ALSA card found by its id, as the kernel lists it: /proc/asound/ID is a link to
    cardN, whose raw MIDI device 0 is /dev/snd/midiCND0. The id is the gadget function's own
    (the MIDI function's `id` attribute), so the card is found again whatever number a new
    bind gives it. The roots are settable for tests. */
class AlsaCard final : public CardInterface
{
public:
    explicit AlsaCard(juce::String cardId, juce::File procRoot = juce::File("/proc/asound"),
                      juce::File devRoot = juce::File("/dev/snd"));

    FileDescriptor openDevice() override;

    /** Opens the node again and again until the kernel has no free input substream left:
        each open takes the first one free (nothing here sets a preferred one), and the
        raw MIDI info of each opened file tells its number. At most maxSubstreams. */
    std::vector<Substream> openInputSubstreams() override;

    /** The card's number now; none while the card is not there. */
    std::optional<int> cardNumber() const;
    /** The raw MIDI node of the card's device 0; none while the card is not there. */
    std::optional<juce::File> rawMidiNode() const;

    static constexpr int maxSubstreams = 16;

private:
    static int substreamNumber(int fd, int fallback);

    const juce::String id;
    const juce::File proc;
    const juce::File dev;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AlsaCard)
};

} // namespace gadget
