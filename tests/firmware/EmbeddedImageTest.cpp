/*
 * Holds the firmware image built into the program to its layout, then damages copies of it to see
 * that ImageLayout::check rejects each one. The first tests read the image as it stands: its
 * sizes, its first and last message and the payload of each block. The last one copies the intact
 * image once per named fault, spoils the copy and expects a non-empty fault text. The helpers turn
 * a block number into a byte position and go through midi::sysex to reach the data, since a
 * block's header and payload travel packed into 7-bit bytes.
 */
#include "firmware/ImageLayout.h"
#include "midi/SysExProtocol.h"
#include "model/FirmwareClass.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

using firmware::ImageLayout;
using Image = std::vector<juce::uint8>;

namespace
{

// The command and its parameter take one byte each, so the packed data starts two bytes after the
// command: at index 8 when the command is at index 6.
constexpr int packedStart = ImageLayout::commandIndex + 2;

Image embeddedImage()
{
    const FirmwareClass firmware;
    return Image(firmware.getData(), firmware.getData() + firmware.getSize());
}

// Adds up the StartUpdate, which is message 0, and the blocks before this one: block 0 starts at
// 9, block 1 at 9 + 599 = 608. Passing blockCount gives the start of the EndOfData, 273153.
int blockOffset(int block)
{
    int offset = 0;
    for (int message = 0; message <= block; ++message)
        offset += ImageLayout::messageSize(message);
    return offset;
}

juce::Array<juce::uint8> unpackBlock(const Image& image, int block)
{
    return midi::sysex::unpack(image.data() + blockOffset(block) + packedStart,
                               ImageLayout::packedBlockSize);
}

// Changes a block's unpacked bytes and packs them again in place, so the framing and the 7-bit
// rule still hold and only the changed field is at fault. The change must stay within the
// unpackedBlockSize bytes it is given.
void rewriteBlock(Image& image, int block, const std::function<void(juce::uint8*)>& change)
{
    auto unpacked = unpackBlock(image, block);
    change(unpacked.getRawDataPointer());
    const auto packed = midi::sysex::pack(unpacked);
    std::copy(packed.begin(), packed.end(), image.begin() + blockOffset(block) + packedStart);
}

juce::String check(const Image& image)
{
    return ImageLayout::check(image.data(), (int)image.size());
}

} // namespace

TEST(EmbeddedImage, HasTheDocumentedLayout)
{
    // The documented figures, which ImageLayout::check holds every message and block to.
    EXPECT_EQ(ImageLayout::messageCount, 458);
    EXPECT_EQ(ImageLayout::blockCount, 456);
    EXPECT_EQ(ImageLayout::controlMessageSize, 9);
    EXPECT_EQ(ImageLayout::blockMessageSize, 599);
    EXPECT_EQ(ImageLayout::unpackedBlockSize, 516);

    const auto image = embeddedImage();
    EXPECT_EQ(image.size(), 273162u);
    const auto fault = check(image);
    EXPECT_TRUE(fault.isEmpty()) << fault;
}

TEST(EmbeddedImage, BeginsWithStartUpdateAndEndsWithEndOfData)
{
    // The identity is the build's: its manufacturer ID and the pedal id the image carries
    // (the stand-in's placeholder or the maker's); the commands are the documented bytes.
    const auto image = embeddedImage();
    const auto* id = midi::sysex::manufacturerId;
    // Read from the first message, so the comparison with endOfData also shows that the last
    // message carries the same id.
    const auto idHigh = image[4], idLow = image[5];
    const Image startUpdate{0xF0, id[0], id[1], id[2], idHigh, idLow, 0x51, 0x01, 0xF7};
    const Image endOfData{0xF0, id[0], id[1], id[2], idHigh, idLow, 0x52, 0x01, 0xF7};

    EXPECT_EQ(Image(image.begin(), image.begin() + 9), startUpdate);
    EXPECT_EQ(Image(image.end() - 9, image.end()), endOfData);
}

TEST(EmbeddedImage, EveryBlockCarriesItsOwnPayload)
{
    const auto image = embeddedImage();
    std::set<Image> payloads;
    for (int block = 0; block < ImageLayout::blockCount; ++block)
    {
        const auto unpacked = unpackBlock(image, block);
        // The header is left out because the block number in it would make even equal payloads
        // differ.
        payloads.emplace(unpacked.begin() + ImageLayout::blockHeaderSize, unpacked.end());
    }
    EXPECT_EQ(payloads.size(), (size_t)ImageLayout::blockCount);
}

TEST(ImageLayoutCheck, FindsEveryKindOfFault)
{
    // In the last two entries b[0] and b[1] hold the block number and b[2] and b[3] the count,
    // high byte first: 456 is 0x01C8, so 0xC9 in b[3] makes it 457.
    const std::vector<std::pair<const char*, std::function<void(Image&)>>> faults{
        {"one byte short", [](Image& i) { i.pop_back(); }},
        {"one byte extra", [](Image& i) { i.push_back(0xF7); }},
        {"0xF7 inside a block", [](Image& i) { i[blockOffset(100) + 300] = 0xF7; }},
        {"0xF0 inside the first message", [](Image& i) { i[7] = 0xF0; }},
        {"8-bit inner byte", [](Image& i) { i[blockOffset(5) + 20] = 0x80; }},
        {"0xF7 just before a block's own 0xF7",
         [](Image& i) { i[blockOffset(7) + ImageLayout::blockMessageSize - 2] = 0xF7; }},
        {"block without its 0xF0", [](Image& i) { i[blockOffset(1)] = 0x00; }},
        {"image without its last 0xF7", [](Image& i) { i.back() = 0x00; }},
        {"other model code in one block", [](Image& i) { i[blockOffset(300) + 5] ^= 1; }},
        {"other manufacturer ID throughout",
         [](Image& i)
         {
             // Message 0 is changed here and the loop runs on to the EndOfData, so the messages
             // still agree with one another and only a comparison with the expected ID can find
             // the fault.
             i[1] ^= 1;
             for (int block = 0; block <= ImageLayout::blockCount; ++block)
                 i[blockOffset(block) + 1] ^= 1;
         }},
        {"StartUpdate with another command", [](Image& i) { i[6] = 0x50; }},
        {"EndOfData with a block's parameter", [](Image& i) { i[i.size() - 2] = 0x00; }},
        {"a block with EndOfData's parameter",
         [](Image& i) { i[blockOffset(200) + ImageLayout::commandIndex + 1] = 0x01; }},
        {"a block with StartUpdate's command",
         [](Image& i) { i[blockOffset(200) + ImageLayout::commandIndex] = 0x51; }},
        {"two blocks swapped",
         [](Image& i)
         {
             std::swap_ranges(i.begin() + blockOffset(10), i.begin() + blockOffset(11),
                              i.begin() + blockOffset(11));
         }},
        {"a block repeated in place of the next",
         [](Image& i)
         {
             std::copy(i.begin() + blockOffset(10), i.begin() + blockOffset(11),
                       i.begin() + blockOffset(11));
         }},
        {"wrong block number",
         [](Image& i) { rewriteBlock(i, 0, [](juce::uint8* b) { b[1] = 1; }); }},
        {"wrong block count",
         [](Image& i) { rewriteBlock(i, 455, [](juce::uint8* b) { b[3] = 0xC9; }); }},
    };

    const auto intact = embeddedImage();
    for (const auto& [name, spoil] : faults)
    {
        SCOPED_TRACE(name);
        auto image = intact;
        spoil(image);
        EXPECT_FALSE(check(image).isEmpty());
    }
    // The size is right here, so only the null pointer can be the reason for the refusal.
    EXPECT_FALSE(ImageLayout::check(nullptr, ImageLayout::imageSize).isEmpty());
}
