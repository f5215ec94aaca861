/*
 * Drives the real main window, with a recording controller in the application's place. Messages
 * sent to the window take effect once the message loop runs, and then show in the panel or in a
 * separate help window; close clicks and button presses come out as messages that the controller
 * records. A test therefore pumps the loop until the expected state shows before it checks the
 * rest. The parameterised test at the end destroys the window with its help window in different
 * states and looks at what stays on the desktop.
 */
#include "ViewTestHelpers.h"

#include "lookandfeel/zt_LookAndFeel.h"
#include "message/CloseRequest.h"
#include "message/DeviceFound.h"
#include "message/HelpResponse.h"
#include "message/ProductInfoResponse.h"
#include "message/ProgressUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonDisable.h"
#include "message/UpdateRequest.h"
#include "view/MainUI.h"
#include "view/Updater.h"

#include <gtest/gtest.h>

using namespace message;
using viewtest::child;
using viewtest::helpWindows;
using viewtest::labelText;

namespace
{

const juce::Colour windowBackground{0xff0e222c};

juce::Point<int> screenCentre()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
}

bool customLookAndFeelIsDefault()
{
    // The default is fetched by reference and tested by type, so JUCE's own default gives false.
    return dynamic_cast<zt_LookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
}

class MainUITest : public ::testing::Test
{
protected:
    view::Updater& panel()
    {
        // Looked up at each call through the window, so it works only while the window exists: not
        // after the shutdown test has reset it.
        if (auto* updater = dynamic_cast<view::Updater*>(window->getContentComponent()))
            return *updater;
        throw std::runtime_error("the main window does not show the panel");
    }

    juce::String helpTextOf(view::HelpWindow& help)
    {
        // A content component without children gives a null child, which the cast passes on, so
        // the result is then an empty text.
        auto* editor =
            dynamic_cast<juce::TextEditor*>(help.getContentComponent()->getChildComponent(0));
        return editor != nullptr ? editor->getText() : juce::String();
    }

    bool showsOneHelpWindowWith(const juce::String& text)
    {
        // The size is tested first, so front() is not called on an empty list. Asking for exactly
        // one window also makes a replacement count as done only when the old window has gone.
        const auto windows = helpWindows();
        return windows.size() == 1 && windows.front()->isVisible() &&
               helpTextOf(*windows.front()) == text;
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return. Callers can use
    // helpWindows().front() afterwards, as the wait ends with one window in the list.
    void openHelp(const juce::String& text)
    {
        window->sendMessage(new HelpResponse(text));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return showsOneHelpWindowWith(text); }));
    }

    // Declared before the window, which is given its address: members are destroyed in reverse
    // order, so the window goes first and its pointer stays valid until then.
    viewtest::ControllerRecorder controller;
    std::unique_ptr<view::MainUI> window = std::make_unique<view::MainUI>(&controller);
};

TEST_F(MainUITest, OpensCentredAtFixedSizeWithTitleAndCloseButtonOnly)
{
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_EQ(window->getName(), "Firmware Updater");
    EXPECT_TRUE(window->isUsingNativeTitleBar());
    EXPECT_EQ(window->getBackgroundColour(), windowBackground);
    EXPECT_EQ(window->getBounds().getCentre(), screenCentre());
    EXPECT_EQ(panel().getBounds(), juce::Rectangle<int>(0, 0, 650, 270));

    const auto flags = window->getDesktopWindowStyleFlags();
    EXPECT_NE(flags & juce::ComponentPeer::windowHasCloseButton, 0);
    EXPECT_EQ(flags & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_EQ(flags & juce::ComponentPeer::windowHasMaximiseButton, 0);
    EXPECT_TRUE(customLookAndFeelIsDefault());
}

TEST_F(MainUITest, CannotBeResizedToAnotherSize)
{
    // One size above and one below 650 by 270 in both directions, so the upper and the lower limit
    // are each tried.
    for (const auto size : {juce::Point<int>(900, 500), juce::Point<int>(300, 100)})
    {
        window->setBoundsConstrained(window->getBounds().withSize(size.x, size.y));
        // With a native title bar the window's own bounds are its content area; the native
        // frame (on Windows a title bar and borders) lies outside them.
        EXPECT_EQ(window->getWidth(), 650);
        EXPECT_EQ(window->getHeight(), 270);
        EXPECT_EQ(panel().getBounds(), juce::Rectangle<int>(0, 0, 650, 270));
    }
}

TEST_F(MainUITest, EachCloseClickPostsOneCloseRequestAndTheWindowStays)
{
    // Nothing here acts on the requests, so a window that is still visible afterwards shows that
    // the click by itself neither hides nor closes it.
    window->getPeer()->handleUserClosingWindow();
    window->getPeer()->handleUserClosingWindow();

    EXPECT_EQ(viewtest::settledTypes(controller, 2),
              (std::vector<int>{CloseRequest::typeId, CloseRequest::typeId}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isOnDesktop());
}

TEST_F(MainUITest, PassesTheControllersMessagesOnToThePanel)
{
    window->sendMessage(new ProductInfoResponse("Pivlen firmware 1.0.04"));
    window->sendMessage(new UpdateButtonDisable());
    // A name without "boot" makes the panel write its own status, "Device is not in boot mode".
    // The text message has to come after this one, or that status would replace the text waited
    // for below.
    window->sendMessage(new DeviceFound("Pivlen"));
    window->sendMessage(new ProgressUpdate(0.5));
    window->sendMessage(new TextMessage("Updating to new FW"));

    // The status belongs to the last message sent, so once it shows, the earlier messages have
    // been handled too and the checks below need no waits of their own.
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return labelText(panel(), "statusLabel") == "Status: Updating to new FW"; }));
    EXPECT_EQ(labelText(panel(), "productLabel"), "Pivlen firmware 1.0.04");
    EXPECT_EQ(labelText(panel(), "deviceLabel"), "Device: Pivlen");
    EXPECT_FALSE(child<juce::TextButton>(panel(), "updateButton").isEnabled());
    EXPECT_EQ(panel().getProgressValue(), 0.5);
    EXPECT_TRUE(helpWindows().empty());
}

TEST_F(MainUITest, NewHelpTextReplacesTheHelpWindow)
{
    openHelp("first");
    // Watches the window object itself: it turns null on deletion, while a plain pointer would
    // dangle and could even match the address of the new window.
    const juce::Component::SafePointer<view::HelpWindow> first(helpWindows().front());

    openHelp("second");
    EXPECT_EQ(first.getComponent(), nullptr);
    EXPECT_TRUE(customLookAndFeelIsDefault());
}

TEST_F(MainUITest, HelpTextAfterClosingOpensAFreshWindow)
{
    openHelp("first");
    const juce::Component::SafePointer<view::HelpWindow> hidden(helpWindows().front());
    // Closing only hides the window, so the object still exists when the next help text arrives.
    // The test expects that text to bring a new window rather than show this one again.
    hidden->getPeer()->handleUserClosingWindow();
    ASSERT_FALSE(hidden->isVisible());

    openHelp("again");
    EXPECT_EQ(hidden.getComponent(), nullptr);
}

TEST_F(MainUITest, ButtonsAndLabelsAreTitledWithTheirTexts)
{
    struct Expected
    {
        const char* id;
        juce::String title;
        juce::AccessibilityRole role;
    };
    // The status label is left out because it starts with no text; the next test gives it one
    // first.
    const std::vector<Expected> cases{
        {"updateButton", "update", juce::AccessibilityRole::button},
        {"helpButton", "Help", juce::AccessibilityRole::button},
        {"productLabel", "This software updater will update your Firmware",
         juce::AccessibilityRole::label},
        {"deviceLabel", "Device: ", juce::AccessibilityRole::label},
        {"progressLabel", "Update progress:", juce::AccessibilityRole::label},
    };

    for (const auto& expected : cases)
    {
        auto* handler = child<juce::Component>(panel(), expected.id).getAccessibilityHandler();
        ASSERT_NE(handler, nullptr) << expected.id;
        EXPECT_EQ(handler->getTitle(), expected.title) << expected.id;
        EXPECT_EQ(handler->getRole(), expected.role) << expected.id;
    }

    // The bar has no caption of its own to be read out, so it is expected to carry the text of the
    // label above it.
    auto* bar = child<juce::Component>(panel(), "progressBar").getAccessibilityHandler();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getTitle(), "Update progress:");
}

TEST_F(MainUITest, StatusLabelTitleFollowsItsText)
{
    window->sendMessage(new TextMessage("Erasing old FW"));
    // The title is read only after the label has changed, otherwise the check could meet the text
    // from before the message.
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return labelText(panel(), "statusLabel") == "Status: Erasing old FW"; }));

    auto* handler = child<juce::Component>(panel(), "statusLabel").getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getTitle(), "Status: Erasing old FW");
}

TEST_F(MainUITest, PressingUpdateThroughAccessibilityPostsAnUpdateRequest)
{
    auto* handler = child<juce::Component>(panel(), "updateButton").getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getHelp(), "click here to update the product");

    // invoke returns whether the handler offers a press action at all, so a missing action fails
    // here and not as a missing request below.
    ASSERT_TRUE(handler->getActions().invoke(juce::AccessibilityActionType::press));

    EXPECT_EQ(viewtest::settledTypes(controller, 1), std::vector<int>{UpdateRequest::typeId});
}

TEST_F(MainUITest, PanelPaintsNoBackgroundOfItsOwn)
{
    window->sendMessage(new ProductInfoResponse("This updater installs Pivlen firmware 1.0.04"));
    window->sendMessage(new DeviceFound("Pivlen boot"));
    window->sendMessage(new TextMessage("Updating to new FW"));
    window->sendMessage(new ProgressUpdate(0.42));
    auto& bar = child<juce::Component>(panel(), "progressBar");
    // The bar moves to a new value over several refreshes. Waiting for 0.42 keeps the snapshot
    // from catching it halfway, and shows that the messages before it have arrived.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return viewtest::barShowsProgress(bar, 0.42); }));

    const auto snapshot = window->createComponentSnapshot(window->getLocalBounds());
    // Both points lie clear of the controls: x = 4 is left of the column that starts at x = 10,
    // and y = 240 is below the bar and button, which end at 165 + 30 = 195. The window's colour
    // must therefore show through the panel.
    for (const auto point : {juce::Point<int>(4, 130), juce::Point<int>(320, 240)})
        EXPECT_EQ(snapshot.getPixelAt(point.x, point.y), windowBackground) << point.toString();

#ifdef PIVLEN_VIEW_SNAPSHOT_FILE
    // For a person to look at: the main window as it shows during an update.
    const juce::File file(PIVLEN_VIEW_SNAPSHOT_FILE);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    EXPECT_TRUE(stream.openedOk() && juce::PNGImageFormat().writeImageToStream(snapshot, stream));
#endif
}

// What has happened to the help window by the time the main window is destroyed.
enum class HelpState
{
    never,
    open,
    hidden,
    replaced
};

class MainUIShutdown : public MainUITest, public ::testing::WithParamInterface<HelpState>
{
};

TEST_P(MainUIShutdown, LeavesNoWindowAndNoCustomLookAndFeelBehind)
{
    const auto state = GetParam();
    // The hidden and replaced states start from an open window as well, so this step runs for all
    // but never.
    if (state != HelpState::never)
        openHelp("first");
    if (state == HelpState::replaced)
        openHelp("second");
    if (state == HelpState::hidden)
        helpWindows().front()->getPeer()->handleUserClosingWindow();

    // Destroyed inside the test, ahead of the fixture's own clean-up, so that what is left behind
    // can be counted.
    window.reset();

    // Takes in the help window too, which is a top-level window of its own and not a child of the
    // main window.
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), 0);
    EXPECT_FALSE(customLookAndFeelIsDefault());
}

// Supplies the last part of each test's name. GoogleTest accepts only letters, digits and
// underscores there, and the names must differ from one another.
std::string helpStateName(const ::testing::TestParamInfo<HelpState>& info)
{
    switch (info.param)
    {
    case HelpState::never:
        return "NoHelpWindow";
    case HelpState::open:
        return "HelpWindowOpen";
    case HelpState::hidden:
        return "HelpWindowHidden";
    case HelpState::replaced:
        return "HelpWindowReplaced";
    }
    // Reached only by a value outside the enumeration; it gives every path a return value.
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(HelpWindowStates, MainUIShutdown,
                         ::testing::Values(HelpState::never, HelpState::open, HelpState::hidden,
                                           HelpState::replaced),
                         helpStateName);

} // namespace
