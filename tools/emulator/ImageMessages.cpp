/*
 * Cuts a byte image after each SysEx end byte; bytes left after the last one form a final message,
 * so the pieces joined together give the image again.
 */
#include "tools/emulator/ImageMessages.h"

#include "midi/SysExProtocol.h"

namespace emulator
{

std::vector<juce::Array<juce::uint8>> imageMessages(const juce::uint8* image, int size)
{
    std::vector<juce::Array<juce::uint8>> messages;
    int start = 0;
    for (int i = 0; i < size; ++i)
    {
        if (image[i] != midi::sysex::end)
            continue;
        messages.emplace_back(image + start, i + 1 - start);
        start = i + 1;
    }
    if (start < size)
        messages.emplace_back(image + start, size - start);
    return messages;
}

} // namespace emulator
