/*
 * Hands the controller one message at a time and compares what it sends, to which part and in
 * which order, with tables of expected sends. Everything goes into one outbox; a message the
 * controller posts to itself lands there too without being handled, so its handling is tested by a
 * step of its own. Each step gets a new Rig: start in a mode, handle the earlier messages, clear
 * the outbox, handle the input, compare. Exit code and quit count are not cleared and cover the
 * whole life of the Rig.
 */
#include "ControllerParts.h"

#include "message/CloseRequest.h"
#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/HelpRequest.h"
#include "message/HelpResponse.h"
#include "message/MidiIdRequest.h"
#include "message/MidiIdResponse.h"
#include "message/NextPackageRequest.h"
#include "message/NextPackageResponse.h"
#include "message/OpenMidiDevice.h"
#include "message/ProductInfoRequest.h"
#include "message/ProductInfoResponse.h"
#include "message/ProgressUpdate.h"
#include "message/SVNNumberRequest.h"
#include "message/SVNUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonDisable.h"
#include "message/UpdateButtonEnable.h"
#include "message/UpdateRequest.h"
#include "message/UpdateStatus.h"

using namespace message;
using namespace controllertest;

namespace
{

const char* const succeeded = "Firmware upgrade successful";
const char* const failed =
    "Firmware upgrade failed. Please try again by closing FW Updater and then rerun";

/** One expected send; without a message it is the input itself, passed on unchanged. */
struct Expected
{
    To to;
    MessagePtr message;
};

Expected same(To to)
{
    return {to, nullptr};
}

// One row of a table, filled by position: a row that sets portHeld must also spell out exitCode
// and quits before it. Both are checked even where a row leaves them at 0.
struct Step
{
    const char* name;
    RunMode mode;
    std::vector<MessagePtr> before; // handled first; what they send is not looked at
    MessagePtr input;
    std::vector<Expected> sent;
    int exitCode = 0;
    int quits = 0;
    /** The driver kept a port of this process that could not be closed. */
    bool portHeld = false;
};

/** A controller wired to capturing parts, started in the given mode. */
struct Rig
{
    // The parts go in before start because start sends at once, to the view and to the model.
    // Those sends stay in the outbox until the caller clears it.
    explicit Rig(RunMode mode)
    {
        controller.setView(&view);
        controller.setModel(&model);
        controller.setDownloader(&worker);
        controller.start(mode);
    }

    // Declaration order matters: the controller is built on the outbox, and the parts on both.
    // Destruction runs in reverse, so the parts go first and the outbox last.
    Outbox outbox;
    int quits = 0;
    CapturingController controller{outbox, [this] { ++quits; }};
    Capturing<view::ViewInterface> view{outbox, To::view, &controller};
    Capturing<StubModel> model{outbox, To::model, &controller};
    Capturing<downloader::DownloaderInterface> worker{outbox, To::worker, &controller};
};

void checkSent(const Outbox& outbox, const Step& step)
{
    // A wrong count ends this function here, so the loop never indexes past the shorter list; the
    // caller still goes on to check exit code and quits.
    ASSERT_EQ(outbox.size(), step.sent.size());
    for (size_t i = 0; i < outbox.size(); ++i)
    {
        SCOPED_TRACE("send " + std::to_string(i));
        EXPECT_EQ(outbox[i].to, step.sent[i].to);
        if (step.sent[i].message == nullptr)
        {
            EXPECT_EQ(outbox[i].message.get(), step.input.get()); // the very object
            continue;
        }
        // Equal contents in the input object itself fail here: a row has to say with same() that
        // the input is passed on. With a null input, as in the start test, this just demands that
        // a message is there.
        EXPECT_NE(outbox[i].message.get(), step.input.get()); // a new one
        EXPECT_TRUE(*outbox[i].message == *step.sent[i].message)
            << "type " << outbox[i].message->getType();
    }
}

void run(const std::vector<Step>& steps)
{
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        Rig rig(step.mode);
        rig.controller.setHeldPortCheck([held = step.portHeld] { return held; });
        for (const auto& earlier : step.before)
            rig.controller.onMessage(*earlier);
        // Drops the sends of start and of the earlier messages. rig.quits is left alone, which is
        // why closing twice is expected to give 2.
        rig.outbox.clear();

        rig.controller.onMessage(*step.input);

        checkSent(rig.outbox, step);
        EXPECT_EQ(rig.controller.getExitCode(), step.exitCode);
        EXPECT_EQ(rig.quits, step.quits);
    }
}

} // namespace

// Both modes open alike. The MIDI id is asked for through a message the controller posts to
// itself, and it passes that one on to the model when it arrives.
TEST(ControllerRouting, StartDisablesTheButtonAndAsksForTheStartUpData)
{
    for (const auto mode : {interactive, automatic})
    {
        Rig rig(mode);
        const Step expected{"start",
                            mode,
                            {},
                            nullptr,
                            {{To::view, new UpdateButtonDisable()},
                             {To::model, new ProductInfoRequest()},
                             {To::model, new SVNNumberRequest()},
                             {To::self, new MidiIdRequest()}}};
        checkSent(rig.outbox, expected);
        EXPECT_EQ(rig.controller.getExitCode(), 0);
    }
}

// All rows but the update request forward the input object itself. An update request becomes new
// messages for worker and model plus a text for the view; a package also disables the view's
// button.
TEST(ControllerRouting, PassesMessagesOnOrAnswersThem)
{
    run({
        {"help request", interactive, {}, new HelpRequest(), {same(To::model)}},
        {"help text", interactive, {}, new HelpResponse("help"), {same(To::view)}},
        {"update request",
         interactive,
         {},
         new UpdateRequest(),
         {{To::worker, new UpdateRequest()},
          {To::model, new UpdateRequest()},
          {To::view, new TextMessage("")}}},
        {"product text", interactive, {}, new ProductInfoResponse("p"), {same(To::view)}},
        {"status text", interactive, {}, new TextMessage("t"), {same(To::view)}},
        {"package request", interactive, {}, new NextPackageRequest(), {same(To::model)}},
        {"package",
         interactive,
         {},
         new NextPackageResponse(0, 458, juce::Array<juce::uint8>(0xF0, 0xF7)),
         {same(To::worker), {To::view, new UpdateButtonDisable()}}},
        {"progress", interactive, {}, new ProgressUpdate(0.25), {same(To::view)}},
        {"id request", interactive, {}, new MidiIdRequest(), {same(To::model)}},
        {"id", interactive, {}, new MidiIdResponse(0x2A4B), {same(To::worker)}},
    });
}

// Nothing may be sent for these, and run also checks that exit code and quit count stay 0.
TEST(ControllerRouting, IgnoresWhatItDoesNotRoute)
{
    std::vector<Step> steps;
    for (auto* ignored : std::initializer_list<BaseMessage*>{
             new ProductInfoRequest(), new UpdateButtonEnable(), new UpdateButtonDisable(),
             new SVNNumberRequest(), new OpenMidiDevice(0x2A4B), new BaseMessage(8),
             new BaseMessage(18), new BaseMessage(99)})
        steps.push_back({"ignored", interactive, {}, ignored, {}});
    run(steps);
}

// A port counts as ready when its name contains boot in any mix of case: xBoOtx enables the
// button, Pivlen bot does not. The view gets the name first and the button state second.
TEST(ControllerRouting, DecidesReadinessFromThePortName)
{
    auto found = [](const char* portName, bool ready) -> Step
    {
        // The view's DeviceFound is not written with same(), since the controller makes a new one.
        // The casts give both branches of the conditional one pointer type, without which it does
        // not compile.
        return {portName,
                interactive,
                {},
                new DeviceFound(portName),
                {{To::view, new DeviceFound(portName)},
                 {To::view, ready ? (BaseMessage*)new UpdateButtonEnable()
                                  : (BaseMessage*)new UpdateButtonDisable()}}};
    };
    run({
        found("Pivlen boot", true),
        found("PIVLEN BOOT", true),
        found("xBoOtx", true),
        found("Pivlen", false),
        found("Pivlen bot", false),
        {"not found",
         interactive,
         {},
         new DeviceNotFound(),
         {same(To::view), {To::view, new UpdateButtonDisable()}}},
    });
}

// The first DeviceFound settles an automatic run: a boot port sends UpdateRequest to the worker,
// another port sets exit code -1 and posts CloseRequest. A later DeviceFound just updates the
// view, so no second update starts and an ended run is not revived. DeviceNotFound ends the run
// even after a start. The posted CloseRequest is captured, not handled, so the quit count stays 0.
TEST(ControllerRouting, AutomaticModeStartsOrEndsTheRunByItself)
{
    run({
        {"boot port starts the update",
         automatic,
         {},
         new DeviceFound("Pivlen Boot"),
         {{To::view, new DeviceFound("Pivlen Boot")}, {To::worker, new UpdateRequest()}}},
        {"other port ends the run once the view has it",
         automatic,
         {},
         new DeviceFound("Pivlen"),
         {{To::view, new DeviceFound("Pivlen")}, {To::self, new CloseRequest()}},
         -1},
        {"boot port after another starts nothing: the first decided",
         automatic,
         {new DeviceFound("Pivlen")},
         new DeviceFound("Pivlen boot"),
         {{To::view, new DeviceFound("Pivlen boot")}, {To::view, new UpdateButtonEnable()}},
         -1},
        {"boot port after the start only enables",
         automatic,
         {new DeviceFound("Pivlen boot")},
         new DeviceFound("Pivlen boot"),
         {{To::view, new DeviceFound("Pivlen boot")}, {To::view, new UpdateButtonEnable()}}},
        {"no pedal ends the run",
         automatic,
         {},
         new DeviceNotFound(),
         {same(To::view), {To::view, new UpdateButtonDisable()}, {To::self, new CloseRequest()}},
         -1},
        // The update was asked for at the pedal's DeviceFound: this is the worker's search
        // right before the erase, which found none or two.
        {"no pedal right before the erase ends the run too",
         automatic,
         {new DeviceFound("Pivlen boot")},
         new DeviceNotFound(),
         {same(To::view), {To::view, new UpdateButtonDisable()}, {To::self, new CloseRequest()}},
         -1},
    });
}

// Status 0 is success, 1 failure, 2 erasing and 3 writing; the other values tried send nothing.
// The success rows handle a failure first, so they show that a later success takes the exit code
// from -1 back to 0. In automatic mode the two verdicts also post CloseRequest, while erasing does
// not.
TEST(ControllerRouting, TurnsStatusIntoTextExitCodeAndEnd)
{
    run({
        {"success",
         interactive,
         {new UpdateStatus(1)},
         new UpdateStatus(0),
         {{To::view, new TextMessage(succeeded)}}},
        {"failure",
         interactive,
         {},
         new UpdateStatus(1),
         {{To::view, new TextMessage(failed)}},
         -1},
        {"erasing",
         interactive,
         {},
         new UpdateStatus(2),
         {{To::view, new TextMessage("Erasing old FW")}}},
        {"writing",
         interactive,
         {},
         new UpdateStatus(3),
         {{To::view, new TextMessage("Updating to new FW")}}},
        {"unknown 4", interactive, {}, new UpdateStatus(4), {}},
        {"unknown -1", interactive, {}, new UpdateStatus(-1), {}},
        {"automatic success",
         automatic,
         {new UpdateStatus(1)},
         new UpdateStatus(0),
         {{To::view, new TextMessage(succeeded)}, {To::self, new CloseRequest()}}},
        {"automatic failure",
         automatic,
         {},
         new UpdateStatus(1),
         {{To::view, new TextMessage(failed)}, {To::self, new CloseRequest()}},
         -1},
        {"automatic erasing",
         automatic,
         {},
         new UpdateStatus(2),
         {{To::view, new TextMessage("Erasing old FW")}}},
    });
}

// The hint is joined to the failure text in one message, but is a message of its own when no pedal
// is found, sent after the button is disabled and before an automatic run posts its CloseRequest.
// Success and writing leave it out.
TEST(ControllerRouting, TellsTheUserToReplugThePedalWhenTheDriverHoldsAPort)
{
    const juce::String failedAndHeld =
        juce::String(failed) + ". Please unplug the pedal and plug it in again.";
    constexpr bool held = true;
    run({
        {"failure",
         interactive,
         {},
         new UpdateStatus(1),
         {{To::view, new TextMessage(failedAndHeld)}},
         -1,
         0,
         held},
        {"automatic failure",
         automatic,
         {},
         new UpdateStatus(1),
         {{To::view, new TextMessage(failedAndHeld)}, {To::self, new CloseRequest()}},
         -1,
         0,
         held},
        {"no pedal",
         interactive,
         {},
         new DeviceNotFound(),
         {same(To::view),
          {To::view, new UpdateButtonDisable()},
          {To::view, new TextMessage("Please unplug the pedal and plug it in again.")}},
         0,
         0,
         held},
        {"no pedal, automatic",
         automatic,
         {},
         new DeviceNotFound(),
         {same(To::view),
          {To::view, new UpdateButtonDisable()},
          {To::view, new TextMessage("Please unplug the pedal and plug it in again.")},
          {To::self, new CloseRequest()}},
         -1,
         0,
         held},
        {"success says nothing of it",
         interactive,
         {new UpdateStatus(1)},
         new UpdateStatus(0),
         {{To::view, new TextMessage(succeeded)}},
         0,
         0,
         held},
        {"writing says nothing of it",
         interactive,
         {},
         new UpdateStatus(3),
         {{To::view, new TextMessage("Updating to new FW")}},
         0,
         0,
         held},
    });
}

// Source 3 gives the image's number and source 2 the pedal's; nothing is sent until both have
// come, in either order. They are compared as text: equal ones confirm, even -1 with -1, and a
// difference asks the worker to read again. A later pedal number replaces the earlier one, so -1
// followed by the right number still confirms.
TEST(ControllerRouting, ComparesTheFirmwareNumbers)
{
    // Both go to the controller itself, so the success text and the automatic close come from its
    // normal handling of status 0.
    const std::vector<Expected> confirmed{{To::self, new ProgressUpdate(1.0)},
                                          {To::self, new UpdateStatus(0)}};
    const std::vector<Expected> askAgain{{To::worker, new SVNNumberRequest()}};
    run({
        {"image number alone", interactive, {}, new SVNUpdate(3, imageNumber), {}},
        {"pedal number alone", interactive, {}, new SVNUpdate(2, imageNumber), {}},
        {"pedal -1 alone", interactive, {}, new SVNUpdate(2, "-1"), {}},
        {"equal",
         interactive,
         {new SVNUpdate(3, imageNumber)},
         new SVNUpdate(2, imageNumber),
         confirmed},
        {"equal, image last",
         interactive,
         {new SVNUpdate(2, imageNumber)},
         new SVNUpdate(3, imageNumber),
         confirmed},
        {"different",
         interactive,
         {new SVNUpdate(3, imageNumber)},
         new SVNUpdate(2, "268502093"),
         askAgain},
        {"pedal reports -1",
         interactive,
         {new SVNUpdate(3, imageNumber)},
         new SVNUpdate(2, "-1"),
         askAgain},
        {"-1 then the right number",
         automatic,
         {new SVNUpdate(3, imageNumber), new SVNUpdate(2, "-1")},
         new SVNUpdate(2, imageNumber),
         confirmed},
        {"both -1", interactive, {new SVNUpdate(3, "-1")}, new SVNUpdate(2, "-1"), confirmed},
        {"unknown source", interactive, {}, new SVNUpdate(4, imageNumber), {}},
    });
}

// After a close nothing reaches view, model or worker, yet the controller still handles input: a
// second close asks to quit again, and a failure in automatic mode still sets -1 and posts to
// itself. Where the input is no close, the one quit expected is that of the earlier close.
TEST(ControllerRouting, CloseDetachesEveryPartAndAsksToQuit)
{
    const auto closed = [] { return std::vector<MessagePtr>{new CloseRequest()}; };
    run({
        {"close", interactive, {}, new CloseRequest(), {}, 0, 1},
        {"close again", interactive, closed(), new CloseRequest(), {}, 0, 2},
        {"help text after close", interactive, closed(), new HelpResponse("h"), {}, 0, 1},
        {"help request after close", interactive, closed(), new HelpRequest(), {}, 0, 1},
        {"update after close", interactive, closed(), new UpdateRequest(), {}, 0, 1},
        {"package after close",
         interactive,
         closed(),
         new NextPackageResponse(1, 458, juce::Array<juce::uint8>(0xF0, 0xF7)),
         {},
         0,
         1},
        {"id after close", interactive, closed(), new MidiIdResponse(1), {}, 0, 1},
        {"device after close", interactive, closed(), new DeviceFound("Pivlen boot"), {}, 0, 1},
        {"mismatch after close",
         interactive,
         {new SVNUpdate(3, imageNumber), new CloseRequest()},
         new SVNUpdate(2, "1"),
         {},
         0,
         1},
        {"automatic failure after close posts only its close",
         automatic,
         closed(),
         new UpdateStatus(1),
         {{To::self, new CloseRequest()}},
         -1,
         1},
    });
}
