#pragma once

#include <juce_core/juce_core.h>

namespace firmware
{

/** The container layout of a firmware image: a plain concatenation of SysEx messages, a
    StartUpdate, the DataBlocks in order and an EndOfData, all with the same header.
    The model cuts the image after every 0xF7 and the worker sends each message unchanged,
    so every image compiled into the program must have exactly this layout. */
class ImageLayout
{
public:
    static constexpr int messageCount = 458;
    static constexpr int blockCount = 456;
    static constexpr int controlMessageSize = 9;
    static constexpr int blockMessageSize = 599;
    static constexpr int packedBlockSize = 590;
    static constexpr int blockPayloadSize = 512;
    static constexpr int blockHeaderSize = 4; // block number and block count, MSB first
    static constexpr int unpackedBlockSize = blockHeaderSize + blockPayloadSize;
    static constexpr int imageSize =
        2 * controlMessageSize + blockCount * blockMessageSize; // 273162

    static constexpr juce::uint8 dataBlockParameter = 0x00;
    static constexpr juce::uint8 startUpdateParameter = 0x01;
    static constexpr juce::uint8 endOfDataParameter = 0x01;

    /** Offset of the command byte in a message (0xF0, three manufacturer bytes, two id bytes).
     */
    static constexpr int commandIndex = 6;

    /** The stand-in image's model code (midiId, high byte first). A placeholder: the maker's
        real code comes with the maker's image, which this project does not have. */
    static constexpr juce::uint16 placeholderMidiId = 0x2A4B;

    /** Returns an empty string when the image has exactly this layout (sizes, 0xF0/0xF7 only
        at message edges, 7-bit inner bytes, one header with this build's manufacturer ID,
        commands, and every block's number and count), else a description of the first fault.
     */
    static juce::String check(const juce::uint8* image, int size);
    /** The same rules for an image of another number of blocks (at least one), every block
        carrying that count: the small images of the tests, whose faults need no whole
        transfer. The program embeds only images of blockCount blocks. */
    static juce::String check(const juce::uint8* image, int size, int blocks);

    /** The messages of an image of this many blocks: a StartUpdate, the blocks, an EndOfData. */
    static constexpr int messageCountWith(int blocks) { return blocks + 2; }

    /** Size of message number index (0-based) in an image of this layout with this many blocks. */
    static constexpr int messageSize(int index, int blocks = blockCount)
    {
        return index == 0 || index == messageCountWith(blocks) - 1 ? controlMessageSize
                                                                   : blockMessageSize;
    }
};

} // namespace firmware
