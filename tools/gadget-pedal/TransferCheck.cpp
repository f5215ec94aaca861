/*
 * Judges what the pedal received and what its flash holds against the image's own messages. of()
 * builds the image's messages, takes the header from the first and uses it to classify each
 * received message. It collects the data blocks since the last StartUpdate, whose arrivals give
 * the gaps and whose bytes are compared with the image's blocks in order. The verdict on the whole
 * image also needs the flash to match.
 */
#include "tools/gadget-pedal/TransferCheck.h"

#include "firmware/ImageLayout.h"
#include "midi/SysExProtocol.h"
#include "tools/emulator/ImageMessages.h"

#include <algorithm>

namespace gadget
{

namespace
{

namespace sysex = midi::sysex;
using Layout = firmware::ImageLayout;
using Bytes = juce::Array<juce::uint8>;

// Positions in a message: the start byte at 0, the header from 1, then the command, its parameter
// and the packed block.
constexpr int headerIndex = 1;
constexpr int parameterIndex = Layout::commandIndex + 1;
constexpr int packedBlockIndex = parameterIndex + 1;

/** Reads messages of one header: the image's. */
class Classifier
{
public:
    explicit Classifier(const Bytes& imageHeader)
        : header(imageHeader)
    {
    }

    // The length is tested first, which also covers the command byte that is() reads next. An
    // empty header, from an image without usable messages, matches on length and start byte alone.
    bool isOurs(const Bytes& m) const
    {
        return m.size() > Layout::commandIndex && m[0] == sysex::start &&
               std::equal(header.begin(), header.end(), m.begin() + headerIndex);
    }
    bool is(const Bytes& m, juce::uint8 command) const
    {
        return isOurs(m) && m[Layout::commandIndex] == command;
    }
    bool isDataBlock(const Bytes& m) const
    {
        return is(m, sysex::dataBlock) && m.size() > parameterIndex &&
               m[parameterIndex] == Layout::dataBlockParameter;
    }

private:
    const Bytes header;
};

Bytes headerOf(const std::vector<Bytes>& imageMessages)
{
    // The start byte precedes the header, so a message needs at least headerSize + 1 bytes to hold
    // a whole one.
    if (imageMessages.empty() || imageMessages.front().size() <= sysex::headerSize)
        return {};
    return Bytes(imageMessages.front().getRawDataPointer() + headerIndex, sysex::headerSize);
}

/** The unpacked block of a data block message: number and count, then the payload. */
Bytes unpackedBlock(const Bytes& m)
{
    // The end byte is taken off only if it is there: ten bytes from packedBlockIndex on, the last
    // being the end byte, leave nine to unpack.
    const int packedSize = m.size() - packedBlockIndex - (m.getLast() == sysex::end ? 1 : 0);
    if (packedSize <= 0)
        return {};
    return sysex::unpack(m.getRawDataPointer() + packedBlockIndex, packedSize);
}

bool flashHoldsImage(const std::map<int, emulator::FlashBlock>& flash,
                     const std::vector<Bytes>& imageBlocks)
{
    // With equal counts and each image block found under its own number, the flash has no block
    // left over.
    if (flash.size() != imageBlocks.size())
        return false;
    for (const auto& message : imageBlocks)
    {
        const auto block = unpackedBlock(message);
        if (block.size() != Layout::unpackedBlockSize)
            return false;
        // The block number is two bytes, high byte first: 1 and 2 give 258.
        const auto written = flash.find((block[0] << 8) | block[1]);
        // A block written twice fails even if its bytes are right.
        if (written == flash.end() || written->second.writes != 1 ||
            written->second.payload != Bytes(block.getRawDataPointer() + Layout::blockHeaderSize,
                                             Layout::blockPayloadSize))
            return false;
    }
    return true;
}

bool inOrder(const std::vector<const emulator::ReceivedMessage*>& received,
             const std::vector<Bytes>& imageBlocks)
{
    // A transfer cut short still passes: the first 3 of 100 blocks are in order. No blocks at all,
    // or more than the image has, are not.
    if (received.empty() || received.size() > imageBlocks.size())
        return false;
    for (size_t i = 0; i < received.size(); ++i)
        if (received[i]->bytes != imageBlocks[i])
            return false;
    return true;
}

} // namespace

TransferCheck TransferCheck::of(const std::vector<emulator::ReceivedMessage>& received,
                                const std::map<int, emulator::FlashBlock>& flash,
                                const FirmwareBaseClass& image)
{
    const auto messages = emulator::imageMessages(image.getData(), image.getSize());
    const Classifier classify(headerOf(messages));

    std::vector<Bytes> imageBlocks;
    for (const auto& m : messages)
        if (classify.isDataBlock(m))
            imageBlocks.push_back(m);

    TransferCheck check;
    check.messagesReceived = (int)received.size();
    check.blocksWritten = (int)flash.size();
    check.imageBlocks = (int)imageBlocks.size();

    // Pointers into received, which stays unchanged while they are in use.
    std::vector<const emulator::ReceivedMessage*> lastTransfer;
    for (const auto& r : received)
    {
        if (classify.is(r.bytes, sysex::startUpdate))
        {
            ++check.startUpdates;
            // Only the list starts over, not the totals. StartUpdate, 5 blocks, StartUpdate, 3
            // blocks gives 2 starts, 8 data blocks and a last transfer of 3. Without any
            // StartUpdate, the list keeps every data block.
            lastTransfer.clear();
        }
        else if (check.startUpdates == 0 && !classify.is(r.bytes, sysex::probe))
        {
            // A message with another header counts here too, whatever its command.
            ++check.nonProbeBeforeStart;
        }
        if (classify.isDataBlock(r.bytes))
        {
            ++check.dataBlocksReceived;
            lastTransfer.push_back(&r);
        }
    }

    std::vector<GapStatistics::Clock::time_point> arrivals;
    for (const auto* r : lastTransfer)
        arrivals.push_back(r->arrival);
    check.gaps = GapStatistics::of(arrivals);
    check.dataBlocksInOrder = inOrder(lastTransfer, imageBlocks);
    // inOrder() accepts a partial transfer, so the sizes must match as well. An image without data
    // blocks never passes, since inOrder() is then false.
    check.imageWholeInOrder = check.dataBlocksInOrder &&
                              lastTransfer.size() == imageBlocks.size() &&
                              flashHoldsImage(flash, imageBlocks);
    return check;
}

} // namespace gadget
