/*
 * Finds a sound card by its id and opens its raw MIDI node, looking both up afresh on each call,
 * so no card number is kept across a new bind. Both openers go through rawMidiNode, which builds
 * the node's name from cardNumber; when either finds nothing, the openers return an empty result,
 * not an error.
 */
#include "tools/gadget-pedal/AlsaCard.h"

#include <fcntl.h>
#include <sound/asound.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace gadget
{

AlsaCard::AlsaCard(juce::String cardId, juce::File procRoot, juce::File devRoot)
    : id(std::move(cardId))
    , proc(std::move(procRoot))
    , dev(std::move(devRoot))
{
}

std::optional<int> AlsaCard::cardNumber() const
{
    const auto link = proc.getChildFile(id);
    if (!link.isSymbolicLink())
        return std::nullopt;
    // A link to card2 gives the digits 2 and so the number 2. A target without a slash is kept
    // whole; a bare card or card2x is refused.
    const auto target = link.getNativeLinkedTarget();
    const auto name = target.fromLastOccurrenceOf("/", false, false);
    const auto digits = name.fromFirstOccurrenceOf("card", false, false);
    if (!name.startsWith("card") || digits.isEmpty() || !digits.containsOnly("0123456789"))
        return std::nullopt;
    return digits.getIntValue();
}

std::optional<juce::File> AlsaCard::rawMidiNode() const
{
    const auto number = cardNumber();
    if (!number.has_value())
        return std::nullopt;
    const auto node = dev.getChildFile("midiC" + juce::String(*number) + "D0");
    if (!node.exists())
        return std::nullopt;
    return node;
}

FileDescriptor AlsaCard::openDevice()
{
    const auto node = rawMidiNode();
    if (!node.has_value())
        return {};
    return FileDescriptor(
        ::open(node->getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

std::vector<CardInterface::Substream> AlsaCard::openInputSubstreams()
{
    std::vector<Substream> substreams;
    const auto node = rawMidiNode();
    if (!node.has_value())
        return substreams;
    // Non-blocking, so that the open past the last free substream fails (EBUSY) instead of
    // waiting for one to be let go of.
    while ((int)substreams.size() < maxSubstreams)
    {
        const int fd =
            ::open(node->getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            break;
        // The descriptors already in the vector keep their substreams taken, so each further open
        // gets another one. The count so far, 0 for the first, stands in as the number when the
        // ioctl fails.
        const int number = substreamNumber(fd, (int)substreams.size());
        substreams.push_back({number, FileDescriptor(fd)});
    }
    return substreams;
}

int AlsaCard::substreamNumber(int fd, int fallback)
{
    snd_rawmidi_info info{};
    // The kernel reads which direction is asked for before it fills in the rest.
    info.stream = SNDRV_RAWMIDI_STREAM_INPUT;
    if (::ioctl(fd, SNDRV_RAWMIDI_IOCTL_INFO, &info) < 0)
        return fallback;
    return (int)info.subdevice;
}

} // namespace gadget
