// The main window's close while the pedal may be half-written: it asks first, with "Keep
// updating" the default, and only "Close anyway" posts the close request. On Linux the
// question is the framework's alert window, found and answered here as a user would.
#include "ViewTestHelpers.h"

#include "message/CloseRequest.h"
#include "view/CloseQuestion.h"
#include "view/MainUI.h"

#include <gtest/gtest.h>

using message::CloseRequest;

namespace
{

/** A controller that says whether the window should ask before closing. */
class AskingController : public viewtest::ControllerRecorder
{
public:
    Closing decideClose() override { return asks ? Closing::afterAsking : Closing::now; }
    bool asks = true;
};

/** The close question, when one is open. */
juce::AlertWindow* openQuestion()
{
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0);
    return dynamic_cast<juce::AlertWindow*>(modal);
}

juce::StringArray buttonTexts(juce::AlertWindow& box)
{
    juce::StringArray texts;
    for (auto* c : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(c))
            texts.add(button->getButtonText());
    return texts;
}

juce::TextButton& button(juce::AlertWindow& box, const juce::String& text)
{
    for (auto* c : box.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(c);
            b != nullptr && b->getButtonText() == text)
            return *b;
    throw std::runtime_error("the question has no button " + text.toStdString());
}

/** The button a key presses in the question. */
juce::TextButton& buttonFor(juce::AlertWindow& box, int keyCode)
{
    for (auto* c : box.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(c);
            b != nullptr && b->isRegisteredForShortcut(juce::KeyPress(keyCode)))
            return *b;
    throw std::runtime_error("no button of the question takes the key");
}

class CloseQuestionTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A question left open goes before the window it belongs to.
        if (auto* box = openQuestion())
            box->exitModalState(0);
        testsupport::pumpUntil([] { return openQuestion() == nullptr; });
    }

    void pressClose() { window->getPeer()->handleUserClosingWindow(); }

    /** The question after a close, once it is on the screen. */
    juce::AlertWindow& askedAfterClose()
    {
        pressClose();
        if (!testsupport::pumpUntil([] { return openQuestion() != nullptr; }))
            throw std::runtime_error("closing did not ask");
        return *openQuestion();
    }

    void answer(juce::TextButton& choice)
    {
        choice.triggerClick();
        ASSERT_TRUE(testsupport::pumpUntil([] { return openQuestion() == nullptr; }));
    }

    AskingController controller;
    std::unique_ptr<view::MainUI> window = std::make_unique<view::MainUI>(&controller);
};

/** The question itself. On Windows it is the system's task dialog, answered in the real
    updater by tests/winmm (UnmodifiedUpdaterWindowTest.cpp); here it is the framework's alert
    window. */
class AskedQuestion : public CloseQuestionTest
{
protected:
    void SetUp() override
    {
#if JUCE_WINDOWS
        GTEST_SKIP() << "the system's dialog: see tests/winmm";
#endif
    }
};

TEST_F(CloseQuestionTest, ClosesAtOnceWhenTheControllerDoesNotAsk)
{
    controller.asks = false;
    pressClose();
    EXPECT_EQ(viewtest::settledTypes(controller, 1), (std::vector<int>{CloseRequest::typeId}));
    EXPECT_EQ(openQuestion(), nullptr);
}

TEST_F(AskedQuestion, AsksWithTheTwoAnswersOverTheWindow)
{
    auto& box = askedAfterClose();
    EXPECT_EQ(box.getName(), view::CloseQuestion::title);
    EXPECT_EQ(buttonTexts(box), juce::StringArray(view::CloseQuestion::keepUpdating,
                                                  view::CloseQuestion::closeAnyway));
    EXPECT_TRUE(box.isOnDesktop());
    EXPECT_TRUE(juce::String(view::CloseQuestion::text)
                    .contains("will not work until it is updated again"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(AskedQuestion, EachAnswerDoesWhatItSays)
{
    struct Case
    {
        const char* name;
        std::function<void(juce::AlertWindow&)> reply;
        std::vector<int> posted;
    };
    const Case cases[] = {
        {"Keep updating",
         [this](auto& box) { answer(button(box, view::CloseQuestion::keepUpdating)); },
         {}},
        {"Return, the default",
         [this](auto& box) { answer(buttonFor(box, juce::KeyPress::returnKey)); },
         {}},
        {"Escape", [this](auto& box) { answer(buttonFor(box, juce::KeyPress::escapeKey)); }, {}},
        {"Close anyway",
         [this](auto& box) { answer(button(box, view::CloseQuestion::closeAnyway)); },
         {CloseRequest::typeId}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        controller.received.clear();
        c.reply(askedAfterClose());
        EXPECT_EQ(viewtest::settledTypes(controller, c.posted.size()), c.posted);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(AskedQuestion, AnotherCloseWhileItAsksOpensNoSecondQuestion)
{
    auto& box = askedAfterClose();
    pressClose();
    testsupport::pumpPending();
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    EXPECT_EQ(openQuestion(), &box);

    answer(button(box, view::CloseQuestion::closeAnyway));
    EXPECT_EQ(viewtest::settledTypes(controller, 1), (std::vector<int>{CloseRequest::typeId}));

    // Answered: the next close asks again.
    controller.received.clear();
    EXPECT_NO_THROW(askedAfterClose());
}

} // namespace
