/*
 * Drives a view::Updater panel from both sides and checks what it shows and sends. Messages go
 * straight into onMessage, and the labels, button state, progress value and announcements are read
 * back at once. Clicks and the drawing of the bar need the message loop, so those tests pump it
 * before they check. Tests that run several message sequences build a new panel for each, because
 * the panel keeps its texts from one message to the next.
 */
#include "ViewTestHelpers.h"

#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/HelpRequest.h"
#include "message/HelpResponse.h"
#include "message/NextPackageResponse.h"
#include "message/ProductInfoResponse.h"
#include "message/ProgressUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonDisable.h"
#include "message/UpdateButtonEnable.h"
#include "message/UpdateRequest.h"
#include "view/Updater.h"

#include <gtest/gtest.h>

#include <functional>

using namespace message;
using viewtest::child;
using viewtest::labelText;

namespace
{

// The product line before a ProductInfoResponse arrives. As the default in PanelState, it also
// makes rows about other messages check that the product text is left alone.
const juce::String builtInProductText = "This software updater will update your Firmware";

class UpdaterTest : public ::testing::Test
{
protected:
    // Takes over a newly created message. The counted pointer holds it during the call and then
    // lets go, so the caller must not use it afterwards.
    void deliver(BaseMessage* message)
    {
        const juce::ReferenceCountedObjectPtr<BaseMessage> owner(message);
        panel.onMessage(*owner);
    }

    juce::TextButton& button(const char* id) { return child<juce::TextButton>(panel, id); }

    // Declared before the panel, which is given its address: members are destroyed in reverse
    // order, so the controller outlives the panel.
    viewtest::ControllerRecorder controller;
    view::Updater panel{&controller};
};

// What a panel shows. The defaults describe one that has received nothing, so a row names just
// what its messages change.
struct PanelState
{
    juce::String product = builtInProductText;
    juce::String device = "Device: ";
    // Empty, without the "Status: " prefix, until a status is set; an empty TextMessage already
    // changes it to "Status: ".
    juce::String status;
    bool updateEnabled = true;
    double progress = 0.0;
};

struct MessageCase
{
    const char* name;
    // A function, so the messages are created when the row runs rather than during static
    // initialisation. The pointers have no owner until the test loop wraps them.
    std::function<std::vector<BaseMessage*>()> messages;
    PanelState expected;
};

// Builds an expectation from the defaults plus one change: setting s.progress to 1.0 still expects
// the built-in product text, "Device: ", an empty status and an enabled button.
PanelState with(std::function<void(PanelState&)> change)
{
    PanelState state;
    change(state);
    return state;
}

// Must stay below builtInProductText: both are initialised at start-up in the order they stand,
// and the PanelState defaults copy that text.
const std::vector<MessageCase> messageCases{
    {"nothing yet", [] { return std::vector<BaseMessage*>{}; }, {}},
    {"product text",
     [] { return std::vector<BaseMessage*>{new ProductInfoResponse("Pivlen 1.0.04")}; },
     with([](auto& s) { s.product = "Pivlen 1.0.04"; })},
    {"button disabled", [] { return std::vector<BaseMessage*>{new UpdateButtonDisable()}; },
     with([](auto& s) { s.updateEnabled = false; })},
    {"button enabled again",
     [] {
         return std::vector<BaseMessage*>{new UpdateButtonDisable(), new UpdateButtonEnable()};
     },
     {}},
    {"status text", [] { return std::vector<BaseMessage*>{new TextMessage("Erasing old FW")}; },
     with([](auto& s) { s.status = "Status: Erasing old FW"; })},
    {"empty status text", [] { return std::vector<BaseMessage*>{new TextMessage({})}; },
     with([](auto& s) { s.status = "Status: "; })},
    {"progress",
     [] {
         // Two values show that a later one replaces the earlier: adding them would give 1.25, not
         // 1.0.
         return std::vector<BaseMessage*>{new ProgressUpdate(0.25), new ProgressUpdate(1.0)};
     },
     with([](auto& s) { s.progress = 1.0; })},
    {"device not found keeps the status",
     [] {
         // The text sent first gives the status line something to lose, so a handler that cleared
         // or replaced it would be noticed.
         return std::vector<BaseMessage*>{new TextMessage("x"), new DeviceNotFound()};
     },
     with(
         [](auto& s)
         {
             s.device = "Device: Not found";
             s.status = "Status: x";
         })},
    {"boot in capitals keeps the status",
     [] {
         return std::vector<BaseMessage*>{new TextMessage("x"), new DeviceFound("Pivlen BOOT")};
     },
     with(
         [](auto& s)
         {
             s.device = "Device: Pivlen BOOT";
             s.status = "Status: x";
         })},
    {"boot in mixed case inside the name",
     [] { return std::vector<BaseMessage*>{new DeviceFound("PivlenBoOtloader 2")}; },
     with([](auto& s) { s.device = "Device: PivlenBoOtloader 2"; })},
    {"no boot in the name",
     [] {
         // Same start as the boot rows, but here "x" must be replaced by the warning.
         return std::vector<BaseMessage*>{new TextMessage("x"), new DeviceFound("Pivlen")};
     },
     with(
         [](auto& s)
         {
             s.device = "Device: Pivlen";
             s.status = "Status: Device is not in boot mode";
         })},
    {"ids the panel does not handle",
     []
     {
         return std::vector<BaseMessage*>{new HelpResponse("help"), new UpdateRequest(),
                                          new NextPackageResponse(0, 458, {})};
     },
     {}},
};

TEST_F(UpdaterTest, ShowsWhatTheMessagesSay)
{
    for (const auto& testCase : messageCases)
    {
        SCOPED_TRACE(testCase.name);
        // A new panel for each row, so the defaults hold again whatever the row before it sent.
        view::Updater fresh{&controller};
        for (auto* message : testCase.messages())
        {
            const juce::ReferenceCountedObjectPtr<BaseMessage> owner(message);
            fresh.onMessage(*owner);
        }

        EXPECT_EQ(labelText(fresh, "productLabel"), testCase.expected.product);
        EXPECT_EQ(labelText(fresh, "deviceLabel"), testCase.expected.device);
        EXPECT_EQ(labelText(fresh, "statusLabel"), testCase.expected.status);
        EXPECT_EQ(child<juce::TextButton>(fresh, "updateButton").isEnabled(),
                  testCase.expected.updateEnabled);
        EXPECT_EQ(fresh.getProgressValue(), testCase.expected.progress);
    }
}

TEST_F(UpdaterTest, ControlsCarryTheirTextsAndTooltips)
{
    EXPECT_EQ(button("updateButton").getButtonText(), "update");
    EXPECT_EQ(button("updateButton").getTooltip(), "click here to update the product");
    // The button's left edge joins the bar: at the main window size the bar ends at 10 + 536 =
    // 546, where the button starts.
    EXPECT_EQ(button("updateButton").getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft);
    EXPECT_EQ(button("helpButton").getButtonText(), "Help");
    EXPECT_EQ(button("helpButton").getTooltip(), "click here to get help");
    EXPECT_EQ(labelText(panel, "progressLabel"), "Update progress:");
}

struct ClickCase
{
    const char* name;
    const char* buttonId;
    bool updateEnabled;
    // The type ids to arrive, in order; their number also tells settledTypes how many messages to
    // wait for.
    std::vector<int> expectedTypes;
    double expectedProgress;
};

TEST_F(UpdaterTest, ButtonClicksPostOneRequest)
{
    const std::vector<ClickCase> cases{
        {"update resets the bar", "updateButton", true, {UpdateRequest::typeId}, 0.0},
        {"help leaves the bar", "helpButton", true, {HelpRequest::typeId}, 0.6},
        {"disabled update does nothing", "updateButton", false, {}, 0.6},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // The rows share one panel and one recorder, so each first clears the record and sets the
        // bar and the button itself.
        controller.received.clear();
        // Starts away from zero, so that a reset to 0.0 can be told from a bar left alone at 0.6.
        deliver(new ProgressUpdate(0.6));
        button("updateButton").setEnabled(testCase.updateEnabled);

        // The click is queued, not handled here; it takes effect while settledTypes pumps the
        // loop, so the progress is checked after that.
        button(testCase.buttonId).triggerClick();

        // With no type expected, the wait for a count is met from the start. The marker message
        // queued behind the click then brings out a request that should not have been posted.
        EXPECT_EQ(viewtest::settledTypes(controller, testCase.expectedTypes.size()),
                  testCase.expectedTypes);
        EXPECT_EQ(panel.getProgressValue(), testCase.expectedProgress);
    }
}

TEST_F(UpdaterTest, FullProgressFillsTheBarCompletely)
{
    panel.setSize(650, 270);
    deliver(new ProgressUpdate(1.0));

    auto& bar = child<juce::Component>(panel, "progressBar");
    // Polled, because the bar reaches a new value over several refreshes. At 1.0 the edge is the
    // full width of 536, so no pixel lies beyond it and the one at 533 decides.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return viewtest::barShowsProgress(bar, 1.0); }));
}

TEST_F(UpdaterTest, LaysOutTheControlsAtTheMainWindowSize)
{
    panel.setSize(650, 270);

    // The numbers follow from a 10 pixel margin: the labels are 650 - 20 = 630 wide, and the right
    // column of 94 starts at 650 - 10 - 94 = 546.
    const std::vector<std::pair<const char*, juce::Rectangle<int>>> expected{
        {"productLabel", {10, 15, 630, 50}},  {"helpButton", {546, 2, 94, 30}},
        {"deviceLabel", {10, 65, 630, 30}},   {"statusLabel", {10, 95, 630, 30}},
        {"updateButton", {546, 165, 94, 30}}, {"progressBar", {10, 165, 536, 30}},
    };
    for (const auto& [id, bounds] : expected)
        EXPECT_EQ(child<juce::Component>(panel, id).getBounds(), bounds) << id;

    // The caption's height is left open; what counts is that it sits directly on the bar and
    // shares its left edge and width.
    const auto caption = child<juce::Label>(panel, "progressLabel").getBounds();
    const auto bar = child<juce::Component>(panel, "progressBar").getBounds();
    EXPECT_EQ(caption.getBottom(), bar.getY());
    EXPECT_EQ(caption.getX(), bar.getX());
    EXPECT_EQ(caption.getWidth(), bar.getWidth());
    EXPECT_GT(caption.getHeight(), 0);
}

TEST_F(UpdaterTest, RightColumnFollowsTheWidth)
{
    // 150 wider than the main window: the right column moves from 546 to 696, the bar grows from
    // 536 to 686 and the status line from 630 to 780.
    panel.setSize(800, 270);

    EXPECT_EQ(button("helpButton").getX(), 696);
    EXPECT_EQ(button("updateButton").getX(), 696);
    EXPECT_EQ(child<juce::Component>(panel, "progressBar").getWidth(), 686);
    EXPECT_EQ(child<juce::Component>(panel, "statusLabel").getWidth(), 780);
}

} // namespace

namespace
{

struct AnnouncementCase
{
    const char* name;
    std::function<std::vector<BaseMessage*>()> messages;
    // The spoken texts in order. A status is spoken without its "Status: " prefix, while the
    // missing pedal is spoken with "Device: ".
    std::vector<juce::String> announced;
};

} // namespace

// A screen reader hears each line a user must hear once, when it changes: the status texts
// and a pedal not found. The device found, the product text and the progress are not
// announced, nor a status shown again unchanged (the worker reports its phase at every step).
TEST_F(UpdaterTest, AnnouncesEachStatusTextAndAMissingPedalOnceWhenTheLineChanges)
{
    const AnnouncementCase cases[] = {
        {"pedal in boot mode",
         []
         {
             return std::vector<BaseMessage*>{new DeviceFound("Pivlen boot"),
                                              new ProductInfoResponse("Updates to 1.0.04")};
         },
         {}},
        {"pedal not in boot mode, found twice",
         [] {
             // The second message sets the same warning again, so the line does not change and is
             // not spoken twice.
             return std::vector<BaseMessage*>{new DeviceFound("Pivlen"), new DeviceFound("Pivlen")};
         },
         {"Device is not in boot mode"}},
        {"no pedal, told twice, with the advice to plug it in again",
         []
         {
             return std::vector<BaseMessage*>{
                 new DeviceNotFound(), new DeviceNotFound(),
                 new TextMessage("Please unplug the pedal and plug it in again.")};
         },
         {"Device: Not found", "Please unplug the pedal and plug it in again."}},
        {"an update's phases, each reported many times, and its result",
         []
         {
             // The empty text is silent although it changes the label, and a progress value
             // between two equal texts does not make the second one news.
             return std::vector<BaseMessage*>{new TextMessage({}),
                                              new TextMessage("Erasing old FW"),
                                              new ProgressUpdate(0.1),
                                              new TextMessage("Erasing old FW"),
                                              new TextMessage("Updating to new FW"),
                                              new TextMessage("Updating to new FW"),
                                              new ProgressUpdate(1.0),
                                              new TextMessage("Firmware upgrade successful")};
         },
         {"Erasing old FW", "Updating to new FW", "Firmware upgrade successful"}},
        {"a second update after a failed one",
         []
         {
             // The empty text that clears the old result is silent, so four messages give three
             // announcements.
             return std::vector<BaseMessage*>{
                 new TextMessage("Updating to new FW"), new TextMessage("Firmware upgrade failed"),
                 new TextMessage({}), new TextMessage("Erasing old FW")};
         },
         {"Updating to new FW", "Firmware upgrade failed", "Erasing old FW"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        view::Updater fresh(&controller);
        std::vector<juce::String> announced;
        // Set before the first message, so nothing the row causes is missed.
        fresh.setAnnouncer([&](const juce::String& text) { announced.push_back(text); });
        for (auto* m : c.messages())
        {
            const juce::ReferenceCountedObjectPtr<BaseMessage> owner(m);
            fresh.onMessage(*owner);
        }
        // Comparing the whole list catches a missing text, a repeated one and a wrong order alike.
        EXPECT_EQ(announced, c.announced);
    }
}
