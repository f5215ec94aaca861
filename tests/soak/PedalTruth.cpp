/*
 * Judges a run from the emulated pedal's records: the image is turned into the messages that
 * should carry it, and these are held against what the pedal received and what its flash contains.
 * The received messages are filtered by the pedal's own header and split into image messages and
 * number reads. The image's data blocks, unpacked and keyed by number, are then compared with the
 * flash.
 */
#include "PedalTruth.h"

#include "midi/SysExProtocol.h"
#include "tools/emulator/ImageMessages.h"

#include <algorithm>

namespace soak
{

namespace
{

namespace sysex = midi::sysex;
using Bytes = juce::Array<juce::uint8>;

// A data block: 0xF0, header, command, parameter, then the packed block up to the 0xF7.
constexpr int packedBlockOffset = 1 + sysex::commandOffset + 2;
constexpr int blockHeaderSize = 4;

juce::uint8 commandOf(const Bytes& message)
{
    // A message too short to hold a command gives 0xFF, which no command can equal, since SysEx
    // data bytes stay below 0x80.
    return message.size() > 1 + sysex::commandOffset ? message[1 + sysex::commandOffset] : 0xFF;
}

bool isImageCommand(juce::uint8 command)
{
    return command == sysex::startUpdate || command == sysex::dataBlock;
}

/** The firmware payload of every data block of the image, by block number. */
std::map<int, Bytes> imageBlocks(const std::vector<Bytes>& messages)
{
    std::map<int, Bytes> blocks;
    for (const auto& m : messages)
    {
        // At least one packed byte must lie between the parameter and the closing 0xF7, or the
        // length passed to unpack would be zero or less.
        if (commandOf(m) != sysex::dataBlock || m.size() <= packedBlockOffset + 1 ||
            m[packedBlockOffset - 1] != 0x00)
            continue;
        const auto block = sysex::unpack(m.getRawDataPointer() + packedBlockOffset,
                                         m.size() - packedBlockOffset - 1);
        // The first two unpacked bytes are the block number, high byte first: 0x01, 0x02 gives
        // 258. A block with nothing after its header adds no entry.
        if (block.size() > blockHeaderSize)
            blocks[(block[0] << 8) | block[1]] =
                Bytes(block.getRawDataPointer() + blockHeaderSize, block.size() - blockHeaderSize);
    }
    return blocks;
}

bool flashMatches(const std::map<int, emulator::FlashBlock>& flash,
                  const std::map<int, Bytes>& blocks)
{
    // An image that yields no blocks never counts as complete. With equal sizes, finding every
    // expected number below also proves that the flash holds no extra block.
    if (blocks.empty() || flash.size() != blocks.size())
        return false;
    for (const auto& [number, payload] : blocks)
    {
        const auto written = flash.find(number);
        if (written == flash.end() || written->second.writes != 1 ||
            written->second.payload != payload)
            return false;
    }
    return true;
}

} // namespace

PedalTruth PedalTruth::of(const emulator::PedalEmulator& pedal,
                          const emulator::PedalSettings& settings, const juce::uint8* image,
                          int imageSize, juce::int32 imageNumber)
{
    const auto messages = emulator::imageMessages(image, imageSize);
    const auto header =
        sysex::header(sysex::highByte(settings.midiId), sysex::lowByte(settings.midiId));

    PedalTruth truth;
    truth.returnedAt = pedal.getLastReturn();
    std::vector<Bytes> imagePart;
    for (const auto& received : pedal.getReceived())
    {
        const auto& m = received.bytes;
        if (m.size() <= 1 + sysex::commandOffset || Bytes(m.getRawDataPointer() + 1, 5) != header)
            continue;
        if (isImageCommand(commandOf(m)))
            imagePart.push_back(m);
        else if (commandOf(m) == sysex::readNumber && truth.returnedAt &&
                 received.arrival >= *truth.returnedAt)
            truth.readAfterReturn = true;
    }

    truth.startedUpdate = !imagePart.empty();
    // A prefix is enough: an update cut short still passes, and so does an empty list. The size is
    // compared first because std::equal reads as many expected messages as were received.
    truth.receivedImageInOrder = imagePart.size() <= messages.size() &&
                                 std::equal(imagePart.begin(), imagePart.end(), messages.begin());
    truth.flashComplete = flashMatches(pedal.getFlash(), imageBlocks(messages));

    // Only a reply it sent well-formed and with nothing of its own ahead of it tells the
    // number: one that followed its own chatter, or went out before its late restart from
    // ports about to vanish, tells the old number or none.
    const auto told = pedal.getClearNumberReplies();
    truth.runsImage = pedal.getInstalledNumber() == imageNumber;
    truth.reportedImageNumber =
        truth.runsImage && std::find(told.begin(), told.end(), imageNumber) != told.end();
    return truth;
}

juce::String PedalTruth::describe() const
{
    juce::String text;
    text << "pedal: flash " << (flashComplete ? "complete" : "incomplete") << ", image number "
         << (reportedImageNumber ? "reported" : "not reported") << ", image received "
         << (receivedImageInOrder ? "in order" : "OUT OF ORDER")
         << (startedUpdate ? "" : ", no update started")
         << (returnedAt
                 ? (readAfterReturn ? ", read after its restart" : ", never read after its restart")
                 : "");
    return text;
}

} // namespace soak
