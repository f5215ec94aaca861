#include "controller/StatusText.h"
#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/ProgressUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonEnable.h"
#include "midi/SysExProtocol.h"
#include "support/MessageLoop.h"
#include "support/SmallImage.h"
#include "support/UpdateRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace juce
{
// Lets failed expectations show texts as text.
void PrintTo(const StringArray& strings, std::ostream* out)
{
    *out << "{\"" << strings.joinIntoString("\", \"") << "\"}";
}
} // namespace juce

using emulator::PedalSettings;
using testsupport::UpdateRig;
using Bytes = UpdateRig::Bytes;
namespace sysex = midi::sysex;

namespace
{

const juce::String erasing = controller::statusText::erasing;
const juce::String writing = controller::statusText::writing;
const juce::String succeeded = controller::statusText::succeeded;
const juce::String failed = controller::statusText::failed;
// The number an updated pedal must report, taken from the embedded image itself so that the tests
// follow it when the image changes.
const juce::int32 imageNumber = FirmwareClass().getSvnNumber();
// The number of a pedal that has not been updated; finding it after a run shows that nothing was
// installed.
const juce::int32 oldNumber = UpdateRig::healthyPedal().installedNumber;

/** The texts shown, each run of repeats (the erase phase's) counted once. */
juce::StringArray distinctTexts(const UpdateRig& rig)
{
    juce::StringArray result;
    for (const auto& text : rig.texts())
        if (result.isEmpty() || result[result.size() - 1] != text)
            result.add(text);
    return result;
}

// The added 1 steps over the leading 0xF0, which the recorded bytes include and the offset does
// not count. A message too short to hold a command gives 0 instead of a read past its end.
juce::uint8 commandOf(const Bytes& message)
{
    return message.size() > 1 + sysex::commandOffset ? message[1 + sysex::commandOffset] : 0;
}

bool isImageMessage(const Bytes& message)
{
    return commandOf(message) == sysex::startUpdate || commandOf(message) == sysex::dataBlock;
}

// Leaves out probes, number reads and other commands but keeps the order and arrival times, which
// the pacing check needs.
std::vector<emulator::ReceivedMessage> imageTraffic(const emulator::PedalEmulator& pedal)
{
    std::vector<emulator::ReceivedMessage> result;
    for (const auto& m : pedal.getReceived())
        if (isImageMessage(m.bytes))
            result.push_back(m);
    return result;
}

std::vector<Bytes> imageTrafficBytes(const emulator::PedalEmulator& pedal)
{
    std::vector<Bytes> result;
    for (const auto& m : imageTraffic(pedal))
        result.push_back(m.bytes);
    return result;
}

int received(const emulator::PedalEmulator& pedal, juce::uint8 command)
{
    const auto all = pedal.getReceived();
    return (int)std::count_if(all.begin(), all.end(),
                              [command](const auto& m) { return commandOf(m.bytes) == command; });
}

/** The search at start-up and the one right before the erase. */
constexpr int searchesBeforeTheErase = 2;

/** The searches after the first firmware message, once the two before it are checked. */
int searchesAfterTheErase(UpdateRig& rig)
{
    const auto& link = rig.observedLink();
    EXPECT_EQ(link.searchesBeforeTheFirstMessage(), searchesBeforeTheErase)
        << "the searches before the erase";
    return link.searches() - searchesBeforeTheErase;
}

// Also true for a pedal that received nothing at all, because std::all_of holds for an empty
// range.
bool onlyProbesReached(const emulator::PedalEmulator& pedal)
{
    const auto all = pedal.getReceived();
    return std::all_of(all.begin(), all.end(),
                       [](const auto& m) { return commandOf(m.bytes) == sysex::probe; });
}

/** The 512 firmware bytes of a DataBlock: after the block number and count it unpacks to. */
Bytes blockPayload(const Bytes& dataBlock)
{
    // The packed part starts two bytes after the position of the command. The extra 1 taken off
    // the length below leaves out the closing 0xF7.
    constexpr int packedStart = 1 + sysex::commandOffset + 2;
    const auto block = sysex::unpack(dataBlock.getRawDataPointer() + packedStart,
                                     dataBlock.size() - packedStart - 1);
    Bytes payload;
    // The first 4 unpacked bytes are the block number and count, so a block that unpacks to 516
    // bytes leaves 512.
    payload.addArray(block.getRawDataPointer() + 4, block.size() - 4);
    return payload;
}

/** The pedal as it comes back after a good update. */
PedalSettings restartedPedal()
{
    // Starts from the settings of the pedal before the update, so only the mode and the installed
    // number differ.
    auto settings = UpdateRig::healthyPedal();
    settings.bootMode = false;
    settings.installedNumber = settings.newNumber;
    return settings;
}

/** Starts the rig and, in an interactive run, presses the button once it is enabled. */
void startUpdate(UpdateRig& rig)
{
    rig.start();
    // A failed ASSERT in a helper leaves only the helper. The calling test goes on to its own
    // check of runToVerdict.
    ASSERT_TRUE(rig.waitForDeviceAnswer());
    if (!rig.getOptions().automatic)
    {
        // The enabling message reaches the view through the message loop, so the loop has to be
        // pumped before the button can be pressed.
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return rig.viewCount(message::UpdateButtonEnable::typeId) > 0; }));
        rig.pressUpdate();
    }
}

// For erasing, writing and succeeded, an automatic run expects just these three, an interactive
// one an empty text followed by the three.
juce::StringArray expectedTexts(bool automatic, juce::StringArray texts)
{
    // Only a press of the button clears the status line first.
    if (!automatic)
        texts.insert(0, "");
    return texts;
}

} // namespace

TEST(EndToEnd, UpdatesThePedalWithTheWholeImage)
{
    for (const bool automatic : {false, true})
    {
        SCOPED_TRACE(automatic ? "automatic" : "interactive");
        UpdateRig::Options options;
        options.automatic = automatic;
        // The mode's own pause is the longer one, so that a run paced as in the other mode
        // shows in the gaps the pedal sees.
        auto& ownPause = automatic ? options.timing.autoDataPauseMs : options.timing.dataPauseMs;
        auto& otherPause = automatic ? options.timing.dataPauseMs : options.timing.autoDataPauseMs;
        // With 4 against 1, a run that used the other mode's pause would leave gaps of about 1 ms,
        // well below the 4 ms checked further down. Both must be set before the rig is built from
        // the options.
        ownPause = 4;
        otherPause = 1;
        UpdateRig rig(options);
        startUpdate(rig);
        ASSERT_TRUE(rig.runToVerdict());

        // The pedal: exactly the image's 458 messages, every block written once, in order;
        // restarted with the new build as a normal pedal.
        auto& pedal = rig.pedal();
        const auto image = rig.imageMessages();
        const auto traffic = imageTraffic(pedal);
        EXPECT_EQ(imageTrafficBytes(pedal), image);

        const auto flash = pedal.getFlash();
        ASSERT_EQ(flash.size(), 456u);
        // Serves as the expected number and, once stepped, as the index into the image. Message 0
        // comes before the blocks, so block 0 is compared with message 1 and block 455 with
        // message 456; the last of the 458 messages leaves no block in the flash.
        int expectedBlock = 0;
        for (const auto& [number, block] : flash)
        {
            EXPECT_EQ(number, expectedBlock);
            EXPECT_EQ(block.writes, 1);
            EXPECT_EQ(block.payload, blockPayload(image[(size_t)++expectedBlock]));
        }
        EXPECT_EQ(pedal.getLostCount(), 0);
        EXPECT_EQ(pedal.getInstalledNumber(), imageNumber);

        // The probe and the read of the number, all in the short form: 8 bytes on the wire.
        EXPECT_GE(received(pedal, sysex::probe), 2) << "before the update and after the restart";
        // Exactly one read, because the first reply already carries the right number and nothing
        // needs repeating.
        EXPECT_EQ(received(pedal, sysex::readNumber), 1);
        for (const auto& m : pedal.getReceived())
        {
            if (commandOf(m.bytes) == sysex::probe || commandOf(m.bytes) == sysex::readNumber)
            {
                EXPECT_EQ(m.bytes.size(), 8) << "command " << (int)commandOf(m.bytes);
            }
        }
        EXPECT_FALSE(pedal.isBootMode());

        // The pacing the pedal saw: the mode's pause after every data message.
        const auto pause = std::chrono::milliseconds(ownPause);
        int shortGaps = 0;
        // Starts at 2 because the gap between messages 0 and 1 is the wait for the erase, not a
        // pause between data messages.
        for (size_t i = 2; i < traffic.size(); ++i)
            shortGaps += traffic[i].arrival - traffic[i - 1].arrival < pause ? 1 : 0;
        EXPECT_EQ(shortGaps, 0) << "data messages sent less than " << ownPause << " ms apart";

        // The view: texts and a rising bar ending at 1.0 before the success text.
        EXPECT_EQ(distinctTexts(rig), expectedTexts(automatic, {erasing, writing, succeeded}));
        const auto progress = rig.progress();
        ASSERT_FALSE(progress.empty());
        // Equal neighbours pass here, so the bar may stand still but not fall back. Together with
        // the last two values checked below, this means 1.0 is reported once, at the very end.
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(progress.back(), 1.0);
        EXPECT_LT(progress[progress.size() - 2], 1.0);
        EXPECT_EQ(rig.texts()[rig.texts().size() - 1], succeeded);

        EXPECT_EQ(rig.exitCode(), 0);
        // An automatic run closes the application by itself, while an interactive one leaves the
        // window to the user.
        EXPECT_EQ(rig.quitRequests(), automatic ? 1 : 0);
        EXPECT_FALSE(rig.observedLink().usedByTwoThreadsAtOnce());
    }
}

TEST(EndToEnd, WithoutAPedalInBootModeNothingIsSent)
{
    PedalSettings normalMode = UpdateRig::healthyPedal();
    normalMode.bootMode = false;
    struct Case
    {
        const char* name;
        bool automatic;
        std::optional<PedalSettings> pedal;
        int expectedExitCode;
        int expectedQuits;
    };
    const Case cases[] = {
        {"no pedal, automatic: the run ends at once", true, std::nullopt, -1, 1},
        {"no pedal, interactive: the window stays", false, std::nullopt, 0, 0},
        {"not in boot mode, automatic: the run ends at once", true, normalMode, -1, 1},
        {"not in boot mode, interactive: button stays disabled", false, normalMode, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UpdateRig::Options options;
        options.automatic = c.automatic;
        options.pedal = c.pedal;
        UpdateRig rig(options);
        rig.start();
        ASSERT_TRUE(rig.waitForDeviceAnswer());
        rig.deliverPending();

        EXPECT_EQ(rig.viewCount(message::DeviceNotFound::typeId), c.pedal ? 0 : 1);
        EXPECT_EQ(rig.lastPortName(), c.pedal ? "Pivlen" : "");
        EXPECT_EQ(rig.viewCount(message::UpdateButtonEnable::typeId), 0);
        EXPECT_TRUE(rig.texts().isEmpty());
        EXPECT_EQ(rig.worker().getState(), downloader::Downloader::Idle);
        EXPECT_FALSE(rig.worker().isThreadRunning());
        if (c.pedal)
        {
            EXPECT_TRUE(onlyProbesReached(rig.pedal()));
        }
        EXPECT_EQ(rig.exitCode(), c.expectedExitCode);
        EXPECT_EQ(rig.quitRequests(), c.expectedQuits);
    }
}

TEST(EndToEnd, EveryFaultEndsWithItsTextExitCodeAndState)
{
    // After the image's last data message, and a reconnect phase that ran out.
    const double progressAfterFailedReconnect = 1.048034934;
    auto pedalWith = [](auto change)
    {
        auto settings = UpdateRig::healthyPedal();
        change(settings);
        return settings;
    };
    struct Fault
    {
        const char* name;
        bool automatic;
        bool waitForAcks;
        PedalSettings pedal;
        juce::StringArray texts;
        int exitCode;
        std::function<void(UpdateRig&)> endState;
        std::function<void(UpdateRig&)> arrange = {};
        /** The embedded image when empty. */
        std::shared_ptr<const FirmwareBaseClass> image = {};
    };

    // A fault in the read-back: a few blocks show it as well as the whole image. (A failed
    // wait for the restart needs the whole image: after a small one the bar is still below
    // full, and the wait starts over.)
    const auto inTheReadBack = [](Fault fault)
    {
        fault.image = testsupport::SmallImage::shared();
        return fault;
    };

    // The next message after the given block is lost: the update ends at once.
    const auto vanishingAfter = [&](const char* name, int blocks)
    {
        return Fault{name,
                     true,
                     false,
                     pedalWith([blocks](PedalSettings& p) { p.vanishAfterBlocks = blocks; }),
                     {erasing, writing, failed},
                     -1,
                     [&, blocks](UpdateRig& rig)
                     {
                         EXPECT_EQ(rig.pedal().getFlash().size(), (size_t)blocks);
                         EXPECT_FALSE(rig.pedal().isPresent());
                         EXPECT_EQ(searchesAfterTheErase(rig), 0)
                             << "the lost message ended the update";
                         EXPECT_EQ(rig.observedLink().closes(), 1)
                             << "the dead port is let go of once, and no restart is waited for";
                     }};
    };
    const Fault faults[] = {
        {"never back after the restart",
         true,
         false,
         pedalWith([](PedalSettings& p) { p.returnsAfterRestart = false; }),
         {erasing, writing, failed},
         -1,
         [&](UpdateRig& rig)
         {
             EXPECT_EQ(searchesAfterTheErase(rig), 30);
             EXPECT_NEAR(rig.progress().back(), progressAfterFailedReconnect, 1e-9);
             EXPECT_FALSE(rig.pedal().isPresent());
         }},
        {"back on the last search",
         false,
         false,
         pedalWith([](PedalSettings& p) { p.returnsAfterRestart = false; }),
         {erasing, writing, succeeded},
         0,
         [&](UpdateRig& rig)
         {
             EXPECT_EQ(searchesAfterTheErase(rig), 30);
             EXPECT_EQ(received(rig.pedal(1), sysex::readNumber), 1);
         },
         [](UpdateRig& rig)
         {
             // The restarted pedal appears once the 29th search after the restart failed.
             rig.observedLink().afterSearch = [&rig](int search, bool found)
             {
                 if (search == searchesBeforeTheErase + 29 && !found)
                     rig.connectPedal(restartedPedal());
             };
         }},
        inTheReadBack({"wrong number",
                       true,
                       false,
                       pedalWith(
                           [](PedalSettings& p)
                           {
                               p.wrongNumber = 12345;
                               p.wrongNumberReads = PedalSettings::always;
                           }),
                       {erasing, writing, failed},
                       -1,
                       [](UpdateRig& rig)
                       { EXPECT_EQ(received(rig.pedal(), sysex::readNumber), 6); }}),
        inTheReadBack({"the number -1",
                       true,
                       false,
                       pedalWith(
                           [](PedalSettings& p)
                           {
                               p.wrongNumber = -1;
                               p.wrongNumberReads = PedalSettings::always;
                           }),
                       {erasing, writing, failed},
                       -1,
                       [](UpdateRig& rig)
                       { EXPECT_EQ(received(rig.pedal(), sysex::readNumber), 6); }}),
        inTheReadBack({"the right number after two wrong reads",
                       false,
                       false,
                       pedalWith([](PedalSettings& p) { p.wrongNumberReads = 2; }),
                       {erasing, writing, succeeded},
                       0,
                       [](UpdateRig& rig)
                       { EXPECT_EQ(received(rig.pedal(), sysex::readNumber), 3); }}),
        inTheReadBack(
            {"no reply to reads",
             true,
             false,
             pedalWith([](PedalSettings& p) { p.unansweredReads = PedalSettings::always; }),
             {erasing, writing, failed},
             -1,
             [](UpdateRig& rig) { EXPECT_EQ(received(rig.pedal(), sysex::readNumber), 5); }}),
        inTheReadBack(
            {"a reply too short for a number",
             true,
             false,
             pedalWith([](PedalSettings& p)
                       { p.numberReplyShape = PedalSettings::NumberReplyShape::tooShort; }),
             {erasing, writing, failed},
             -1,
             [](UpdateRig& rig) { EXPECT_EQ(received(rig.pedal(), sysex::readNumber), 5); }}),
        inTheReadBack(
            {"a garbled reply (read as another number)",
             true,
             false,
             pedalWith([](PedalSettings& p)
                       { p.numberReplyShape = PedalSettings::NumberReplyShape::garbled; }),
             {erasing, writing, failed},
             -1,
             [](UpdateRig& rig) { EXPECT_EQ(received(rig.pedal(), sysex::readNumber), 6); }}),
        vanishingAfter("vanishing right after the first block", 1),
        vanishingAfter("vanishing mid-transfer", 100),
        {"acknowledged, every answer comes",
         false,
         true,
         pedalWith([](PedalSettings& p) { p.acknowledged = true; }),
         {erasing, writing, succeeded},
         0,
         [](UpdateRig& rig)
         {
             EXPECT_EQ(received(rig.pedal(), sysex::finish), 1);
             EXPECT_EQ(rig.pedal().getInstalledNumber(), imageNumber);
         }},
        {"acknowledged, the fifth acknowledgement missing",
         true,
         true,
         pedalWith(
             [](PedalSettings& p)
             {
                 p.acknowledged = true;
                 p.missingAck = 5;
             }),
         {erasing, writing, failed},
         -1,
         [](UpdateRig& rig)
         {
             EXPECT_EQ(imageTraffic(rig.pedal()).size(), 1u + 5u);
             EXPECT_EQ(received(rig.pedal(), sysex::finish), 0);
             EXPECT_EQ(rig.observedLink().closes(), 0) << "no restart is waited for";
         }},
        {"an erase longer than the wait",
         true,
         false,
         pedalWith([](PedalSettings& p) { p.times.eraseMs *= 10; }),
         {erasing, writing, failed},
         -1,
         [](UpdateRig& rig)
         {
             EXPECT_GT(rig.pedal().getLostCount(), 0);
             EXPECT_TRUE(rig.pedal().isBootMode());
             EXPECT_EQ(rig.pedal().getInstalledNumber(), oldNumber);
         }},
        {"acknowledged, an erase longer than the wait",
         true,
         true,
         pedalWith(
             [](PedalSettings& p)
             {
                 p.acknowledged = true;
                 p.times.eraseMs *= 10;
             }),
         {erasing, failed},
         -1,
         [](UpdateRig& rig) { EXPECT_EQ(imageTraffic(rig.pedal()).size(), 1u); }},
    };

    for (const auto& fault : faults)
    {
        SCOPED_TRACE(fault.name);
        UpdateRig::Options options;
        options.automatic = fault.automatic;
        options.acknowledged = fault.waitForAcks;
        options.pedal = fault.pedal;
        options.image = fault.image;
        UpdateRig rig(options);
        if (fault.arrange)
            fault.arrange(rig);
        startUpdate(rig);
        ASSERT_TRUE(rig.runToVerdict());

        EXPECT_EQ(distinctTexts(rig), expectedTexts(fault.automatic, fault.texts));
        EXPECT_EQ(rig.exitCode(), fault.exitCode);
        EXPECT_EQ(rig.quitRequests(), fault.automatic ? 1 : 0);
        fault.endState(rig);
        EXPECT_FALSE(rig.observedLink().usedByTwoThreadsAtOnce());
        if (fault.image)
        {
            EXPECT_EQ(imageTrafficBytes(rig.pedal()), rig.imageMessages())
                << "the image given was not the one sent, whole";
        }
    }
}

namespace
{

// The product is cut down to whole milliseconds, and anything below 1 is raised to 1 so that a
// short time does not vanish. With a factor of 0.01, for example, 1500 would become 15 and 50
// would become 1.
int scaledMs(int documentedMs)
{
    return juce::jmax(1, (int)(documentedMs * UpdateRig::timeFactor));
}

/** A pedal in boot mode that writes its blocks slower than they come in an automatic run,
    and so loses some of them. */
PedalSettings losingBlocks(const UpdateRig::Options& options)
{
    auto settings = UpdateRig::healthyPedal();
    // With a pause of 4 ms a block would take 12 ms to write, so the next ones arrive while the
    // pedal is still busy.
    settings.times.blockWriteMs = 3 * options.timing.autoDataPauseMs;
    return settings;
}

} // namespace

TEST(EndToEnd, TheVerdictIsTheWrittenPedalsOwn)
{
    auto inNormalModeAtTheNewNumber = restartedPedal();
    struct Case
    {
        const char* name;
        std::function<PedalSettings(const UpdateRig::Options&)> pedal;
        std::function<void(UpdateRig&)> arrange;
        bool expectedSuccess;
        std::function<void(UpdateRig&)> endState;
    };
    // After the search right before the erase, so that the update begins with one pedal.
    const auto plugInASecondPedalOnceTheUpdateBegan = [&](UpdateRig& rig)
    {
        rig.observedLink().afterSearch = [&rig, inNormalModeAtTheNewNumber](int search, bool)
        {
            if (search == searchesBeforeTheErase)
                rig.connectPedal(inNormalModeAtTheNewNumber);
        };
    };
    const Case cases[] = {
        {"a second pedal, at the new number, plugged in once the update began", losingBlocks,
         plugInASecondPedalOnceTheUpdateBegan, false,
         [&](UpdateRig& rig)
         {
             EXPECT_TRUE(rig.pedal(0).isBootMode());
             EXPECT_TRUE(onlyProbesReached(rig.pedal(1)));
             EXPECT_EQ(searchesAfterTheErase(rig), 30);
         }},
        {"a second pedal, at the new number, plugged in once a good update began: two answer",
         [](const UpdateRig::Options&) { return UpdateRig::healthyPedal(); },
         plugInASecondPedalOnceTheUpdateBegan, false,
         [&](UpdateRig& rig)
         {
             EXPECT_EQ(rig.pedal(0).getInstalledNumber(), imageNumber);
             EXPECT_EQ(received(rig.pedal(0), sysex::readNumber), 0);
             EXPECT_TRUE(onlyProbesReached(rig.pedal(1)));
             EXPECT_EQ(searchesAfterTheErase(rig), 30);
         }},
        {"the same build again, a block lost: back in boot mode with the image's number",
         [](const UpdateRig::Options& options)
         {
             auto settings = losingBlocks(options);
             settings.installedNumber = settings.newNumber;
             return settings;
         },
         {},
         false,
         [&](UpdateRig& rig)
         {
             EXPECT_TRUE(rig.pedal().isBootMode());
             EXPECT_EQ(rig.pedal().getInstalledNumber(), imageNumber);
             EXPECT_EQ(searchesAfterTheErase(rig), 30);
             EXPECT_EQ(received(rig.pedal(), sysex::readNumber), 0)
                 << "read back while still in boot mode";
         }},
        {"boot ports listed for 1.5 s after the last message, then a restart of 8 s",
         [](const UpdateRig::Options&)
         {
             auto settings = UpdateRig::healthyPedal();
             settings.times.lateRestartMs = scaledMs(1500);
             settings.times.restartMs = scaledMs(8000);
             return settings;
         },
         {},
         true,
         [](UpdateRig& rig) { EXPECT_EQ(received(rig.pedal(), sysex::readNumber), 1); }},
        {"five replies of another kind ahead of every number",
         [](const UpdateRig::Options&)
         {
             auto settings = UpdateRig::healthyPedal();
             settings.chattyReads = PedalSettings::always;
             settings.chatterPerRead = 5;
             return settings;
         },
         {},
         true,
         [](UpdateRig& rig) { EXPECT_EQ(received(rig.pedal(), sysex::readNumber), 1); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UpdateRig::Options options;
        options.automatic = true;
        options.pedal = c.pedal(options);
        UpdateRig rig(options);
        if (c.arrange)
            c.arrange(rig);
        startUpdate(rig);
        ASSERT_TRUE(rig.runToVerdict());

        EXPECT_EQ(distinctTexts(rig),
                  expectedTexts(true, {erasing, writing, c.expectedSuccess ? succeeded : failed}));
        EXPECT_EQ(rig.exitCode(), c.expectedSuccess ? 0 : -1);
        if (c.expectedSuccess)
        {
            EXPECT_EQ(rig.pedal().getInstalledNumber(), imageNumber);
            EXPECT_FALSE(rig.pedal().isBootMode());
            EXPECT_EQ(rig.pedal().getLostCount(), 0);
        }
        c.endState(rig);
        EXPECT_FALSE(rig.observedLink().usedByTwoThreadsAtOnce());
    }
}

TEST(EndToEnd, WithTwoPedalsAnsweringNeitherIsWritten)
{
    for (const bool automatic : {false, true})
    {
        SCOPED_TRACE(automatic ? "automatic" : "interactive");
        UpdateRig::Options options;
        options.automatic = automatic;
        UpdateRig rig(options);
        // Joins the pedal the rig was built with, before the start, so the first search already
        // meets two.
        rig.connectPedal(restartedPedal());
        rig.start();
        ASSERT_TRUE(rig.waitForDeviceAnswer());
        rig.deliverPending();

        // Two answers are treated like none: the view is told that no device was found, the button
        // stays disabled, and an automatic run quits with -1.
        EXPECT_EQ(rig.viewCount(message::DeviceNotFound::typeId), 1);
        EXPECT_EQ(rig.viewCount(message::UpdateButtonEnable::typeId), 0);
        // Neither pedal may see more than probes, the one in boot mode included, since a write
        // could reach the wrong one.
        EXPECT_TRUE(onlyProbesReached(rig.pedal(0)));
        EXPECT_TRUE(onlyProbesReached(rig.pedal(1)));
        EXPECT_EQ(rig.exitCode(), automatic ? -1 : 0);
        EXPECT_EQ(rig.quitRequests(), automatic ? 1 : 0);
    }
}

TEST(EndToEnd, APedalPluggedInAfterTheSearchKeepsTheUpdateFromStarting)
{
    // Another pedal in boot mode, plugged in once the start-up search has found the first:
    // before the erase two answer, and neither is written.
    for (const bool automatic : {false, true})
    {
        SCOPED_TRACE(automatic ? "automatic" : "interactive");
        UpdateRig::Options options;
        options.automatic = automatic;
        UpdateRig rig(options);
        // An automatic run asks for the update as it handles the pedal found.
        if (automatic)
            rig.atMessage(message::DeviceFound::typeId, 1,
                          [&] { rig.connectPedal(UpdateRig::healthyPedal()); });
        rig.start();
        ASSERT_TRUE(rig.waitForDeviceAnswer());
        ASSERT_TRUE(rig.deviceFound());
        if (!automatic)
        {
            ASSERT_TRUE(testsupport::pumpUntil([&] { return rig.updateEnabled(); }));
            rig.connectPedal(UpdateRig::healthyPedal());
            rig.pressUpdate();
        }
        ASSERT_TRUE(testsupport::pumpUntil(
            [&]
            {
                return rig.viewCount(message::DeviceNotFound::typeId) > 0 ||
                       !onlyProbesReached(rig.pedal(0)) || !onlyProbesReached(rig.pedal(1));
            },
            60000));
        if (automatic)
        {
            ASSERT_TRUE(testsupport::pumpUntil([&] { return rig.quitRequested(); }));
        }
        rig.deliverPending();

        EXPECT_FALSE(rig.updateEnabledNow());
        EXPECT_FALSE(rig.worker().isThreadRunning());
        EXPECT_TRUE(onlyProbesReached(rig.pedal(0)));
        EXPECT_TRUE(onlyProbesReached(rig.pedal(1)));
        EXPECT_GT(rig.pedal(1).getReceived().size(), 0u) << "never looked for after the search";
        EXPECT_EQ(rig.exitCode(), automatic ? -1 : 0);
        EXPECT_EQ(rig.quitRequests(), automatic ? 1 : 0);
    }
}
