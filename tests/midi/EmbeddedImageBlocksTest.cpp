/*
 * Splits the embedded firmware image into messages and checks that each data block, once unpacked,
 * starts with its own number and the total count.
 */
#include "midi/SysExProtocol.h"
#include "model/FirmwareClass.h"
#include "tools/emulator/ImageMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace sysex = midi::sysex;

TEST(EmbeddedImage, EveryDataBlockCarriesItsOwnNumberAndTheCount)
{
    const FirmwareClass image;
    const auto messages = emulator::imageMessages(image.getData(), image.getSize());
    ASSERT_EQ(messages.size(), 458u);

    constexpr int blockCount = 456;
    // Skips the leading frame byte, the header, the command and the 0x00 after it.
    constexpr int packedOffset = 1 + sysex::commandOffset + 2;
    for (int number = 0; number < blockCount; ++number)
    {
        // Message 0 is no data block, so block 455 is message 456 of 0 to 457.
        const auto& message = messages[(size_t)number + 1];
        SCOPED_TRACE(number);
        ASSERT_EQ(message.size(), 599);
        EXPECT_EQ(message[1 + sysex::commandOffset], sysex::dataBlock);
        EXPECT_EQ(message[2 + sysex::commandOffset], 0x00);

        const auto block = sysex::unpack(message.getRawDataPointer() + packedOffset,
                                         message.size() - packedOffset - 1);
        ASSERT_EQ(block.size(), 516);
        // High byte first: block 300 starts with 0x01, 0x2C.
        EXPECT_EQ((block[0] << 8) | block[1], number);
        EXPECT_EQ((block[2] << 8) | block[3], blockCount);
    }
}
