#include "tools/gadget-pedal/MidiByteParser.h"

namespace gadget
{

namespace
{

constexpr juce::uint8 sysExStart = 0xF0;
constexpr juce::uint8 sysExEnd = 0xF7;
constexpr juce::uint8 firstStatus = 0x80;
constexpr juce::uint8 firstSystem = 0xF0;
constexpr juce::uint8 firstRealTime = 0xF8;

/** Whole length of a message with this status, 0 for one that is dropped. */
int lengthOf(juce::uint8 status)
{
    if (status < firstSystem)
    {
        const auto kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status)
    {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF6:
        return 1;
    default:
        return 0;
    }
}

} // namespace

std::vector<MidiByteParser::Bytes> MidiByteParser::take(const juce::uint8* data, int size)
{
    std::vector<Bytes> complete;
    for (int i = 0; i < size; ++i)
        takeByte(data[i], complete);
    return complete;
}

void MidiByteParser::takeByte(juce::uint8 byte, std::vector<Bytes>& complete)
{
    if (byte >= firstRealTime)
        complete.push_back(Bytes(&byte, 1));
    else if (byte >= firstStatus)
        takeStatus(byte, complete);
    else
        takeData(byte, complete);
}

void MidiByteParser::takeStatus(juce::uint8 status, std::vector<Bytes>& complete)
{
    if (status == sysExEnd && inSysEx)
    {
        if (overlong)
            ++dropped;
        else
            pending.add(status);
        endSysEx(complete);
        return;
    }

    if (inSysEx)
        endSysEx(complete);
    // A message waiting for its data bytes is cut short by the new status: dropped.
    dropped += pending.size();
    pending.clearQuick();

    if (status == sysExStart)
    {
        runningStatus = 0;
        inSysEx = true;
        pending.add(status);
        return;
    }
    startMessage(status, lengthOf(status), complete);
}

void MidiByteParser::startMessage(juce::uint8 status, int length, std::vector<Bytes>& complete)
{
    runningStatus = status < firstSystem ? status : 0;
    if (length == 0)
    {
        ++dropped;
        return;
    }
    expectedLength = length;
    pending.add(status);
    if (length == 1)
    {
        complete.push_back(pending);
        pending.clearQuick();
    }
}

void MidiByteParser::takeData(juce::uint8 byte, std::vector<Bytes>& complete)
{
    if (inSysEx)
    {
        if (overlong)
        {
            ++dropped;
            return;
        }
        pending.add(byte);
        if (pending.size() >= maxSysExSize)
        {
            dropped += pending.size();
            pending.clearQuick();
            overlong = true;
        }
        return;
    }

    if (pending.isEmpty())
    {
        if (runningStatus == 0)
        {
            ++dropped;
            return;
        }
        expectedLength = lengthOf(runningStatus);
        pending.add(runningStatus);
    }
    pending.add(byte);
    if (pending.size() == expectedLength)
    {
        complete.push_back(pending);
        pending.clearQuick();
    }
}

void MidiByteParser::endSysEx(std::vector<Bytes>& complete)
{
    if (!overlong)
        complete.push_back(pending);
    pending.clearQuick();
    inSysEx = false;
    overlong = false;
}

} // namespace gadget
