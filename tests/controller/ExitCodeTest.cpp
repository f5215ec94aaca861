// The exit code of a run that ends part-way: a pedal whose flash may have been written and
// whose new build number was not confirmed must never be reported as updated, whichever way
// the run ends (the window closed, a quit from the system) and whatever order the worker's
// first firmware message and the end come in.
#include "ControllerParts.h"

#include "message/CloseRequest.h"
#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/SVNUpdate.h"
#include "message/UpdateRequest.h"
#include "message/UpdateStatus.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace message;
using namespace controllertest;

namespace
{

/** Something that happens to the controller, in the order of a run. */
struct Event
{
    enum Kind
    {
        message,
        admission // the worker's thread begins writing the pedal
    };
    Kind kind;
    MessagePtr delivered = nullptr;
};

Event handled(BaseMessage* m)
{
    return {Event::message, m};
}

const Event firstFirmwareMessage{Event::admission};

struct RunOfEvents
{
    const char* name;
    std::vector<Event> events;
    int exitCode;
};

/** Plays the events in both modes, as a window close and as a quit from the system (which
    passes the controller by: the application only reads the code). */
void play(const RunOfEvents& run)
{
    for (const auto mode : {interactive, automatic})
        for (bool windowClosed : {true, false})
        {
            SCOPED_TRACE(std::string(run.name) +
                         (mode == interactive ? ", interactive" : ", automatic") +
                         (windowClosed ? ", window closed" : ", quit by the system"));
            Outbox outbox;
            CapturingController controller(outbox, [] {});
            controller.start(mode);
            for (const auto& event : run.events)
            {
                if (event.kind == Event::admission)
                    ASSERT_TRUE(controller.admitFlashing());
                else
                    controller.onMessage(*event.delivered);
            }
            if (windowClosed)
                controller.onMessage(CloseRequest());

            EXPECT_EQ(controller.getExitCode(), run.exitCode);
        }
}

} // namespace

TEST(ControllerExitCode, IsFailureWheneverThePedalMayBeHalfWritten)
{
    const RunOfEvents runs[] = {
        {"no update run", {handled(new DeviceFound("Pivlen boot"))}, 0},
        {"update asked for, nothing sent yet",
         {handled(new DeviceFound("Pivlen boot")), handled(new UpdateRequest())},
         0},
        {"ended while erasing", {firstFirmwareMessage, handled(new UpdateStatus(2))}, -1},
        {"ended while writing",
         {firstFirmwareMessage, handled(new UpdateStatus(2)), handled(new UpdateStatus(3))},
         -1},
        {"ended while the pedal's number was read",
         {handled(new SVNUpdate(3, imageNumber)), firstFirmwareMessage},
         -1},
        {"ended after a wrong number",
         {handled(new SVNUpdate(3, imageNumber)), firstFirmwareMessage,
          handled(new SVNUpdate(2, "268500000"))},
         -1},
        {"ended after a failure", {firstFirmwareMessage, handled(new UpdateStatus(1))}, -1},
        {"ended once the number was confirmed, before the success status arrived",
         {handled(new SVNUpdate(3, imageNumber)), firstFirmwareMessage,
          handled(new SVNUpdate(2, imageNumber))},
         0},
        {"ended after the success status",
         {handled(new SVNUpdate(3, imageNumber)), firstFirmwareMessage,
          handled(new SVNUpdate(2, imageNumber)), handled(new UpdateStatus(0))},
         0},
    };
    for (const auto& run : runs)
        play(run);
}

TEST(ControllerExitCode, KeepsTheOtherEndsOfARun)
{
    struct Case
    {
        const char* name;
        RunMode mode;
        BaseMessage* message;
        int exitCode;
    };
    const Case cases[] = {
        {"automatic run finds no pedal", automatic, new DeviceNotFound(), -1},
        {"interactive run finds no pedal", interactive, new DeviceNotFound(), 0},
        {"automatic run finds a pedal not in boot mode", automatic, new DeviceFound("Pivlen"), -1},
        {"interactive run finds a pedal not in boot mode", interactive, new DeviceFound("Pivlen"),
         0},
        {"failure reported without a write", interactive, new UpdateStatus(1), -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MessagePtr message(c.message);
        Outbox outbox;
        CapturingController controller(outbox, [] {});
        controller.start(c.mode);
        controller.onMessage(*message);
        EXPECT_EQ(controller.getExitCode(), c.exitCode);
    }
}

TEST(ControllerExitCode, NoWriteBeginsOnceTheRunHasEnded)
{
    struct Case
    {
        const char* name;
        std::function<void(controller::Controller&)> end;
    };
    const Case cases[] = {
        {"window closed", [](auto& c) { c.onMessage(CloseRequest()); }},
        {"exit code read at shut-down", [](auto& c) { (void)c.getExitCode(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outbox outbox;
        CapturingController controller(outbox, [] {});
        controller.start(automatic);
        c.end(controller);
        EXPECT_FALSE(controller.admitFlashing());
        EXPECT_EQ(controller.getExitCode(), 0) << "nothing was written";
    }

    Outbox outbox;
    CapturingController running(outbox, [] {});
    running.start(automatic);
    EXPECT_TRUE(running.admitFlashing());
    EXPECT_TRUE(running.admitFlashing()) << "a second update of the same run";
}

TEST(ControllerExitCode, AgreesWithTheWorkerWhateverOrderTheEndAndTheFirstWriteComeIn)
{
    // The worker's thread asks to write while the application reads the code: either the
    // write was refused and nothing was sent (0), or it was admitted and the code says so.
    for (int round = 0; round < 2000; ++round)
    {
        Outbox outbox;
        CapturingController controller(outbox, [] {});
        controller.start(automatic);
        std::atomic<bool> go{false};
        std::atomic<int> admitted{-1};
        std::thread worker(
            [&]
            {
                while (!go)
                    std::this_thread::yield();
                admitted = controller.admitFlashing() ? 1 : 0;
            });
        go = true;
        const int exitCode = controller.getExitCode();
        worker.join();

        ASSERT_EQ(exitCode, admitted == 1 ? -1 : 0) << "round " << round;
        ASSERT_EQ(controller.getExitCode(), exitCode) << "round " << round;
    }
}
