/*
 * Checks an image by walking it message by message, taking each offset from the index and the
 * block count instead of searching for end bytes. The total size is compared first, because the
 * helpers index into a message without bounds checks of their own. Each message then passes
 * through the frame, header, command and, for blocks, number and count tests. An empty string
 * means no fault, and the first fault ends the walk.
 */
#include "firmware/ImageLayout.h"

#include "midi/SysExProtocol.h"

namespace firmware
{

namespace
{

constexpr int headerStart = 1;
constexpr int manufacturerIdSize = 3;

juce::String checkFrame(const juce::uint8* message, int size)
{
    if (message[0] != midi::sysex::start)
        return "does not begin with 0xF0";
    if (message[size - 1] != midi::sysex::end)
        return "does not end with 0xF7";
    // This also rules out a 0xF7 inside a message, where the model would cut it in two.
    for (int i = 1; i < size - 1; ++i)
        if (message[i] >= 0x80)
            return "byte " + juce::String(i) + " is not a 7-bit data byte";
    return {};
}

juce::String checkHeader(const juce::uint8* message, const juce::uint8* firstMessage)
{
    for (int i = 0; i < manufacturerIdSize; ++i)
        if (message[headerStart + i] != midi::sysex::manufacturerId[i])
            return "manufacturer ID differs from this build's";
    // For message 0 this compares the header with itself, so only the manufacturer test can fail
    // there.
    for (int i = 0; i < midi::sysex::headerSize; ++i)
        if (message[headerStart + i] != firstMessage[headerStart + i])
            return "header differs from the first message's";
    return {};
}

juce::String checkCommand(const juce::uint8* message, int index, int blocks)
{
    using L = ImageLayout;
    const bool isFirst = index == 0;
    // With 456 blocks the last index is 457. The first and last messages share parameter 0x01 and
    // differ by command; the last shares its command with the blocks and differs from them by
    // parameter.
    const bool isLast = index == ImageLayout::messageCountWith(blocks) - 1;
    const juce::uint8 command = isFirst ? midi::sysex::startUpdate : midi::sysex::dataBlock;
    const juce::uint8 parameter = isFirst  ? L::startUpdateParameter
                                  : isLast ? L::endOfDataParameter
                                           : L::dataBlockParameter;

    if (message[L::commandIndex] != command || message[L::commandIndex + 1] != parameter)
        return "wrong command or parameter";
    return {};
}

int readMsbFirst(const juce::Array<juce::uint8>& bytes, int at)
{
    // Bytes 0x01 and 0xC8 give 256 + 200 = 456.
    return (bytes[at] << 8) | bytes[at + 1];
}

juce::String checkBlock(const juce::uint8* message, int blockIndex, int blocks)
{
    using L = ImageLayout;
    // The packed bytes start at offset 8, after command and parameter, and 590 of them end just
    // before the 0xF7 at offset 598.
    const auto unpacked = midi::sysex::unpack(message + L::commandIndex + 2, L::packedBlockSize);
    if (unpacked.size() != L::unpackedBlockSize)
        return "block unpacks to " + juce::String(unpacked.size()) + " bytes";
    if (readMsbFirst(unpacked, 0) != blockIndex)
        return "block number " + juce::String(readMsbFirst(unpacked, 0)) + ", expected " +
               juce::String(blockIndex);
    if (readMsbFirst(unpacked, 2) != blocks)
        return "block count " + juce::String(readMsbFirst(unpacked, 2));
    return {};
}

juce::String checkMessage(const juce::uint8* message, int index, const juce::uint8* image,
                          int blocks)
{
    const int size = ImageLayout::messageSize(index, blocks);
    auto fault = checkFrame(message, size);
    if (fault.isEmpty())
        fault = checkHeader(message, image);
    if (fault.isEmpty())
        fault = checkCommand(message, index, blocks);
    // Only blocks have this size. Message 0 is the StartUpdate, so message 1 must carry block
    // number 0.
    if (fault.isEmpty() && size == ImageLayout::blockMessageSize)
        fault = checkBlock(message, index - 1, blocks);
    return fault;
}

} // namespace

juce::String ImageLayout::check(const juce::uint8* image, int size)
{
    return check(image, size, blockCount);
}

juce::String ImageLayout::check(const juce::uint8* image, int size, int blocks)
{
    const int expectedSize = 2 * controlMessageSize + blocks * blockMessageSize;
    if (image == nullptr || blocks < 1 || size != expectedSize)
        return "image is " + juce::String(image == nullptr ? 0 : size) + " bytes, expected " +
               juce::String(expectedSize);

    // The step uses the old index, so offset grows by the message just checked: 0, 9, 608.
    for (int index = 0, offset = 0; index < ImageLayout::messageCountWith(blocks);
         offset += ImageLayout::messageSize(index++, blocks))
    {
        const auto fault = checkMessage(image + offset, index, image, blocks);
        if (fault.isNotEmpty())
            return "message " + juce::String(index) + " at byte " + juce::String(offset) + ": " +
                   fault;
    }
    return {};
}

} // namespace firmware
