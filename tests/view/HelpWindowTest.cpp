/*
 * Checks the help window on its own, with no main window behind it: how it opens, shows its text,
 * shrinks and reacts to its close button. Each test builds a real window on the desktop, so a
 * primary display must exist. The text is reached by walking from the window to its content
 * component and on to the editor inside.
 */
#include "ViewTestHelpers.h"

#include "view/HelpWindow.h"

#include <gtest/gtest.h>

namespace
{

juce::TextEditor& editorOf(view::HelpWindow& window)
{
    auto* content = window.getContentComponent();
    // Throwing names the broken step when the layout changes; a null result would crash the test
    // that asked for the editor.
    if (content == nullptr || content->getNumChildComponents() != 1)
        throw std::runtime_error("help window has no single editor");
    if (auto* editor = dynamic_cast<juce::TextEditor*>(content->getChildComponent(0)))
        return *editor;
    throw std::runtime_error("help window content is not an editor");
}

juce::Point<int> screenCentre()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
}

juce::Rectangle<int> withNativeFrame(juce::Component& window)
{
    // The peer has a frame size to give only where the system draws a frame; otherwise the
    // window's own bounds are already the outer ones.
    if (const auto frame = window.getPeer()->getFrameSizeIfPresent())
        return frame->addedTo(window.getBounds());
    return window.getBounds();
}

TEST(HelpWindow, OpensCentredWithTitleSizeAndCloseButtonOnly)
{
    view::HelpWindow window("First line\nSecond line");

    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_EQ(window.getName(), "Firmware Update Help");
    EXPECT_TRUE(window.isUsingNativeTitleBar());
    EXPECT_EQ(window.getContentComponent()->getBounds(), juce::Rectangle<int>(0, 0, 550, 400));
    // Centres are whole pixels, so halving an odd size can shift one by a pixel.
    EXPECT_LE(window.getBounds().getCentre().getDistanceFrom(screenCentre()), 1);
    EXPECT_EQ(window.getBackgroundColour(), juce::Colour(0xff0e222c));

    const auto flags = window.getDesktopWindowStyleFlags();
    EXPECT_NE(flags & juce::ComponentPeer::windowHasCloseButton, 0);
    EXPECT_EQ(flags & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_EQ(flags & juce::ComponentPeer::windowHasMaximiseButton, 0);
}

TEST(HelpWindow, ShowsTheTextReadOnlyInLightGreyOnDarkBlue)
{
    view::HelpWindow window("First line\nSecond line");
    auto& editor = editorOf(window);

    EXPECT_EQ(editor.getText(), "First line\nSecond line");
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_TRUE(editor.isMultiLine());
    EXPECT_EQ(editor.getBounds(), window.getContentComponent()->getLocalBounds());
    EXPECT_EQ(editor.findColour(juce::TextEditor::backgroundColourId), juce::Colour(0xff0e222c));
    EXPECT_EQ(editor.findColour(juce::TextEditor::textColourId), juce::Colour(0xffe2e2e2));
}

TEST(HelpWindow, NarrowingRewrapsTheTextDownToTheMinimumSize)
{
    // 600 characters on one line, too long for the 550-pixel editor, so the text wraps from the
    // start and a narrower window must add lines.
    const auto longLine = juce::String::repeatedString("boot mode ", 60);
    view::HelpWindow window(longLine);
    auto& editor = editorOf(window);
    const auto wideTextHeight = editor.getTextHeight();

    // Goes through the window's size limits, which a plain setBounds would pass by.
    window.setBoundsConstrained(window.getBounds().withWidth(200));
    EXPECT_EQ(editor.getWidth(), 200);
    EXPECT_GT(editor.getTextHeight(), wideTextHeight);

    // The minimum is the whole native window's, frame included: on Windows the title bar
    // and borders leave a smaller content area; without a frame the two are the same.
    window.setBoundsConstrained(window.getBounds().withSize(50, 50));
    const auto outer = withNativeFrame(window);
    EXPECT_EQ(outer.getWidth(), 128);
    EXPECT_EQ(outer.getHeight(), 128);
}

TEST(HelpWindow, CloseButtonHidesWithoutDeleting)
{
    auto window = std::make_unique<view::HelpWindow>("help");
    // Turns null if the window is deleted, which the unique_ptr could not tell.
    const juce::Component::SafePointer<view::HelpWindow> watch(window.get());

    window->getPeer()->handleUserClosingWindow();

    ASSERT_NE(watch.getComponent(), nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(viewtest::helpWindows(), std::vector<view::HelpWindow*>{window.get()});
}

} // namespace
