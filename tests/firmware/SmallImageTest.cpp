/*
 * Checks that SmallImage, a firmware image with a chosen number of blocks, is a valid shortened
 * form of the embedded one. ImageLayout::check must accept it for its own block count and refuse
 * it for the other counts tried, even when only the last block's count field disagrees. Cut into
 * messages, it must match the embedded image in its StartUpdate, its EndOfData, and the message
 * headers and payloads of its blocks.
 */
#include "support/SmallImage.h"
#include "firmware/ImageLayout.h"
#include "midi/SysExProtocol.h"
#include "model/FirmwareClass.h"
#include "model/Model.h"
#include "tools/emulator/ImageMessages.h"

#include <gtest/gtest.h>

using firmware::ImageLayout;
using testsupport::SmallImage;
using Bytes = juce::Array<juce::uint8>;

namespace
{

constexpr int packedStart = ImageLayout::commandIndex + 2;

Bytes unpackedBlock(const Bytes& message)
{
    return midi::sysex::unpack(message.getRawDataPointer() + packedStart,
                               ImageLayout::packedBlockSize);
}

// Joins bytes 2 and 3 of an unpacked block, high byte first: 0x01 and 0xC8 give 456.
int countOf(const Bytes& unpacked)
{
    return (unpacked[2] << 8) | unpacked[3];
}

Bytes payloadOf(const Bytes& unpacked)
{
    return Bytes(unpacked.getRawDataPointer() + ImageLayout::blockHeaderSize,
                 ImageLayout::blockPayloadSize);
}

std::vector<Bytes> messagesOf(const FirmwareBaseClass& image)
{
    return emulator::imageMessages(image.getData(), image.getSize());
}

} // namespace

TEST(SmallImage, HasTheDocumentedLayoutForItsBlockCount)
{
    for (const int blocks : {1, SmallImage::defaultBlocks, 20})
    {
        SCOPED_TRACE(blocks);
        const SmallImage image(blocks);
        // Two 9-byte control messages enclose the 599-byte blocks, so one block gives 617 bytes
        // and twenty give 11998.
        EXPECT_EQ(image.getSize(), 2 * 9 + blocks * 599);
        const auto fault = ImageLayout::check(image.getData(), image.getSize(), blocks);
        EXPECT_TRUE(fault.isEmpty()) << fault;
        // Held to another count, or to the embedded one, it is rejected.
        EXPECT_FALSE(ImageLayout::check(image.getData(), image.getSize(), blocks + 1).isEmpty());
        EXPECT_FALSE(ImageLayout::check(image.getData(), image.getSize()).isEmpty());
    }
}

TEST(SmallImage, TheLayoutCheckHoldsEveryBlockToTheImagesCount)
{
    const SmallImage image;
    const int last = SmallImage::defaultBlocks - 1;
    for (const int count : {SmallImage::defaultBlocks + 1, ImageLayout::blockCount})
    {
        SCOPED_TRACE(count);
        std::vector<juce::uint8> bytes(image.getData(), image.getData() + image.getSize());
        // Only the last block is altered, so a check that stopped before it would miss the fault.
        auto* block =
            bytes.data() + ImageLayout::controlMessageSize + last * ImageLayout::blockMessageSize;
        auto unpacked = midi::sysex::unpack(block + packedStart, ImageLayout::packedBlockSize);
        // The count is split high byte first, 456 into 0x01 and 0xC8. The image keeps its length
        // and framing, so the count field alone can cause the refusal.
        unpacked.set(2, (juce::uint8)(count >> 8));
        unpacked.set(3, (juce::uint8)(count & 0xFF));
        const auto packed = midi::sysex::pack(unpacked);
        std::copy(packed.begin(), packed.end(), block + packedStart);

        const auto fault =
            ImageLayout::check(bytes.data(), (int)bytes.size(), SmallImage::defaultBlocks);
        EXPECT_TRUE(fault.contains("block count " + juce::String(count))) << fault;
    }
}

TEST(SmallImage, IsTheEmbeddedImagesFirstBlocksWithItsIdentity)
{
    const FirmwareClass embedded;
    const SmallImage image;
    const auto small = messagesOf(image);
    const auto whole = messagesOf(embedded);
    // Has to stop the test on failure, since the comparisons below index small on the strength of
    // this size.
    ASSERT_EQ(small.size(), (size_t)SmallImage::defaultBlocks + 2);

    EXPECT_EQ(small.front(), whole.front()) << "the StartUpdate";
    EXPECT_EQ(small.back(), whole.back()) << "the EndOfData";
    for (int block = 0; block < SmallImage::defaultBlocks; ++block)
    {
        SCOPED_TRACE(block);
        // Index 0 is the StartUpdate, so block n is message n + 1 in both images.
        const auto& message = small[(size_t)block + 1];
        const auto& original = whole[(size_t)block + 1];
        EXPECT_EQ(Bytes(message.getRawDataPointer(), packedStart),
                  Bytes(original.getRawDataPointer(), packedStart));
        // The packed bytes cannot be compared directly, as the differing count is packed in with
        // the payload; unpacking lets the two be checked apart.
        const auto unpacked = unpackedBlock(message);
        EXPECT_EQ(countOf(unpacked), SmallImage::defaultBlocks);
        EXPECT_EQ(countOf(unpackedBlock(original)), ImageLayout::blockCount);
        EXPECT_EQ(payloadOf(unpacked), payloadOf(unpackedBlock(original)));
    }

    EXPECT_EQ(model::Model::readMidiId(image), model::Model::readMidiId(embedded));
    EXPECT_EQ(image.getSvnNumber(), embedded.getSvnNumber());
    EXPECT_EQ(image.getVersion(), embedded.getVersion());
    EXPECT_EQ(image.getProductName(), embedded.getProductName());
}
