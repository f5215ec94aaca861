/*
 * Assembles a short image from the embedded one: its first control message, the leading data
 * blocks and its last control message. Each block carries the total count inside its packed bytes,
 * so it is unpacked, given the new count and packed again.
 */
#include "support/SmallImage.h"

#include "firmware/ImageLayout.h"
#include "midi/SysExProtocol.h"
#include "model/FirmwareClass.h"

#include <algorithm>

namespace testsupport
{

namespace
{

using Layout = firmware::ImageLayout;

// Start, header, command and parameter come before a data block's packed bytes; the
// unpacked block begins with its number and then the block count, both MSB first.
constexpr int packedStart = Layout::commandIndex + 2;
// The block number fills bytes 0 and 1, so the count is in bytes 2 and 3.
constexpr int countIndex = 2;

/** The embedded data block of this number with another block count. */
void copyBlockWithCount(const juce::uint8* embeddedBlock, int count, juce::uint8* out)
{
    auto unpacked = midi::sysex::unpack(embeddedBlock + packedStart, Layout::packedBlockSize);
    jassert(unpacked.size() == Layout::unpackedBlockSize);
    // High byte first: a count of 4 is stored as 0 and 4.
    unpacked.set(countIndex, (juce::uint8)(count >> 8));
    unpacked.set(countIndex + 1, (juce::uint8)(count & 0xFF));
    const auto packed = midi::sysex::pack(unpacked);
    jassert(packed.size() == Layout::packedBlockSize);

    std::copy(embeddedBlock, embeddedBlock + packedStart, out);
    std::copy(packed.begin(), packed.end(), out + packedStart);
    out[Layout::blockMessageSize - 1] = midi::sysex::end;
}

} // namespace

SmallImage::SmallImage(int blocks)
    : FirmwareBaseClass(FirmwareClass().getProductName(), FirmwareClass().getVersion(),
                        FirmwareClass().getSvnNumber())
    , blockCount(blocks)
{
    // The upper limit keeps the copy loop within the embedded image's data blocks.
    jassert(blocks >= 1 && blocks <= Layout::blockCount);
    const FirmwareClass embedded;
    const auto* source = embedded.getData();
    bytes.resize((size_t)(2 * Layout::controlMessageSize + blocks * Layout::blockMessageSize));

    auto* out = bytes.data();
    out = std::copy(source, source + Layout::controlMessageSize, out);
    for (int block = 0; block < blocks; ++block, out += Layout::blockMessageSize)
        copyBlockWithCount(source + Layout::controlMessageSize + block * Layout::blockMessageSize,
                           blocks, out);
    // Found from the end of the embedded image, because the blocks left out lie between it and the
    // last one copied.
    const auto* endOfData = source + embedded.getSize() - Layout::controlMessageSize;
    std::copy(endOfData, endOfData + Layout::controlMessageSize, out);

    // The base class points into bytes, so the vector must not be resized after this.
    imageData = bytes.data();
    imageSize = (juce::int32)bytes.size();
}

std::shared_ptr<const FirmwareBaseClass> SmallImage::shared(int blocks)
{
    return std::make_shared<const SmallImage>(blocks);
}

} // namespace testsupport
