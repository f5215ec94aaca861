#include "ImageGenerator.h"

#include "firmware/ImageLayout.h"
#include "midi/SysExProtocol.h"

#include <gtest/gtest.h>

#include <vector>

using firmware::ImageLayout;
using Bytes = std::vector<juce::uint8>;

// The stand-in's own identity, spelled out on purpose: whatever image a build embeds, the
// stand-in that imagegen writes carries the placeholder pedal id 0x2A4B and this build's
// manufacturer ID (the placeholder 00 7F 7D unless a maker's image was given).
TEST(StandInImage, CarriesThePlaceholderPedalIdAndTheBuildsManufacturerId)
{
    const auto image = imagegen::ImageGenerator::buildImage();
    ASSERT_EQ(image.size(), ImageLayout::imageSize);
    const auto* id = midi::sysex::manufacturerId;

    for (int message = 0, offset = 0; message < ImageLayout::messageCount;
         offset += ImageLayout::messageSize(message++))
    {
        SCOPED_TRACE("message " + std::to_string(message));
        const Bytes header(image.begin() + offset, image.begin() + offset + 6);
        EXPECT_EQ(header, (Bytes{0xF0, id[0], id[1], id[2], 0x2A, 0x4B}));
    }
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 9),
              (Bytes{0xF0, id[0], id[1], id[2], 0x2A, 0x4B, 0x51, 0x01, 0xF7}));
    EXPECT_EQ(Bytes(image.end() - 9, image.end()),
              (Bytes{0xF0, id[0], id[1], id[2], 0x2A, 0x4B, 0x52, 0x01, 0xF7}));
}
