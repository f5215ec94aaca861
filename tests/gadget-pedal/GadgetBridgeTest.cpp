/*
 * Runs the real bridge between an emulated pedal and a fake card, with the test acting as the
 * host's updater on the far end of the socket. Each test builds a BridgeRig, takes the host end of
 * the device the bridge opened, and sends messages through it. Results are read in three places:
 * the replies on the socket, the messages the pedal recorded, and the timeline of UDC and product
 * states the gadget went through. Waits are for a condition or a count of checks, because the
 * bridge works alongside the test.
 */
#include "../midi/PrintBytes.h"
#include "BridgeRig.h"

#include "midi/SysExProtocol.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

namespace sysex = midi::sysex;
using Bytes = juce::Array<juce::uint8>;
using gadgettest::BridgeRig;
using gadgettest::HostEnd;
using gadgettest::RecordingGadget;
using State = RecordingGadget::State;

constexpr const char* udc = RecordingGadget::udcName;

// Put together from the protocol's own parts, so the expected reply carries the ids of the rig's
// image.
Bytes probeReply(const gadgettest::PedalMessages& messages)
{
    auto data = sysex::header(messages.idHigh, messages.idLow);
    data.add(sysex::probeReply);
    return sysex::frame(data);
}

/** message cut before each of the given offsets. */
std::vector<Bytes> cut(const Bytes& message, const std::vector<int>& offsets)
{
    // The offsets must ascend and lie within the message. Offsets 2 and 5 of an eight-byte message
    // give pieces of 2, 3 and 3 bytes; no offsets give the whole message as one piece.
    std::vector<Bytes> pieces;
    int from = 0;
    for (const int offset : offsets)
    {
        pieces.emplace_back(message.getRawDataPointer() + from, offset - from);
        from = offset;
    }
    pieces.emplace_back(message.getRawDataPointer() + from, message.size() - from);
    return pieces;
}

std::vector<Bytes> receivedBytes(const emulator::PedalEmulator& pedal)
{
    std::vector<Bytes> all;
    for (const auto& message : pedal.getReceived())
        all.push_back(message.bytes);
    return all;
}

std::string describe(const std::vector<State>& states)
{
    // Timelines are compared as text, so that a failure shows both sequences in full.
    std::string text;
    for (const auto& s : states)
        text += "[" + s.udc.toStdString() + "|" + s.product.toStdString() + "] ";
    return text;
}

/** Waits until the bridge has looked at the ports this many more times: a count, not a
    time, for "it did not happen": each check is at least GadgetBridge::Options::checkMs
    after the one before. */
bool waitForChecks(const gadget::GadgetBridge& bridge, int more)
{
    // Counted from now: with 7 checks done and 3 more asked for, it waits for the count to reach
    // 10.
    const auto target = bridge.getStats().checks + more;
    return testsupport::waitUntil([&] { return bridge.getStats().checks >= target; });
}

} // namespace

TEST(GadgetBridge, HandsThePedalWholeMessagesHoweverTheDeviceSplitsThemAndAnswersOnTheDevice)
{
    const juce::uint8 clock = 0xF8, activeSensing = 0xFE;
    const struct
    {
        const char* name;
        std::vector<int> cuts;
        /** Real-time bytes put in before these offsets of the probe. */
        std::vector<int> realTimeAt;
    } cases[] = {
        {"in one read", {}, {}},
        {"in two reads", {3}, {}},
        {"byte by byte", {1, 2, 3, 4, 5, 6, 7}, {}},
        {"with real-time bytes inside, over three reads", {2, 5}, {1, 6}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that the pedal's record holds this case's messages alone.
        BridgeRig rig;
        auto host = rig.card.takeDevice(0);
        ASSERT_NE(host, nullptr);

        const auto probe = rig.messages.probe();
        Bytes sent;
        std::vector<Bytes> expected;
        for (int i = 0; i < probe.size(); ++i)
        {
            if (std::find(c.realTimeAt.begin(), c.realTimeAt.end(), i) != c.realTimeAt.end())
            {
                // Until the loop ends, expected holds just the real-time bytes, so its size
                // alternates them: first 0xF8, then 0xFE.
                const auto byte = expected.size() % 2 == 0 ? clock : activeSensing;
                sent.add(byte);
                expected.push_back(Bytes(&byte, 1));
            }
            sent.add(probe[i]);
        }
        // The probe comes last, because it is complete only at its final byte, while the real-time
        // bytes inside it are passed on at once.
        expected.push_back(probe);
        std::vector<int> cuts;
        // The cuts are offsets into the probe, so each moves on by the real-time bytes put in
        // before it. With bytes at 1 and 6, the cuts 2 and 5 both have one byte before them and
        // become 3 and 6.
        for (const int at : c.cuts)
            cuts.push_back(at + (int)std::count_if(c.realTimeAt.begin(), c.realTimeAt.end(),
                                                   [at](int r) { return r < at; }));

        ASSERT_TRUE(host->send(cut(sent, cuts)));
        const auto reply = host->receiveSysEx();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, probeReply(rig.messages));
        // Read after the reply has come, which shows that the pedal has already taken the probe.
        EXPECT_EQ(receivedBytes(*rig.pedal), expected);
        // The bridge put it together: the pedal got it in one piece.
        EXPECT_EQ(rig.pedal->getReceived().back().pieces, 1);

        ASSERT_TRUE(host->send(cut(rig.messages.readNumber(), {4})));
        const auto number = host->receiveSysEx();
        ASSERT_TRUE(number.has_value());
        // No update has run, so the pedal still reports the number it was set up with.
        EXPECT_EQ(rig.messages.numberIn(*number), juce::String(rig.settings.installedNumber));
    }
}

TEST(GadgetBridge, RestartUnbindsRenamesAndBindsAgainAndTheNewCardsDeviceWorks)
{
    BridgeRig rig;
    auto before = rig.card.takeDevice(0);
    ASSERT_NE(before, nullptr);
    // The new card comes a while after the bind.
    rig.card.letAppear(false);

    ASSERT_TRUE(rig.updater->sendImage(*before, {0, 1, 2, 3}, true));
    // The count alone could be seen while the pedal is still away, so its presence is required
    // too.
    ASSERT_TRUE(rig.pedal->waitUntil(
        [&] { return rig.pedal->getRestartCount() == 1 && rig.pedal->isPresent(); }, 10000));
    ASSERT_FALSE(rig.pedal->isBootMode());
    EXPECT_TRUE(before->waitUntilClosed());

    // The product changes only while the controller is empty: the boot name is set before the
    // first bind, and the restart goes through unbind, rename and bind as three separate states.
    const std::vector<State> expected = {
        {"", ""},       {"", "Pivlen boot"}, {udc, "Pivlen boot"}, {"", "Pivlen boot"},
        {"", "Pivlen"}, {udc, "Pivlen"},
    };
    // Waits for the length alone; the comparison after it also catches a wrong order or a state
    // too many.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return rig.gadget.timeline().size() >= expected.size(); }));
    EXPECT_EQ(describe(rig.gadget.timeline()), describe(expected));

    // Bound, and looking for the card at every check until it is there.
    const int attempts = rig.card.getOpenAttempts();
    // Five more attempts with still one device opened show that the bridge keeps looking for the
    // card and does not give up after a miss.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.card.getOpenAttempts() >= attempts + 5; }));
    EXPECT_EQ(rig.card.devicesOpened(), 1u);
    rig.card.letAppear(true);
    auto after = rig.card.takeDevice(1);
    ASSERT_NE(after, nullptr);

    ASSERT_TRUE(after->send(rig.messages.probe()));
    const auto reply = after->receiveSysEx();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, probeReply(rig.messages));
    ASSERT_TRUE(after->send(rig.messages.readNumber()));
    const auto number = after->receiveSysEx();
    ASSERT_TRUE(number.has_value());
    // The number is now the image's and no longer the one installed at the start, so the answer
    // comes from the updated pedal.
    EXPECT_EQ(rig.messages.numberIn(*number), juce::String(rig.image.getSvnNumber()));

    const auto stats = rig.bridge->getStats();
    EXPECT_EQ(stats.binds, 2);
    EXPECT_EQ(stats.deviceOpens, 2);
    EXPECT_EQ(stats.gadgetErrors, 0);
    EXPECT_EQ(stats.product, "Pivlen");
    // Compared again, as the late card and the messages since then must not have caused another
    // bind.
    EXPECT_EQ(describe(rig.gadget.timeline()), describe(expected));
}

TEST(GadgetBridge, APedalThatIsGoneForGoodLeavesTheGadgetUnbound)
{
    // Each fault takes the pedal away at a different moment: after the whole image, or in the
    // middle of it, where no end of data is sent.
    const struct
    {
        const char* name;
        std::function<void(emulator::PedalSettings&)> fault;
        std::vector<int> blocks;
        bool endOfData;
    } cases[] = {
        {"it does not come back after its restart",
         [](auto& s) { s.returnsAfterRestart = false; },
         {0, 1, 2, 3},
         true},
        {"its ports vanish after two blocks",
         [](auto& s) { s.vanishAfterBlocks = 2; },
         {0, 1},
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BridgeRig rig(c.fault);
        auto host = rig.card.takeDevice(0);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(rig.updater->sendImage(*host, c.blocks, c.endOfData));
        EXPECT_TRUE(host->waitUntilClosed());

        // The sequence stops at the unbind, with the boot name still set: the bridge renames and
        // binds only for a pedal that is there.
        const std::vector<State> expected = {
            {"", ""}, {"", "Pivlen boot"}, {udc, "Pivlen boot"}, {"", "Pivlen boot"}};
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return rig.gadget.timeline().size() >= expected.size(); }));
        // Ten times the pedal's restart at the least: it would have come back by then.
        const int checkMs = gadget::GadgetBridge::Options().checkMs;
        // Multiplied before dividing, so that the whole-number division loses less than one check.
        ASSERT_TRUE(waitForChecks(*rig.bridge, 10 * rig.settings.times.restartMs / checkMs));
        EXPECT_FALSE(rig.pedal->isPresent());
        EXPECT_EQ(describe(rig.gadget.timeline()), describe(expected));
        EXPECT_EQ(rig.card.devicesOpened(), 1u);
        EXPECT_FALSE(rig.bridge->getStats().bound);
    }
}

TEST(GadgetBridge, OpensTheDeviceAgainWhenItEndsUnderIt)
{
    BridgeRig rig;
    auto first = rig.card.takeDevice(0);
    ASSERT_NE(first, nullptr);
    // Destroying the host end closes its side of the pair, so the bridge finds its device ended
    // while the gadget stays bound.
    first.reset();

    auto second = rig.card.takeDevice(1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->send(rig.messages.probe()));
    const auto reply = second->receiveSysEx();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, probeReply(rig.messages));
    // The gadget itself was left alone.
    EXPECT_EQ(rig.gadget.timeline().size(), 3u);
    EXPECT_EQ(rig.bridge->getStats().binds, 1);
}

TEST(GadgetBridge, TriesARefusedBindAgainAfterAPauseAndSaysWhy)
{
    BridgeRig rig(nullptr, 2);
    // The card appears only with a successful bind, so this waits through both refusals and their
    // pauses.
    auto host = rig.card.takeDevice(0);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->send(rig.messages.probe()));
    const auto reply = host->receiveSysEx();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, probeReply(rig.messages));

    const auto stats = rig.bridge->getStats();
    EXPECT_EQ(stats.gadgetErrors, 2);
    EXPECT_TRUE(stats.lastGadgetError.contains("Device or resource busy")) << stats.lastGadgetError;
    EXPECT_EQ(stats.binds, 1);
    EXPECT_TRUE(stats.bound);
    // A refused bind leaves no state of its own; the refusals show only in the statistics and the
    // bind calls.
    const std::vector<State> expected = {{"", ""}, {"", "Pivlen boot"}, {udc, "Pivlen boot"}};
    EXPECT_EQ(describe(rig.gadget.timeline()), describe(expected));
    // Not at the next check: retryMs after each refusal.
    const auto calls = rig.gadget.bindCalls();
    // Two refused calls and the one that worked.
    ASSERT_EQ(calls.size(), 3u);
    const auto pause = std::chrono::milliseconds(gadget::GadgetBridge::Options().retryMs);
    // Only a lower bound is checked, since a busy machine can make the pause longer but not
    // shorter.
    EXPECT_GE(calls[1] - calls[0], pause);
    EXPECT_GE(calls[2] - calls[1], pause);
}
