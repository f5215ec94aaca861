// The thread that bounds a port's calls into its driver: results pass through, a call that does
// not return is given up on at its bound, and the port is then left alone.
#include "midi/DriverCallThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{

constexpr int boundMs = 50;
// Far longer than any of the calls below takes on a loaded machine, and than the bound.
constexpr auto longWait = std::chrono::seconds(20);

/** A driver call that does not return until released. */
class BlockedCall
{
public:
    unsigned int operator()()
    {
        entered = true;
        auto released = release.get_future();
        released.wait();
        return 7;
    }
    std::promise<void> release;
    std::atomic<bool> entered{false};
};

} // namespace

TEST(DriverCallThread, RunsEachCallOnItsOwnThreadInOrderAndPassesTheResultOn)
{
    midi::DriverCallThread calls(boundMs);
    std::thread::id first, second;
    EXPECT_EQ(calls.run(
                  [&]
                  {
                      first = std::this_thread::get_id();
                      return 1u;
                  }),
              1u);
    EXPECT_EQ(calls.run(
                  [&]
                  {
                      second = std::this_thread::get_id();
                      return 2u;
                  }),
              2u);
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(first, second) << "one thread for the port's calls";
    EXPECT_FALSE(calls.isStuck());
}

TEST(DriverCallThread, ACallPastItsBoundIsGivenUpAndNoLaterCallReachesTheDriver)
{
    BlockedCall blocked;
    std::atomic<bool> laterCallMade{false};
    {
        midi::DriverCallThread calls(boundMs);
        // Returns while the call is still blocked: given up on, not waited for.
        EXPECT_FALSE(calls.run([&] { return blocked(); }).has_value());
        EXPECT_TRUE(blocked.entered);
        EXPECT_TRUE(calls.isStuck());

        EXPECT_FALSE(calls
                         .run(
                             [&]
                             {
                                 laterCallMade = true;
                                 return 0u;
                             })
                         .has_value());
    }
    blocked.release.set_value();
    // Whatever the released thread does next, the refused call is not among it.
    std::this_thread::sleep_for(std::chrono::milliseconds(boundMs));
    EXPECT_FALSE(laterCallMade);
}

TEST(DriverCallThread, IsDestroyedAtOnceWhileItsThreadIsStuckInACall)
{
    BlockedCall blocked;
    auto calls = std::make_unique<midi::DriverCallThread>(boundMs);
    ASSERT_FALSE(calls->run([&] { return blocked(); }).has_value());

    auto destroyed = std::async(std::launch::async, [&] { calls.reset(); });
    EXPECT_EQ(destroyed.wait_for(longWait), std::future_status::ready)
        << "the destructor waited for the stuck call";
    blocked.release.set_value();
    destroyed.wait();
}

TEST(DriverCallThread, TheCleanUpLeftToAStuckThreadRunsThereOnceItsCallReturns)
{
    for (const bool returnedBeforeTheCleanUpWasLeft : {false, true})
    {
        SCOPED_TRACE(returnedBeforeTheCleanUpWasLeft ? "the call already returned"
                                                     : "the call still blocked");
        BlockedCall blocked;
        std::thread::id callThread, cleanUpThread;
        std::promise<void> cleanedUp;
        std::atomic<bool> returnedFirst{false};
        std::atomic<bool> callReturned{false};
        {
            midi::DriverCallThread calls(boundMs);
            ASSERT_FALSE(calls
                             .run(
                                 [&]
                                 {
                                     callThread = std::this_thread::get_id();
                                     const auto result = blocked();
                                     callReturned = true;
                                     return result;
                                 })
                             .has_value());
            if (returnedBeforeTheCleanUpWasLeft)
            {
                blocked.release.set_value();
                while (!callReturned)
                    std::this_thread::yield();
            }
            calls.cleanUpWhenFree(
                [&]
                {
                    cleanUpThread = std::this_thread::get_id();
                    returnedFirst = callReturned.load();
                    cleanedUp.set_value();
                });
            // The object may be gone long before the call returns.
        }
        auto done = cleanedUp.get_future();
        if (!returnedBeforeTheCleanUpWasLeft)
        {
            EXPECT_EQ(done.wait_for(std::chrono::milliseconds(2 * boundMs)),
                      std::future_status::timeout)
                << "cleaned up while the call was still in the driver";
            blocked.release.set_value();
        }
        ASSERT_EQ(done.wait_for(longWait), std::future_status::ready);
        EXPECT_TRUE(returnedFirst);
        EXPECT_EQ(cleanUpThread, callThread) << "not on the port's own thread";
    }
}

TEST(DriverCallThread, ACallTheMachineIsSlowToBeginIsStuckOnlyPastItsBeginRule)
{
    struct Row
    {
        const char* name;
        /** How long the thread is held before it takes the call, in bounds. */
        int heldBounds;
        bool expectedStuck;
    };
    const Row rows[] = {
        {"held for several bounds, within the begin rule", 4, false},
        {"held past the begin rule", midi::DriverCallThread::beginBoundFactor + 4, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::atomic<bool> reachedDriver{false};
        std::promise<void> heldDone;
        auto held = heldDone.get_future();
        {
            midi::DriverCallThread calls(boundMs,
                                         [&, once = std::make_shared<std::atomic<bool>>(false)]
                                         {
                                             if (once->exchange(true))
                                                 return;
                                             std::this_thread::sleep_for(std::chrono::milliseconds(
                                                 row.heldBounds * boundMs));
                                             heldDone.set_value();
                                         });
            const auto result = calls.run(
                [&]
                {
                    reachedDriver = true;
                    return 3u;
                });
            EXPECT_EQ(calls.isStuck(), row.expectedStuck);
            EXPECT_EQ(result.has_value(), !row.expectedStuck);
            ASSERT_EQ(held.wait_for(longWait), std::future_status::ready);
        }
        // Once the thread was let go, a call given up on before it began is not made.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * boundMs));
        EXPECT_EQ(reachedDriver, !row.expectedStuck);
    }
}
