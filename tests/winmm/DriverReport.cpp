#include "winmm/DriverReport.h"

#include "midi/SysExProtocol.h"
#include "model/FirmwareClass.h"
#include "tools/emulator/ImageMessages.h"
#include "tools/winmm-pedal/BlockDigest.h"

#include <gtest/gtest.h>

namespace winmmtest
{

namespace
{

// A missing key becomes -1, because the plain conversion would give 0, which is a real block
// number, command or byte value.
int intOf(const juce::var& object, const char* key)
{
    return object.hasProperty(key) ? (int)object[key] : -1;
}

std::vector<DriverMessage> readMessages(const juce::var& list)
{
    std::vector<DriverMessage> messages;
    // Anything but an array, a missing key included, gives an empty list. The initialiser below
    // fills DriverMessage by position, so its order must follow the struct's declaration.
    if (auto* array = list.getArray())
        for (const auto& entry : *array)
            messages.push_back({(double)entry["ms"], intOf(entry, "size"), intOf(entry, "command"),
                                intOf(entry, "parameter"), intOf(entry, "block"),
                                intOf(entry, "first"), intOf(entry, "last"), intOf(entry, "pieces"),
                                (double)entry["gapMs"]});
    return messages;
}

PedalState readPedal(const juce::var& entry)
{
    PedalState pedal;
    pedal.present = entry["present"];
    pedal.bootMode = entry["bootMode"];
    pedal.installedNumber = (juce::int64)entry["installedNumber"];
    pedal.restarts = entry["restarts"];
    pedal.lost = entry["lost"];
    pedal.rejected = entry["rejected"];
    // Should a block number be listed twice, the later entry replaces the earlier one.
    if (auto* flash = entry["flash"].getArray())
        for (const auto& block : *flash)
            pedal.flash[(int)block["block"]] = {(int)block["writes"], block["digest"].toString()};
    pedal.received = readMessages(entry["received"]);
    return pedal;
}

} // namespace

std::vector<int> PedalState::commands() const
{
    std::vector<int> result;
    for (const auto& message : received)
        result.push_back(message.command);
    return result;
}

std::vector<int> PedalState::blocks() const
{
    std::vector<int> result;
    for (const auto& message : received)
        if (message.block >= 0)
            result.push_back(message.block);
    return result;
}

// Text that does not parse gives a void var, whose lookups are void too: the report then has no
// pedals or devices and every counter is 0.
DriverReport DriverReport::fromJson(const juce::String& json)
{
    const auto root = juce::JSON::parse(json);
    DriverReport report;
    if (auto* pedals = root["pedals"].getArray())
        for (const auto& entry : *pedals)
            report.pedals.push_back(readPedal(entry));
    if (auto* devices = root["devices"].getArray())
        for (const auto& entry : *devices)
            report.devices[entry["name"].toString()] = readMessages(entry["received"]);
    report.openHandles = root["openHandles"];
    report.droppedSysEx = root["droppedSysEx"];
    report.longErrors = root["longErrors"];
    report.shortErrors = root["shortErrors"];
    report.realTimeBytes = root["realTimeBytes"];
    report.notReadyAnswers = root["notReadyAnswers"];
    report.refusedOpens = root["refusedOpens"];
    report.resets = root["resets"];
    report.busyCloses = root["busyCloses"];
    report.blockedCalls = root["blockedCalls"];
    report.busyInputCloses = root["busyInputCloses"];
    report.freedHeaderWrites = root["freedHeaderWrites"];
    report.sendsToGoneDevice = root["sendsToGoneDevice"];
    return report;
}

std::vector<juce::String> imageBlockDigests()
{
    return imageBlockDigests(FirmwareClass());
}

std::vector<juce::String> imageBlockDigests(const FirmwareBaseClass& image)
{
    namespace sysex = midi::sysex;
    // Start, header, command and parameter come before a data block's packed bytes; the
    // unpacked block starts with its number and the block count.
    constexpr int packedOffset = 1 + sysex::headerSize + 2;
    constexpr int blockHeaderSize = 4;

    std::vector<juce::String> digests;
    for (const auto& message : emulator::imageMessages(image.getData(), image.getSize()))
    {
        // At least one packed byte must lie between the parameter and the closing byte: a message
        // of packedOffset + 2 bytes is the shortest that passes.
        if (message.size() <= packedOffset + 1 ||
            message[1 + sysex::commandOffset] != sysex::dataBlock ||
            message[2 + sysex::commandOffset] != 0x00)
            continue;
        const auto block = sysex::unpack(message.getRawDataPointer() + packedOffset,
                                         message.size() - packedOffset - 1);
        // The position in the result serves as the block number; the number inside the block is
        // not read, so the image's messages must come in block order.
        digests.push_back(winmmpedal::blockDigest(block.getRawDataPointer() + blockHeaderSize,
                                                  block.size() - blockHeaderSize));
    }
    return digests;
}

void expectWholeImageWrittenInOrder(const PedalState& pedal)
{
    expectWholeImageWrittenInOrder(pedal, FirmwareClass());
}

void expectWholeImageWrittenInOrder(const PedalState& pedal, const FirmwareBaseClass& image)
{
    const auto digests = imageBlockDigests(image);
    ASSERT_FALSE(digests.empty());
    // The loop below looks up only the image's own blocks, so this size check is what catches
    // extra ones in the flash.
    EXPECT_EQ(pedal.flash.size(), digests.size());
    for (int block = 0; block < (int)digests.size(); ++block)
    {
        const auto written = pedal.flash.find(block);
        if (written == pedal.flash.end())
        {
            ADD_FAILURE() << "block " << block << " is not in the flash";
            continue;
        }
        EXPECT_EQ(written->second.first, 1) << "writes of block " << block;
        EXPECT_EQ(written->second.second, digests[(size_t)block]) << "content of block " << block;
    }

    // The flash alone can't show a block sent again after it was lost: with three blocks, received
    // 0, 1, 1, 2 differs from the expected 0, 1, 2 even if block 1 was written once.
    std::vector<int> expectedOrder(digests.size());
    for (size_t i = 0; i < expectedOrder.size(); ++i)
        expectedOrder[i] = (int)i;
    EXPECT_EQ(pedal.blocks(), expectedOrder);
}

} // namespace winmmtest
