/*
 * Runs PedalRun and RecordRun on a second thread against a fake card made of sockets, and judges
 * them by the report files they write. A test starts the run, takes the host's end of the device
 * from the card, sends messages through it and polls the report until it shows what the messages
 * should cause. It then sets the stop flag, waits for the run's result and checks the final
 * report. The run must have ended before the objects it uses are destroyed, which governs the
 * order of members and locals here.
 */
#include "BridgeRig.h"
#include "ReportLines.h"
#include "TemporaryFolder.h"

#include "support/WaitUntil.h"
#include "tools/gadget-pedal/PedalRun.h"
#include "tools/gadget-pedal/RecordRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

namespace
{

using gadgettest::FakeCard;
using gadgettest::HostEnd;
using gadgettest::ReportLines;

// An upper bound for a failing test; the waits end as soon as their condition holds.
constexpr int waitMs = 10000;

/** A folder for the report and the ready file. */
struct RunFiles
{
    // Declared first because the two paths below are initialised from it.
    const gadgettest::TemporaryFolder folder{"pivlen-gadget-run"};
    const juce::File report = folder.getChildFile("report");
    const juce::File ready = folder.getChildFile("ready");
};

/** The tool's run, as its main starts it, for a small image on a recording gadget and a
    card of sockets, on a thread of the test's until stop(). */
struct RunRig
{
    // The adjustment comes last, so a test can override the files and the short times set here.
    explicit RunRig(const std::function<void(gadget::PedalOptions&)>& adjust = nullptr)
    {
        options.reportFile = files.report;
        options.readyFile = files.ready;
        options.times = gadgettest::shortTimes();
        if (adjust)
            adjust(options);
    }

    // Covers a test that returns early on a failed assertion. After an explicit stop() the future
    // is no longer valid and this call does nothing.
    ~RunRig() { stop(); }

    void start()
    {
        // Created on the test's thread before the other one starts, so getPedal() can be called
        // right below without waiting for the run.
        run = std::make_unique<gadget::PedalRun>(options, image, gadget, card);
        result = std::async(std::launch::async,
                            [this] { return run->run([this] { return stopping.load(); }); });
        updater =
            std::make_unique<gadgettest::PacedUpdater>(run->getPedal(), options.times, messages);
    }

    /** The run's result, once it has ended within waitMs. */
    std::optional<int> stop()
    {
        // Not started, or its result already taken.
        if (!result.valid())
            return std::nullopt;
        stopping = true;
        // On a timeout the run and the updater are left in place, because the thread may still be
        // using them.
        if (result.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready)
            return std::nullopt;
        const int code = result.get();
        // The updater holds a reference to the run's pedal, so it goes first.
        updater.reset();
        run.reset();
        return code;
    }

    bool reportShows(const juce::String& key, const juce::String& value) const
    {
        // Reads the file afresh at each poll, since the run rewrites it as it goes.
        return testsupport::waitUntil([&] { return ReportLines::read(files.report)[key] == value; },
                                      waitMs);
    }

    RunFiles files;
    testsupport::SmallImage image;
    gadgettest::PedalMessages messages{image};
    gadgettest::RecordingGadget gadget;
    // Built from the gadget's file, so the gadget has to be declared before it.
    FakeCard card{gadget.udcFile()};
    gadget::PedalOptions options;
    std::unique_ptr<gadget::PedalRun> run;
    std::unique_ptr<gadgettest::PacedUpdater> updater;
    std::atomic<bool> stopping{false};
    // Declared last and so destroyed first: a future from std::async waits in its destructor for
    // the thread, which still uses the members above.
    std::future<int> result;
};

// Compared as a whole with the keys of a final report, so a key added, removed or moved there must
// be changed here too.
const juce::StringArray pedalReportKeys = {"final",
                                           "present",
                                           "boot_mode",
                                           "installed_number",
                                           "restarts",
                                           "lost",
                                           "rejected",
                                           "messages_received",
                                           "non_probe_before_start",
                                           "start_updates",
                                           "data_blocks_received",
                                           "data_blocks_in_order",
                                           "image_blocks",
                                           "blocks_written",
                                           "image_whole_in_order",
                                           "block_gaps",
                                           "block_gap_min_ms",
                                           "block_gap_median_ms",
                                           "block_gap_max_ms",
                                           "gadget_bound",
                                           "gadget_product",
                                           "gadget_binds",
                                           "gadget_errors",
                                           "gadget_last_error",
                                           "device_open",
                                           "device_opens",
                                           "messages_to_pedal",
                                           "refused_by_pedal",
                                           "messages_to_host",
                                           "dropped_to_host",
                                           "dropped_bytes"};

/** The gaps between the data blocks of the last transfer, from the pedal's own record. */
std::vector<double> blockGapsMs(const emulator::PedalEmulator& pedal, int dataBlocks)
{
    // With 4 blocks and 6 messages received, the loop runs from index 6 - 1 - 4 = 1 to 4, which
    // skips StartUpdate and EndOfData. The last message must be the transfer's EndOfData, and at
    // least dataBlocks + 1 messages must have arrived, or the unsigned start index wraps round.
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    const auto received = pedal.getReceived();
    // StartUpdate, the blocks, EndOfData: the blocks are the messages before the last one.
    for (size_t i = received.size() - 1 - (size_t)dataBlocks; i + 1 < received.size(); ++i)
        arrivals.push_back(received[i].arrival);
    std::vector<double> gaps;
    for (size_t i = 1; i < arrivals.size(); ++i)
        gaps.push_back(
            std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    // Sorted so that a caller finds the shortest gap in front, the longest at the back and the
    // median in the middle.
    std::sort(gaps.begin(), gaps.end());
    return gaps;
}

/** Asks a run to stop when the test ends, however it ends. */
struct StopOnExit
{
    // To be declared after the run's future: it is then destroyed first and sets the flag before
    // the future's destructor waits for the thread.
    std::atomic<bool>& stopping;
    ~StopOnExit() { stopping = true; }
};

} // namespace

TEST(PedalRun, ReportJudgesWhatReachedThePedalByTheImagesOwnBytes)
{
    // The number installed after an accepted update, and below it the one that stays when the
    // image is not accepted.
    const juce::String good(testsupport::SmallImage().getSvnNumber());
    const juce::String old(emulator::PedalSettings().installedNumber);
    // Order 0, 2, 1, 3 still writes four blocks but leaves the old number. In 0, 1, 1, 2, 3 five
    // blocks are received and four written, the repeat not being counted. Blocks 0, 1 without an
    // end are in order as far as they go, so inOrder is 1 while whole is 0.
    const struct
    {
        const char* name;
        bool readFirst;
        std::vector<int> blocks;
        int corruptBlock;
        bool endOfData;
        // Expected
        const char* inOrder;
        const char* whole;
        int blocksWritten;
        juce::String number;
    } cases[] = {
        {"the whole image in order", false, {0, 1, 2, 3}, -1, true, "1", "1", 4, good},
        {"a number request first", true, {0, 1, 2, 3}, -1, true, "1", "1", 4, good},
        {"two blocks swapped", false, {0, 2, 1, 3}, -1, true, "0", "0", 4, old},
        {"a block left out", false, {0, 1, 3}, -1, true, "0", "0", 3, old},
        {"a block sent twice", false, {0, 1, 1, 2, 3}, -1, true, "0", "0", 4, old},
        // The pedal takes it (its number and count are right); only the bytes tell.
        {"a byte of a block changed", false, {0, 1, 2, 3}, 2, true, "0", "0", 4, good},
        {"the first two blocks, and no end", false, {0, 1}, -1, false, "1", "0", 2, old},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so the pedal's counts and installed number start afresh.
        RunRig rig;
        rig.start();
        auto host = rig.card.takeDevice(0);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(rig.updater->send(*host, rig.messages.probe()));
        if (c.readFirst)
        {
            ASSERT_TRUE(rig.updater->send(*host, rig.messages.readNumber()));
        }
        ASSERT_TRUE(rig.updater->sendImage(*host, c.blocks, c.endOfData, c.corruptBlock));
        // The updater does not wait out a restart after EndOfData, so the test must, or the stop
        // could come before the pedal is back. Without EndOfData there is no restart to wait for.
        if (c.endOfData)
        {
            ASSERT_TRUE(rig.reportShows("restarts", "1"));
        }
        // Fails on a run that did not end too, since an empty optional is not equal to 0.
        ASSERT_EQ(rig.stop(), 0);

        const auto report = ReportLines::read(rig.files.report);
        EXPECT_EQ(report.keysInOrder, pedalReportKeys);
        EXPECT_EQ(report["final"], "1");
        // The probe sent above is not counted, which leaves the number request as the one possible
        // message here.
        EXPECT_EQ(report["non_probe_before_start"], c.readFirst ? "1" : "0");
        EXPECT_EQ(report["start_updates"], "1");
        // What arrived, including a repeated or altered block, as opposed to blocks_written.
        EXPECT_EQ(report["data_blocks_received"], juce::String((int)c.blocks.size()));
        EXPECT_EQ(report["data_blocks_in_order"], c.inOrder);
        EXPECT_EQ(report["image_blocks"], "4");
        EXPECT_EQ(report["blocks_written"], juce::String(c.blocksWritten));
        EXPECT_EQ(report["image_whole_in_order"], c.whole);
        EXPECT_EQ(report["installed_number"], c.number);
        // The pedal leaves boot mode when it has taken the new image. With the old number it is
        // still in boot mode, even after the restart that EndOfData causes.
        EXPECT_EQ(report["boot_mode"], c.number == good ? "0" : "1");
        EXPECT_EQ(report["restarts"], c.endOfData ? "1" : "0");
        EXPECT_EQ(report["lost"], "0");
        EXPECT_EQ(report["rejected"], "0");
        EXPECT_EQ(report["gadget_errors"], "0");
        EXPECT_EQ(report["gadget_last_error"], "none");
        EXPECT_EQ(report["dropped_bytes"], "0");
    }
}

TEST(PedalRun, ReportGivesTheGapsBetweenBlocksAsThePedalSawThem)
{
    RunRig rig;
    rig.start();
    auto host = rig.card.takeDevice(0);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(rig.updater->sendImage(*host, {0, 1, 2, 3}, true));
    ASSERT_TRUE(rig.reportShows("restarts", "1"));
    // Taken before stop(), which destroys the run and its pedal. The restart already shown means
    // the whole transfer is on record.
    const auto gaps = blockGapsMs(rig.run->getPedal(), 4);
    ASSERT_EQ(rig.stop(), 0);

    const auto report = ReportLines::read(rig.files.report);
    // Four blocks have three gaps between them, so the median is the middle one, gaps[1].
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(report["block_gaps"], "3");
    // One decimal in the report.
    constexpr double shown = 0.05 + 1e-9;
    // Rounding to a tenth moves a value by at most 0.05: a gap of 12.34 is shown as 12.3. The
    // extra 1e-9 allows for floating-point error at that limit.
    EXPECT_NEAR(report["block_gap_min_ms"].getDoubleValue(), gaps.front(), shown);
    EXPECT_NEAR(report["block_gap_median_ms"].getDoubleValue(), gaps[1], shown);
    EXPECT_NEAR(report["block_gap_max_ms"].getDoubleValue(), gaps.back(), shown);
    // The updater waited out each block's write.
    EXPECT_GE(gaps.front(), rig.options.times.blockWriteMs);

    // Without a transfer the report must say none and not 0.0, which would read as blocks arriving
    // at the same moment.
    RunRig noTransfer;
    noTransfer.start();
    ASSERT_NE(noTransfer.card.takeDevice(0), nullptr);
    ASSERT_EQ(noTransfer.stop(), 0);
    const auto empty = ReportLines::read(noTransfer.files.report);
    EXPECT_EQ(empty["block_gaps"], "0");
    EXPECT_EQ(empty["block_gap_min_ms"], "none");
    EXPECT_EQ(empty["block_gap_median_ms"], "none");
    EXPECT_EQ(empty["block_gap_max_ms"], "none");
}

TEST(PedalRun, ReportFollowsThePedalWhileItRunsAndTheReadyFileWaitsForTheDevice)
{
    RunRig rig;
    // Set before the start, or the run could open the device first.
    rig.card.letAppear(false);
    rig.start();

    // Bound, the card not there yet: a report, but no ready file.
    ASSERT_TRUE(rig.reportShows("gadget_bound", "1"));
    // Several failed attempts prove that the run has been looking for the device, so the missing
    // ready file is not just a matter of checking too early.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.card.getOpenAttempts() >= 5; }));
    EXPECT_FALSE(rig.files.ready.exists());
    EXPECT_EQ(ReportLines::read(rig.files.report)["device_open"], "0");

    rig.card.letAppear(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.files.ready.exists(); }, waitMs));
    // Read once without polling: the report must already show the open device when the ready file
    // appears.
    EXPECT_EQ(ReportLines::read(rig.files.report)["device_open"], "1");
    auto host = rig.card.takeDevice(0);
    ASSERT_NE(host, nullptr);

    ASSERT_TRUE(rig.updater->sendImage(*host, {0, 1, 2, 3}, true));
    // After the restart the gadget returns under its normal name and the device is opened again.
    // All three waits must pass before the single read below, which would otherwise catch the
    // report halfway through that change.
    ASSERT_TRUE(rig.reportShows("restarts", "1"));
    ASSERT_TRUE(rig.reportShows("gadget_product", "Pivlen"));
    ASSERT_TRUE(rig.reportShows("device_open", "1"));
    auto running = ReportLines::read(rig.files.report);
    EXPECT_EQ(running["final"], "0");
    EXPECT_EQ(running["present"], "1");
    EXPECT_EQ(running["boot_mode"], "0");
    EXPECT_EQ(running["gadget_bound"], "1");
    // One bind in boot mode and one after the restart; the device is opened once for each.
    EXPECT_EQ(running["gadget_binds"], "2");
    EXPECT_EQ(running["device_opens"], "2");

    ASSERT_EQ(rig.stop(), 0);
    EXPECT_EQ(ReportLines::read(rig.files.report)["final"], "1");
    // Nothing is left beside it.
    EXPECT_EQ(rig.files.folder.getFolder().getNumberOfChildFiles(juce::File::findFiles), 2);
}

TEST(PedalRun, EndsByItselfAtItsTimeLimit)
{
    RunRig rig([](auto& options) { options.timeLimitSeconds = 0.2; });
    rig.start();
    // Waits on the future directly, because stop() would set the flag and hide a time limit that
    // does not work.
    ASSERT_EQ(rig.result.wait_for(std::chrono::milliseconds(waitMs)), std::future_status::ready);
    EXPECT_EQ(rig.result.get(), 0);
    EXPECT_EQ(ReportLines::read(rig.files.report)["final"], "1");
}

TEST(RecordRun, RecordsEveryMessageOnEverySubstreamAndAnswersNothing)
{
    RunFiles files;
    // RecordRun is given a card but no gadget, so the test binds one itself for the card to belong
    // to, with two substreams.
    gadgettest::RecordingGadget otherDevice;
    ASSERT_TRUE(otherDevice.bind().wasOk());
    FakeCard card(otherDevice.udcFile(), 2);
    gadget::PedalOptions options;
    options.recordOnly = true;
    options.reportFile = files.report;
    options.readyFile = files.ready;

    std::atomic<bool> stopping{false};
    gadget::RecordRun run(options, card);
    auto result =
        std::async(std::launch::async, [&] { return run.run([&] { return stopping.load(); }); });
    // A failed assertion returns at once: the run must still end before its result goes.
    const StopOnExit stopOnExit{stopping};
    // The ready file tells that recording has begun, so the substreams can be taken.
    ASSERT_TRUE(testsupport::waitUntil([&] { return files.ready.exists(); }, waitMs));
    EXPECT_EQ(ReportLines::read(files.report)["messages"], "0");

    auto first = card.takeSubstream(0);
    auto second = card.takeSubstream(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    using Bytes = juce::Array<juce::uint8>;
    // The SysEx is split over two writes with the clock byte F8 inside it, which makes two
    // messages. The second substream adds a note and a SysEx, four in all.
    ASSERT_TRUE(first->send(std::vector<Bytes>{{0xF0, 0x7D, 0x2A}, {0xF8, 0x4B, 0x00, 0xF7}}));
    ASSERT_TRUE(second->send(Bytes{0x90, 0x3C, 0x64, 0xF0, 0x7D, 0x2A, 0x4B, 0x00, 0xF7}));
    // Stopping earlier could end the run with bytes still unread.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return ReportLines::read(files.report)["messages"] == "4"; }, waitMs));
    stopping = true;
    ASSERT_EQ(result.wait_for(std::chrono::milliseconds(waitMs)), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);

    const auto report = ReportLines::read(files.report);
    EXPECT_EQ(report["final"], "1");
    EXPECT_EQ(report["substreams"], "2");
    EXPECT_EQ(report["messages"], "4");
    // Each substream's in the order it came; the two are read apart.
    juce::StringArray firstLines, secondLines;
    // A line starts with its substream's number. They are sorted apart because the order between
    // the two substreams is not fixed.
    for (const auto& line : report.all("message"))
        (line.startsWith("0 ") ? firstLines : secondLines).add(line);
    // F8 comes first because it is complete at once, while the SysEx around it is complete only at
    // its F7.
    EXPECT_EQ(firstLines, juce::StringArray({"0 F8", "0 F0 7D 2A 4B 00 F7"}));
    EXPECT_EQ(secondLines, juce::StringArray({"1 90 3C 64", "1 F0 7D 2A 4B 00 F7"}));

    // It answered nothing on either.
    EXPECT_FALSE(first->receive(0).has_value());
    // A zero timeout still polls the socket once, and that is enough: the run has ended, so an
    // answer would already be there.
    EXPECT_FALSE(second->receive(0).has_value());
}
