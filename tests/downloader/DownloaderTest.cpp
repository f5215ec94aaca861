/*
 * Runs the real Downloader, with its thread, between a scripted link that plays the pedal's ports
 * and a scripted controller that serves the image and records statuses, progress and numbers. All
 * of them write into one EventLog, so tests read order and timing from the positions of events. A
 * test sets the link's answers, posts requests through the Harness and pumps the message loop
 * until the worker's thread has ended and its posts are delivered. Pauses are scaled down, and a
 * test that looks at one pause makes it large enough to stand out.
 */
#include "downloader/Downloader.h"
#include "EventLog.h"
#include "ScriptedController.h"
#include "ScriptedLink.h"
#include "message/MidiIdResponse.h"
#include "message/NextPackageResponse.h"
#include "message/OpenMidiDevice.h"
#include "message/UpdateRequest.h"
#include "midi/SysExProtocol.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace juce
{
// Lets failed expectations show the events as text.
void PrintTo(const StringArray& strings, std::ostream* out)
{
    *out << "{" << strings.joinIntoString(", ") << "}";
}
} // namespace juce

using downloader::Downloader;
using namespace downloadertest;

namespace
{

// Its two bytes, 0x12 and 0x34, are what the tests pass to buildRequest and header.
constexpr juce::uint16 pedalId = 0x1234;
constexpr int imageNumber = 268502092;
// Bound for waiting on a whole run, so that a worker that never ends shows as a failed test and
// not as a hang.
constexpr int endTimeoutMs = 30000;
/** The search at start-up and the one right before the erase. */
constexpr int searchesBeforeTheErase = 2;

midi::Timing fastTiming()
{
    return midi::Timing().scaled(0.01);
}

struct Options
{
    bool autoUpdate = false;
    bool waitForAcks = false;
    bool longForm = false;
    bool numericNumber = true;
};

/** The worker, with the reopen requests it posts to itself written to the log. */
class ObservedDownloader : public Downloader
{
public:
    template <typename... Args>
    ObservedDownloader(EventLog& logToUse, Args&&... args)
        : Downloader(std::forward<Args>(args)...)
        , log(logToUse)
    {
    }

    // Logs before handing over, so the entry stands ahead of whatever the search itself logs. An
    // OpenMidiDevice posted by a test is logged in the same way.
    void sendMessage(message::BaseMessage* m) override
    {
        if (m->getType() == message::OpenMidiDevice::typeId)
            log.add("reopen request");
        Downloader::sendMessage(m);
    }

private:
    EventLog& log;
};

/** The worker between a scripted link and a scripted controller. */
class Harness
{
public:
    // Controller and worker need each other, so the worker is built with the controller's address
    // and then handed back by setWorker. Unless a test says otherwise, the link answers number
    // reads with the image's number, so an undisturbed run ends confirmed.
    explicit Harness(int packages = 6, Options options = {}, midi::Timing timing = fastTiming())
        : image(makeImage(packages))
        , controller(log, image)
    {
        link.laterNumberReply = numberReply(imageNumber);
        worker = std::make_unique<ObservedDownloader>(log, &controller, &link, options.autoUpdate,
                                                      options.waitForAcks, options.longForm,
                                                      options.numericNumber, timing);
        controller.setWorker(worker.get());
    }

    ~Harness()
    {
        // The worker goes first, which ends its thread, so the check afterwards covers all use of
        // the link. A test may already have destroyed the worker: reset on an empty pointer does
        // nothing.
        worker.reset();
        EXPECT_FALSE(link.usedByTwoThreadsAtOnce());
    }

    void findPedal()
    {
        // The log keeps the answers of earlier searches, so the wait is for one more than before,
        // be it found or not found.
        const int answersBefore = searchAnswers();
        worker->sendMessage(new message::MidiIdResponse(pedalId));
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return searchAnswers() > answersBefore && controller.allDelivered(); }));
    }

    void update()
    {
        findPedal();
        worker->sendMessage(new message::UpdateRequest());
    }

    /** Pumps until the controller has its verdict (by default: failure, or the image's
        number) and the worker's thread and posts are all done. */
    bool runToEnd(std::function<bool()> finished = {})
    {
        if (!finished)
            finished = [this] { return failed() || confirmed(); };
        // A verdict alone is not the end: the thread may still run and posts may still be under
        // way, and a test reading the log then would see part of a run.
        const bool ended = testsupport::pumpUntil(
            [&] { return finished() && !worker->isThreadRunning() && controller.allDelivered(); },
            endTimeoutMs);
        if (!ended)
            ADD_FAILURE() << "no end; events: " << log.events().joinIntoString(", ");
        return ended;
    }

    bool failed() const { return countOf(controller.statuses(), 1) > 0; }
    bool confirmed() const
    {
        const auto numbers = controller.numbers();
        // The last number decides: after 1, 1 and 268502092 the run is confirmed, while no number
        // at all is not.
        return !numbers.isEmpty() && numbers[numbers.size() - 1] == juce::String(imageNumber);
    }
    int searchAnswers() const { return log.count("found Pivlen boot") + log.count("not found"); }

    /** The searches after the first firmware message, once the two before it are checked. */
    int searchesAfterTheErase() const
    {
        // Counts the searches ahead of admit, which is logged just before the first firmware
        // message. Without an admit the loop does not run and the check for two fails. opens()
        // counts the check of the pair already open as well as real opens, hence the subtraction
        // of both.
        const auto events = log.events();
        int before = 0;
        for (int i = 0; i < events.indexOf("admit"); ++i)
            before += events[i] == "open" || events[i] == "alone check" ? 1 : 0;
        EXPECT_EQ(before, searchesBeforeTheErase) << "the searches before the erase";
        return link.opens() - searchesBeforeTheErase;
    }

    static int countOf(const std::vector<int>& values, int value)
    {
        return (int)std::count(values.begin(), values.end(), value);
    }

    std::vector<Bytes> dataMessagesSent() const
    {
        // Leaves out the first message sent, StartUpdate; the minimum keeps the range valid when
        // nothing was sent.
        auto sent = link.sent();
        return {sent.begin() + juce::jmin<size_t>(1, sent.size()), sent.end()};
    }

    EventLog log;
    ScriptedLink link{log};
    std::vector<Bytes> image;
    ScriptedController controller;
    std::unique_ptr<Downloader> worker;
};

int countBefore(const juce::StringArray& events, const juce::String& event, int end)
{
    int n = 0;
    for (int i = 0; i < end; ++i)
        n += events[i] == event ? 1 : 0;
    return n;
}

int lastIndex(const juce::StringArray& events, const juce::String& event)
{
    for (int i = events.size(); --i >= 0;)
        if (events[i] == event)
            return i;
    return -1;
}

/** Index of the n-th (1-based) occurrence of event, or -1. */
int nthIndex(const juce::StringArray& events, const juce::String& event, int n)
{
    for (int i = 0; i < events.size(); ++i)
        if (events[i] == event && --n == 0)
            return i;
    return -1;
}

/** The pedal is there for the searches before the erase, then for reconnect searches from
    the given one on (1-based); never again when it is 0. */
std::function<bool(int)> pedalBackOnSearch(int search)
{
    // With search 3, attempts 1 and 2 succeed, 3 and 4 find nothing, and from 5 on the pedal is
    // back.
    return [search](int attempt)
    {
        return attempt <= searchesBeforeTheErase ||
               (search > 0 && attempt - searchesBeforeTheErase >= search);
    };
}

} // namespace

TEST(Downloader, ReportsThePedalFoundAtStartUp)
{
    struct Case
    {
        bool present;
        const char* expected;
    };
    for (const auto& c : {Case{true, "found Pivlen boot"}, Case{false, "not found"}})
    {
        SCOPED_TRACE(c.expected);
        Harness h;
        h.link.openAnswers = [&c](int) { return c.present; };
        h.findPedal();
        EXPECT_EQ(h.log.events(), juce::StringArray({"open", c.expected}));
    }
}

// Interference is injected from afterServing, once a given package has been served, so it lands at
// a known point of the collection. In each case the link must have got the messages of the image
// once and in order, with the sending begun after the last request for a package.
TEST(Downloader, SendsTheWholeCollectedImageOnceInOrderWhateverRequestsInterfere)
{
    constexpr int packages = 6;
    struct Case
    {
        const char* name;
        std::function<void(Harness&, int index)> afterServing;
    };
    const Case cases[] = {
        {"no interference", {}},
        {"a second request while collecting",
         [](Harness& h, int index)
         {
             if (index == 2)
                 h.worker->sendMessage(new message::UpdateRequest());
         }},
        {"the model rewound mid-collection",
         [rewound = false](Harness& h, int index) mutable
         {
             // After the rewind index 3 is served again; the flag keeps the second pass from
             // rewinding once more, which would never end. It lives in the lambda, hence mutable.
             if (index != 3 || std::exchange(rewound, true))
                 return;
             h.controller.rewind();
             h.worker->sendMessage(new message::UpdateRequest());
         }},
        {"a second request and image end while sending",
         [](Harness& h, int index)
         {
             // Index 6 is one past the last package, the request answered with the end of the
             // image, so the collection is complete when these two messages are posted.
             if (index != packages)
                 return;
             h.worker->sendMessage(new message::UpdateRequest());
             h.worker->sendMessage(new message::NextPackageResponse(packages, packages, {}));
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness h(packages);
        if (c.afterServing)
            h.controller.afterServing = [&h, &c](int index) { c.afterServing(h, index); };
        h.update();
        ASSERT_TRUE(h.runToEnd());

        EXPECT_EQ(h.link.sent(), h.image);
        EXPECT_TRUE(h.confirmed());
        const auto events = h.log.events();
        EXPECT_LT(lastIndex(events, "next"), events.indexOf("send"))
            << "the image is collected before anything is sent";
        EXPECT_EQ(h.worker->getState(), Downloader::Idle);
    }
}

TEST(Downloader, RefusesASecondUpdateRequestWhileTheThreadRuns)
{
    // Data messages and searches slow enough (about two seconds in all) that the thread is
    // still running when the message thread handles the request, even on a loaded machine.
    auto timing = fastTiming();
    timing.dataPauseMs = 200;
    timing.reconnectPauseMs = 500;
    Harness h(6, {}, timing);
    h.update();
    // Two messages sent means StartUpdate and one data message: the pedal is being written when
    // the second request comes. The rewound model could serve the image again, so it is up to the
    // worker to refuse; otherwise a second admit and another 41 erase statuses would be logged.
    ASSERT_TRUE(testsupport::pumpUntil([&h] { return h.link.sent().size() >= 2; }));
    h.controller.rewind();
    h.worker->sendMessage(new message::UpdateRequest());
    ASSERT_TRUE(h.runToEnd());

    EXPECT_EQ(h.link.sent(), h.image);
    EXPECT_TRUE(h.confirmed());
    EXPECT_EQ(h.log.count("admit"), 1) << "a second write of the pedal was begun";
    EXPECT_EQ(h.log.count("status 2"), 41) << "the pedal was erased again";
}

// The erase reports status 2 in 41 posts and progress in 40, in steps of 0.0025 up to 0.1. Then
// data message k of 6 reports 0.1 plus 0.9 times k / 6: 0.25 after the first, 0.85 after the
// fifth. The worker stays below 1 in a good run; 1.0 is left to the controller, once the numbers
// agree.
TEST(Downloader, ErasesThenSendsWithProgressFromZeroToJustBelowOne)
{
    constexpr int packages = 6;
    Harness h(packages);
    h.update();
    ASSERT_TRUE(h.runToEnd());

    const auto events = h.log.events();
    // The first send is StartUpdate, so the second is the first data message.
    const int firstDataSend = nthIndex(events, "send", 2);
    ASSERT_GT(firstDataSend, 0);
    EXPECT_EQ(countBefore(events, "status 2", firstDataSend), 41);
    EXPECT_EQ(countBefore(events, "status 3", firstDataSend), 1);
    EXPECT_LT(lastIndex(events, "status 2"), events.indexOf("status 3"));

    const auto progress = h.controller.progresses();
    ASSERT_EQ(progress.size(), 40u + (packages - 1));
    for (size_t k = 0; k < 40; ++k)
        EXPECT_NEAR(progress[k], (double)(k + 1) * 0.0025, 1e-9);
    // The data phase maps the five messages after the first from 0.1 to 1.0.
    const double dataProgress[] = {0.25, 0.4, 0.55, 0.7, 0.85};
    for (size_t sent = 1; sent < (size_t)packages; ++sent)
        EXPECT_NEAR(progress[39 + sent], dataProgress[sent - 1], 1e-9) << "message " << sent;
    EXPECT_LT(progress.back(), 1.0);

    // Then the ports are closed, the pedal found again (without a new DeviceFound), and
    // its number read in the short form.
    const int close = events.indexOf("close");
    EXPECT_GT(close, lastIndex(events, "send"));
    EXPECT_GT(events.indexOf("open", false, close), close);
    EXPECT_GT(events.indexOf("request 3"), events.indexOf("open", false, close));
    EXPECT_EQ(h.log.count("found Pivlen boot"), 1);
    EXPECT_EQ(h.link.requests().front(),
              midi::sysex::buildRequest(0x12, 0x34, midi::sysex::readNumber, false));
    auto expectedStatuses = std::vector<int>(41, 2);
    expectedStatuses.push_back(3);
    EXPECT_EQ(h.controller.statuses(), expectedStatuses);
}

// The log runs on through both updates, so the second is measured from the event count taken
// before its request: the expected numbers are a count up to a later point less the count up to an
// earlier one.
TEST(Downloader, ASecondUpdateInTheSameRunWaitsForTheWholeEraseAgain)
{
    Harness h;
    h.update();
    ASSERT_TRUE(h.runToEnd());
    ASSERT_TRUE(h.confirmed());

    // As after a retry in the window: the pedal in boot mode again, on the ports shown (it is
    // looked for once more before the erase), the model rewound, another Update.
    h.link.putInBootModeAgain();
    h.controller.rewind();
    const int secondUpdate = h.log.events().size();
    h.worker->sendMessage(new message::UpdateRequest());
    // The default end condition already holds from the first update, so the wait is for a second
    // number instead.
    ASSERT_TRUE(h.runToEnd([&h] { return h.controller.numbers().size() == 2; }));

    const auto events = h.log.events();
    const int startUpdate = events.indexOf("send", false, secondUpdate);
    const int firstDataSend = events.indexOf("send", false, startUpdate + 1);
    ASSERT_GT(startUpdate, secondUpdate);
    ASSERT_GT(firstDataSend, startUpdate);
    EXPECT_EQ(countBefore(events, "alone check", startUpdate) -
                  countBefore(events, "alone check", secondUpdate),
              1)
        << "the second update began without the search right before its erase";
    EXPECT_EQ(countBefore(events, "status 2", firstDataSend) -
                  countBefore(events, "status 2", startUpdate),
              41);
}

// Before the erase the worker looks once more for the pedal it has shown. If the name of the open
// pair differs, it reports not found without the alone check. Either way the update is given up
// before admit: nothing is sent, no status is reported, and the worker is idle again.
TEST(Downloader, StartsTheUpdateOnlyWhenThePedalShownAnswersRightBeforeTheErase)
{
    struct Case
    {
        const char* name;
        /** Changes the pedal's world after the start-up search. */
        std::function<void(ScriptedLink&)> change;
        juce::StringArray expectedAfterCollecting;
    };
    const Case cases[] = {
        // The pair shown stays open through the check: nothing is closed.
        {"none answers, or two do",
         [](ScriptedLink& link) { link.openAnswers = [](int attempt) { return attempt == 1; }; },
         {"alone check", "not found"}},
        {"the pair open is no longer the one shown",
         [](ScriptedLink& link) { link.portName = "Another boot"; },
         {"not found"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness h;
        h.findPedal();
        c.change(h.link);
        const int nextBefore = h.log.count("next");
        h.worker->sendMessage(new message::UpdateRequest());
        ASSERT_TRUE(h.runToEnd([&h] { return h.log.count("not found") == 1; }));

        const auto events = h.log.events();
        juce::StringArray afterCollecting;
        afterCollecting.addArray(events, lastIndex(events, "next") + 1);
        EXPECT_EQ(afterCollecting, c.expectedAfterCollecting);
        // Six packages take seven requests: the seventh is answered with the end of the image.
        EXPECT_EQ(h.log.count("next") - nextBefore, (int)h.image.size() + 1)
            << "searched before the whole image was collected";
        EXPECT_TRUE(h.link.sent().empty());
        EXPECT_EQ(h.log.count("admit"), 0);
        EXPECT_TRUE(h.controller.statuses().empty()) << "no update began, none failed";
        EXPECT_EQ(h.worker->getState(), Downloader::Idle);
    }
}

// The automatic case sets dataPauseMs to 250 and autoDataPauseMs to 5, so one gap under 250 shows
// that the short pause is in use. The smallest gap is taken because load can lengthen a gap but
// does not cut the pause short.
TEST(Downloader, PausesAfterEachDataMessageAsTheModeAsks)
{
    struct Case
    {
        bool autoUpdate;
        int dataPauseMs;
        int autoDataPauseMs;
    };
    for (const auto& c : {Case{false, 30, 5}, Case{true, 250, 5}})
    {
        SCOPED_TRACE(c.autoUpdate ? "automatic" : "interactive");
        auto timing = fastTiming();
        timing.dataPauseMs = c.dataPauseMs;
        timing.autoDataPauseMs = c.autoDataPauseMs;
        Options options;
        options.autoUpdate = c.autoUpdate;
        Harness h(6, options, timing);
        h.update();
        ASSERT_TRUE(h.runToEnd());

        const auto times = h.link.sendTimesMs();
        ASSERT_EQ(times.size(), 6u);
        std::vector<double> gaps;
        // Starts at the third message: the gap between the first two holds the erase.
        for (size_t i = 2; i < times.size(); ++i)
            gaps.push_back(times[i] - times[i - 1]);
        const double pauseMs = c.autoUpdate ? c.autoDataPauseMs : c.dataPauseMs;
        EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), pauseMs);
        if (c.autoUpdate)
        {
            EXPECT_LT(*std::min_element(gaps.begin(), gaps.end()), c.dataPauseMs);
        }
    }
}

TEST(Downloader, WaitsItsPausesFromTheEraseToTheLastReadOfTheNumber)
{
    // Pauses that stand out from the scripted link's own times (an unanswered request takes
    // 20 ms) and from the message thread's latency; each is measured from an event logged
    // before the pause begins to one logged after it ends.
    auto timing = fastTiming();
    timing.erasePauseMs = 5;
    timing.reconnectPauseMs = 50;
    timing.readBackPauseMs = 100;
    Harness h(6, {}, timing);
    // Searches 1 and 2 after the restart fail and the third finds the pedal; then two reads stay
    // silent, each followed by a pause, a close and a new search, before the third read brings the
    // number. One run thus holds all the pauses of the table.
    h.link.openAnswers = pedalBackOnSearch(3);
    h.link.numberReplies = {std::nullopt, std::nullopt};
    h.update();
    ASSERT_TRUE(h.runToEnd());
    ASSERT_TRUE(h.confirmed());

    const auto events = h.log.events();
    const int restart = events.indexOf("close");
    // Passes on a -1, so that an absent first event does not turn into a search from the start of
    // the log.
    const auto next = [&events](int from, const char* event)
    { return from < 0 ? -1 : events.indexOf(event, false, from + 1); };
    struct Case
    {
        const char* name;
        int from;
        int to;
        int pauseMs;
    };
    const Case cases[] = {
        {"the erase: StartUpdate to the first data message", nthIndex(events, "send", 1),
         nthIndex(events, "send", 2), timing.eraseTicks * timing.erasePauseMs},
        {"the restart: ports closed to the first search", restart, next(restart, "reopen request"),
         timing.reconnectPauseMs},
        {"first to second search", nthIndex(events, "reopen request", 1),
         nthIndex(events, "reopen request", 2), timing.reconnectPauseMs},
        {"second to third search", nthIndex(events, "reopen request", 2),
         nthIndex(events, "reopen request", 3), timing.reconnectPauseMs},
        {"first unanswered read to the next search", nthIndex(events, "silent", 1),
         next(nthIndex(events, "silent", 1), "close"), timing.readBackPauseMs},
        {"second unanswered read to the next search", nthIndex(events, "silent", 2),
         next(nthIndex(events, "silent", 2), "close"), timing.readBackPauseMs},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An event that never came has index -1; the two asserts stop here before it is used to
        // look up a time. The pause is a lower bound, as a busy machine can make it longer.
        ASSERT_GE(c.from, 0);
        ASSERT_GT(c.to, c.from);
        EXPECT_GE(h.log.timeMsOf(c.to) - h.log.timeMsOf(c.from), c.pauseMs);
    }
}

// The first read brings another number, so the controller asks for a re-check, whose first read is
// silent and whose second brings the right number. The second request 3 in the log is thus the
// first read of the re-check, and it must come at least recheckPauseMs after the one before.
TEST(Downloader, RechecksOnItsOwnThreadWithItsPauses)
{
    // Pauses that stand out from the scripted link's own times, measured as above.
    auto timing = fastTiming();
    timing.recheckPauseMs = 100;
    Harness h(6, {}, timing);
    h.link.numberReplies = {numberReply(268500000), std::nullopt};
    h.link.laterNumberReply = numberReply(imageNumber);

    // A message posted to the message thread as the re-check is asked for: with the
    // re-check holding the message thread it would come after the re-check's first read.
    struct Marker : juce::MessageListener
    {
        explicit Marker(EventLog& logToUse)
            : log(logToUse)
        {
        }
        void handleMessage(const juce::Message&) override { log.add("marker"); }
        EventLog& log;
    } marker(h.log);
    h.controller.afterRecheckRequest = [&marker] { marker.postMessage(new juce::Message()); };

    h.update();
    ASSERT_TRUE(h.runToEnd());
    ASSERT_TRUE(h.confirmed());

    const auto events = h.log.events();
    const int firstRecheckRead = nthIndex(events, "request 3", 2);
    const int silentRecheckRead = nthIndex(events, "silent", 1);
    ASSERT_GT(firstRecheckRead, 0);
    ASSERT_GT(silentRecheckRead, firstRecheckRead);
    EXPECT_LT(events.indexOf("marker"), firstRecheckRead) << "the message thread was held";

    const struct
    {
        const char* name;
        int from;
        int to;
    } cases[] = {
        {"the number read to the re-check's first read", nthIndex(events, "request 3", 1),
         firstRecheckRead},
        {"a silent read to the search before the next read", silentRecheckRead,
         events.indexOf("close", false, silentRecheckRead)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.from, 0);
        ASSERT_GT(c.to, c.from);
        EXPECT_GE(h.log.timeMsOf(c.to) - h.log.timeMsOf(c.from), timing.recheckPauseMs);
    }
}

// A pedal whose port name still contains boot has not restarted, so the search goes on. In the
// first case the third search sees the name without boot and one read follows; in the second all
// 30 searches are used up and no read is made.
TEST(Downloader, ReadsBackOnlyAPedalFoundOutOfBootMode)
{
    struct Case
    {
        const char* name;
        std::function<juce::String(int search)> nameOnSearch; // after the restart, 1-based
        int expectedSearches;
        bool expectedConfirmed;
    };
    const Case cases[] = {
        {"still in boot mode for two searches",
         [](int search)
         { return search <= 2 ? juce::String("Pivlen boot") : juce::String("Pivlen"); },
         3, true},
        {"back in boot mode for good", [](int) { return juce::String("PIVLEN BOOT"); }, 30, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A whole image: the bar is full after one reconnect phase that runs out.
        Harness h(458);
        h.link.restartedPortNameOnSearch = c.nameOnSearch;
        h.update();
        ASSERT_TRUE(h.runToEnd());

        EXPECT_EQ(h.searchesAfterTheErase(), c.expectedSearches);
        EXPECT_EQ(h.log.count("request 3"), c.expectedConfirmed ? 1 : 0)
            << "read through ports still in boot mode";
        EXPECT_EQ(h.confirmed(), c.expectedConfirmed);
        EXPECT_EQ(h.failed(), !c.expectedConfirmed);
    }
}

// A phase has 30 searches, and a phase that runs out reports a failure and adds 0.05 to the bar.
// If the bar is then still below 1, another phase follows: 458 packages stand at 0.998, reach
// 1.048 and stop after 30 searches, while 11 packages go from 0.918 to 0.968 and, after a second
// phase, to 1.018, which makes 60 searches and two failures.
TEST(Downloader, LooksForThePedalAfterTheRestartWithinItsBudget)
{
    struct Case
    {
        const char* name;
        int packages;
        int backOnSearch; // 0: never
        int expectedSearches;
        int expectedFailures;
        double lastProgress;
    };
    // After the last data message: 0.85 of 6 packages, 0.998035 of 458, 0.918182 of 11;
    // each reconnect phase that runs out adds 0.05.
    const Case cases[] = {
        {"back at the first search", 6, 1, 1, 0, 0.85},
        {"back at the fifth search", 6, 5, 5, 0, 0.85},
        {"back at the last search", 6, 30, 30, 0, 0.85},
        {"never back", 458, 0, 30, 1, 1.048034934},
        {"never back, bar below full after one phase", 11, 0, 60, 2, 1.018181818},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness h(c.packages);
        h.link.openAnswers = pedalBackOnSearch(c.backOnSearch);
        h.update();
        ASSERT_TRUE(h.runToEnd());

        EXPECT_EQ(h.searchesAfterTheErase(), c.expectedSearches);
        EXPECT_EQ(h.log.count("reopen request"), c.expectedSearches);
        // A reconnect phase begins with one close, so a success in the first phase has one, and
        // otherwise there are as many as failures.
        EXPECT_EQ(h.log.count("close"), juce::jmax(1, c.expectedFailures));
        EXPECT_EQ(Harness::countOf(h.controller.statuses(), 1), c.expectedFailures);
        EXPECT_EQ(h.confirmed(), c.expectedFailures == 0);
        EXPECT_NEAR(h.controller.progresses().back(), c.lastProgress, 1e-9);
        EXPECT_EQ(h.log.count("found Pivlen boot"), 1) << "a reopen reports nothing";
    }
}

// Five goes are shared: a read without a usable answer takes one, and so does a re-check, while
// the first number to arrive costs nothing. Always wrong gives 1 + 5 = 6 reads; two silent reads
// leave three re-checks, so 2 + 1 + 3 = 6 reads with four numbers; never answered ends after 5. A
// garbled reply counts as silence, but -1 is reported as a number, though a wrong one.
TEST(Downloader, ReadsTheNumberBackAndRechecksWithinOneSharedBudget)
{
    const std::optional<Bytes> silent;
    const Bytes right = numberReply(imageNumber);
    const Bytes wrong = numberReply(1);
    const Bytes minusOne = numberReply(-1);
    auto garbled = midi::sysex::header(0x12, 0x34);
    garbled.addArray({0x04, 0x00, 0x01, 0x02}); // unpacks to three bytes: no number

    struct Case
    {
        const char* name;
        std::vector<std::optional<Bytes>> replies;
        std::optional<Bytes> laterReplies;
        int expectedReads;
        juce::StringArray expectedNumbers;
        bool expectedFailure;
    };
    const Case cases[] = {
        {"right at once", {}, right, 1, {"268502092"}, false},
        {"right after two silent reads", {silent, silent}, right, 3, {"268502092"}, false},
        {"never answered", {}, silent, 5, {}, true},
        {"always garbled", {}, garbled, 5, {}, true},
        {"right after two wrong", {wrong, wrong}, right, 3, {"1", "1", "268502092"}, false},
        {"always wrong", {}, wrong, 6, {"1", "1", "1", "1", "1", "1"}, true},
        {"always -1", {}, minusOne, 6, {"-1", "-1", "-1", "-1", "-1", "-1"}, true},
        {"two silent, then always wrong", {silent, silent}, wrong, 6, {"1", "1", "1", "1"}, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness h;
        h.link.numberReplies = c.replies;
        h.link.laterNumberReply = c.laterReplies;
        h.update();
        ASSERT_TRUE(h.runToEnd());

        EXPECT_EQ(h.log.count("request 3"), c.expectedReads);
        EXPECT_EQ(h.controller.numbers(), c.expectedNumbers);
        EXPECT_EQ(Harness::countOf(h.controller.statuses(), 1), c.expectedFailure ? 1 : 0);
    }
}

TEST(Downloader, ReadsTheNumberInTheConfiguredForms)
{
    struct Case
    {
        const char* name;
        bool longForm;
        bool numericNumber;
        Bytes reply;
        juce::StringArray expectedNumbers;
    };
    auto request = midi::sysex::buildRequest(0x12, 0x34, midi::sysex::readNumber, false);
    auto textWithoutZero = textReply("268502092");
    // A text cut short must not pass for a number: without the closing zero byte nothing is
    // reported, not even the digits 26850209 that did come.
    textWithoutZero.removeLast(2); // the last digit and the zero byte
    const Case cases[] = {
        {"long form request", true, true, numberReply(imageNumber), {"268502092"}},
        {"text form reply", false, false, textReply("268502092"), {"268502092"}},
        {"text form without its zero byte", false, false, textWithoutZero, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Options options;
        options.longForm = c.longForm;
        options.numericNumber = c.numericNumber;
        Harness h(6, options);
        h.link.laterNumberReply = c.reply;
        h.update();
        ASSERT_TRUE(h.runToEnd());

        EXPECT_EQ(h.link.requests().front(),
                  midi::sysex::buildRequest(0x12, 0x34, midi::sysex::readNumber, c.longForm));
        EXPECT_EQ(h.controller.numbers(), c.expectedNumbers);
        EXPECT_EQ(h.failed(), c.expectedNumbers.isEmpty());
    }
}

// An erase that never ends or an acknowledgement that never comes ends the update instead of
// letting it run on. Zero in eraseDoneOnPoll means the erase never ends, which takes 81 polls to
// give up; zero in missingAck means none is left out. The second case has five blocks of half the
// time-out each, 2.5 time-outs in all, and passes because the time is counted per block.
TEST(Downloader, AcknowledgedModeWaitsForThePedalAndEndsOnAMissingAnswer)
{
    constexpr int packages = 6;
    const int ackTimeoutMs = fastTiming().blockAckTimeoutMs;
    struct Case
    {
        const char* name;
        int eraseDoneOnPoll;
        int missingAck;
        int ackDelayMs;
        int expectedErasePolls;
        int expectedDataMessages;
        bool expectedFailure;
    };
    const Case cases[] = {
        {"every answer comes", 3, 0, 0, 3, packages - 1, false},
        {"every block takes half the time-out to write", 1, 0, ackTimeoutMs / 2, 1, packages - 1,
         false},
        {"the erase never ends", 0, 0, 0, 81, 0, true},
        {"the third acknowledgement is missing", 1, 3, 0, 1, 3, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Options options;
        options.waitForAcks = true;
        Harness h(packages, options);
        h.link.eraseDoneOnPoll = c.eraseDoneOnPoll;
        h.link.missingAck = c.missingAck;
        h.link.ackDelayMs = c.ackDelayMs;
        h.update();
        ASSERT_TRUE(h.runToEnd());

        // No pass runs without waiting, and a failure ends the thread.
        EXPECT_EQ(h.link.erasePolls(), c.expectedErasePolls);
        EXPECT_EQ(h.dataMessagesSent().size(), (size_t)c.expectedDataMessages);
        EXPECT_EQ(h.failed(), c.expectedFailure);
        EXPECT_EQ(h.confirmed(), !c.expectedFailure);
        EXPECT_EQ(h.log.count("status 2"), c.expectedErasePolls);
        // Request 85 is made once on success, after the last data message and before the ports are
        // closed, and is left out after a failure.
        EXPECT_EQ(h.log.count("request 85"), c.expectedFailure ? 0 : 1);
        if (!c.expectedFailure)
        {
            const auto events = h.log.events();
            EXPECT_GT(events.indexOf("request 85"), lastIndex(events, "send"));
            EXPECT_LT(events.indexOf("request 85"), events.indexOf("close"));
        }
    }
}

// With no packages the run reports status 1 alone: no erase status comes before it, so the pedal
// keeps what it has.
TEST(Downloader, AnEmptyImageFailsWithoutSendingAnything)
{
    Harness h(0);
    h.update();
    ASSERT_TRUE(h.runToEnd());
    EXPECT_TRUE(h.link.sent().empty());
    EXPECT_EQ(h.controller.statuses(), std::vector<int>{1});
}

TEST(Downloader, AFailedUpdateLeavesNothingForTheNextOne)
{
    Options options;
    options.waitForAcks = true;
    Harness h(6, options);
    h.link.eraseDoneOnPoll = 1;
    h.link.missingAck = 2;
    h.update();
    ASSERT_TRUE(h.runToEnd());
    ASSERT_TRUE(h.failed());

    h.link.missingAck = 0;
    h.controller.rewind();
    // What the first try sent, StartUpdate and two data messages, stays in the link's list, so the
    // second try is compared from that offset; it must be the whole image from its first message.
    const auto sentBefore = h.link.sent().size();
    h.worker->sendMessage(new message::UpdateRequest());
    // The failed status of the first try is still recorded and would end the default wait at once.
    ASSERT_TRUE(h.runToEnd([&h] { return h.confirmed(); }));

    const auto sent = h.link.sent();
    EXPECT_EQ(std::vector<Bytes>(sent.begin() + (long)sentBefore, sent.end()), h.image);
}

// With the pedal back on the third search, exactly three requests may be posted. Were they posted
// by the clock, more would queue up while a search runs, and a late one would replace the ports
// the number is read through.
TEST(Downloader, SearchesOneAtATimeSoNoSearchOutlivesTheReconnect)
{
    // Each search takes longer than the pause between searches.
    const auto timing = fastTiming();
    Harness h(6, {}, timing);
    h.link.openDurationMs = 3 * timing.reconnectPauseMs;
    h.link.openAnswers = pedalBackOnSearch(3);
    h.update();
    ASSERT_TRUE(h.runToEnd());

    EXPECT_TRUE(h.confirmed());
    EXPECT_EQ(h.log.count("reopen request"), 3);
    const auto events = h.log.events();
    // The start-up search's open, then the three after the restart (the check right before
    // the erase opens nothing).
    const int lastSearch = nthIndex(events, "open", 1 + 3);
    ASSERT_GT(lastSearch, events.indexOf("close"));
    EXPECT_EQ(events.indexOf("open", false, lastSearch + 1), -1) << "ports replaced later";
    EXPECT_GT(events.indexOf("request 3"), lastSearch);
}

// The stray request is logged when it is posted, but no open may follow it before the second
// search. Messages arrive in order, so the answer to that search shows that the stray one has been
// handled.
TEST(Downloader, MakesNoSearchNobodyAskedFor)
{
    Harness h;
    h.findPedal();
    h.worker->sendMessage(new message::OpenMidiDevice(pedalId));
    h.findPedal(); // delivered after the stray request
    EXPECT_EQ(h.log.events(), juce::StringArray({"open", "found Pivlen boot", "reopen request",
                                                 "open", "found Pivlen boot"}));
}

TEST(Downloader, ShutsDownPromptlyInEveryPhase)
{
    // The wait of the phase is made far longer than the destructor waits for the thread:
    // only a wait that ends on the stop request lets the thread end in time.
    const midi::Timing documented;
    const int longWaitMs = 10 * documented.stopTimeoutMs;
    struct Case
    {
        const char* name;
        bool waitForAcks;
        // Points at the one Timing field that the case stretches; the others keep their short
        // values.
        int midi::Timing::*wait;
        std::function<void(ScriptedLink&)> script;
        std::function<bool(const EventLog&)> reached;
    };
    auto noScript = [](ScriptedLink&) {};
    const Case cases[] = {
        {"erasing", false, &midi::Timing::erasePauseMs, noScript,
         [](const EventLog& log) { return log.count("status 2") > 0; }},
        {"sending data", false, &midi::Timing::dataPauseMs, noScript,
         [](const EventLog& log) { return log.count("send") > 1; }},
        {"waiting for the restart", false, &midi::Timing::reconnectPauseMs, noScript,
         [](const EventLog& log) { return log.count("close") > 0; }},
        {"reading back", false, &midi::Timing::readBackPauseMs,
         [](ScriptedLink& link) { link.laterNumberReply.reset(); },
         [](const EventLog& log) { return log.count("request 3") > 0; }},
        {"waiting for the erase", true, &midi::Timing::erasePauseMs, noScript,
         [](const EventLog& log) { return log.count("status 2") > 0; }},
        {"waiting for an acknowledgement", true, &midi::Timing::blockAckTimeoutMs,
         [](ScriptedLink& link)
         {
             // The erase ends at the first poll and the first acknowledgement stays away, so the
             // thread is caught in the long wait after its first data message.
             link.eraseDoneOnPoll = 1;
             link.missingAck = 1;
         },
         [](const EventLog& log) { return log.count("send") > 1; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto timing = fastTiming();
        timing.*c.wait = longWaitMs;
        Options options;
        options.waitForAcks = c.waitForAcks;
        Harness h(6, options, timing);
        c.script(h.link);
        h.update();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return c.reached(h.log); }, endTimeoutMs));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Destroying the worker asks its thread to stop and waits for it; a return before the stop
        // time-out means the thread left its wait early, as the wait itself is ten times longer.
        h.worker.reset();
        const auto stoppedAfterMs = juce::Time::getMillisecondCounterHiRes() - started;

        EXPECT_LT(stoppedAfterMs, documented.stopTimeoutMs);
        EXPECT_EQ(h.log.count("status 1"), 0) << "a shut-down is no failed update";
    }
}

// The controller is asked at the last point where nothing has reached the pedal. When it refuses,
// the thread ends without a send or a failure status, so the wait looks for refuse in the log,
// since neither default verdict would come.
TEST(Downloader, AsksTheControllerBeforeTheFirstFirmwareMessageAndSendsNothingWhenRefused)
{
    for (const bool admitted : {true, false})
    {
        SCOPED_TRACE(admitted ? "admitted" : "refused: the run is ending");
        Harness h;
        h.controller.admitsFlashing = admitted;
        h.update();
        ASSERT_TRUE(
            h.runToEnd([&] { return admitted ? h.confirmed() : h.log.count("refuse") == 1; }));

        const auto events = h.log.events();
        if (admitted)
        {
            EXPECT_EQ(h.log.count("admit"), 1);
            EXPECT_EQ(nthIndex(events, "send", 1), events.indexOf("admit") + 1)
                << "admitted just before the first firmware message";
        }
        else
        {
            EXPECT_TRUE(h.link.sent().empty());
            EXPECT_EQ(h.log.count("status 1"), 0) << "an ending run is no failed update";
            EXPECT_EQ(h.worker->getState(), Downloader::Idle);
        }
    }
}

// After a silent read the ports are closed and searched for again before the next read. A wrong
// number does not ask for that, so wrong, silent, right takes three reads but two searches. When
// attempt 4, the second search after the restart, finds nothing, one more search is made and no
// read is spent.
TEST(Downloader, ReadsTheNumberOnlyThroughPortsFoundAgainSinceTheLastFailedRead)
{
    const std::optional<Bytes> silent;
    const Bytes right = numberReply(imageNumber);
    const Bytes wrong = numberReply(268500000);
    struct Case
    {
        const char* name;
        std::vector<std::optional<Bytes>> replies;
        std::function<bool(int attempt)> openAnswers;
        int expectedReads;
        int expectedSearchesAfterRestart;
        bool expectedConfirmed;
    };
    const auto always = [](int) { return true; };
    const Case cases[] = {
        {"read-back: two silent reads", {silent, silent, right}, always, 3, 3, true},
        {"re-check: the old number, then a silent read",
         {wrong, silent, right},
         always,
         3,
         2,
         true},
        {"read-back: a search in between finds nothing",
         {silent, right},
         [](int attempt) { return attempt != searchesBeforeTheErase + 2; },
         2,
         3,
         true},
        {"re-check: a search in between finds nothing",
         {wrong, silent, right},
         [](int attempt) { return attempt != searchesBeforeTheErase + 2; },
         3,
         3,
         true},
        {"never answered: every read after a search", {}, always, 5, 5, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness h;
        h.link.numberReplies = c.replies;
        // The empty list is the pedal that never answers; the other lists go on with the right
        // number once they are used up.
        h.link.laterNumberReply = c.replies.empty() ? silent : std::optional<Bytes>(right);
        h.link.openAnswers = c.openAnswers;
        h.update();
        ASSERT_TRUE(h.runToEnd());

        EXPECT_EQ(h.log.count("request 3"), c.expectedReads);
        EXPECT_EQ(h.searchesAfterTheErase(), c.expectedSearchesAfterRestart);
        EXPECT_EQ(h.confirmed(), c.expectedConfirmed);
        EXPECT_EQ(h.failed(), !c.expectedConfirmed);

        // After a read that got no answer, the next read waits for a search that found the
        // pedal: the last "open" before it comes after the failure and after a "close".
        const auto events = h.log.events();
        for (int read = 2; read <= c.expectedReads; ++read)
        {
            SCOPED_TRACE("read " + std::to_string(read));
            const int previous = nthIndex(events, "request 3", read - 1);
            const int current = nthIndex(events, "request 3", read);
            // An answered read leaves the ports as they are, so there is nothing to check between
            // it and the next.
            if (events[previous + 1] != "silent")
                continue;
            int lastOpen = -1;
            for (int i = previous; i < current; ++i)
                lastOpen = events[i] == "open" ? i : lastOpen;
            ASSERT_GT(lastOpen, previous) << "read through ports not searched for again";
            EXPECT_GT(lastOpen, events.indexOf("close", false, previous));
            // Without a close indexOf gives -1 and the comparison above would pass by itself, so
            // the close is asked for here.
            EXPECT_NE(events.indexOf("close", false, previous), -1);
        }
    }
}

// A message the port does not take is the last one tried. The statuses before the failure show how
// far the run came: none when StartUpdate is lost, 41 times status 2 and a status 3 for later
// messages, or a single status 2 and a status 3 in acknowledged mode, where the link ends the
// erase at the first poll.
TEST(Downloader, AMessageThePortDoesNotTakeEndsTheUpdateAtOnce)
{
    constexpr int packages = 6;
    struct Case
    {
        const char* name;
        bool waitForAcks;
        int lostFromSend; // 1-based, the image's messages then Finish
        juce::StringArray expectedStatuses;
    };
    const juce::StringArray erasedThenWriting = [&]
    {
        juce::StringArray statuses;
        for (int pass = 0; pass < 41; ++pass)
            statuses.add("status 2");
        statuses.add("status 3");
        return statuses;
    }();
    const Case cases[] = {
        {"StartUpdate", false, 1, {}},
        {"a data message in the middle", false, 3, erasedThenWriting},
        {"EndOfData, the last", false, packages, erasedThenWriting},
        {"acknowledged: StartUpdate", true, 1, {}},
        {"acknowledged: a data message in the middle", true, 3, {"status 2", "status 3"}},
        {"acknowledged: Finish", true, packages + 1, {"status 2", "status 3"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Options options;
        options.waitForAcks = c.waitForAcks;
        Harness h(packages, options);
        h.link.eraseDoneOnPoll = 1;
        h.link.lostFromSend = c.lostFromSend;
        h.update();
        ASSERT_TRUE(h.runToEnd());

        // What the port took is the image up to the lost message, each once and in order.
        const auto taken = juce::jmin(c.lostFromSend - 1, packages);
        // With the third message lost, two were taken; when Finish is lost as the seventh, the
        // minimum limits the slice to the six of the image.
        EXPECT_EQ(h.link.sent(), std::vector<Bytes>(h.image.begin(), h.image.begin() + taken));

        // Then the failure, and nothing else: no further message, no wait for an erase or
        // an acknowledgement, no restart, no search, no read.
        const auto events = h.log.events();
        const int lost = events.indexOf("lost");
        ASSERT_GE(lost, 0);
        EXPECT_EQ(h.log.count("lost"), 1);
        juce::StringArray after;
        after.addArray(events, lost + 1);
        EXPECT_EQ(after, juce::StringArray({"close", "status 1"}))
            << "the dead port is let go of before the failure is reported";

        juce::StringArray statuses;
        for (const auto& event : events)
            if (event.startsWith("status"))
                statuses.add(event);
        auto expected = c.expectedStatuses;
        expected.add("status 1");
        EXPECT_EQ(statuses, expected);
        EXPECT_EQ(h.log.count("admit"), 1) << "the pedal may be half-written";
        EXPECT_FALSE(h.confirmed());
        EXPECT_EQ(h.worker->getState(), Downloader::Idle);
    }
}
