#include "view/CloseQuestion.h"

namespace view
{

namespace
{
// "Close anyway" as the dialog reports it: the index of the button on Windows, the button's
// return value on the framework's box.
constexpr int closeAnywayResult = 1;
} // namespace

void CloseQuestion::ask(juce::Component& window, Answer answer)
{
    auto onAnswer = [safeWindow = juce::Component::SafePointer<juce::Component>(&window),
                     answer = std::move(answer)](int result)
    {
        if (safeWindow != nullptr)
            answer(result == closeAnywayResult);
    };

#if JUCE_WINDOWS
    // The task dialog makes its first button the default, and has no Escape without a
    // cancel button: a dialog closed any other way keeps the update going.
    juce::NativeMessageBox::showAsync(juce::MessageBoxOptions()
                                          .withIconType(juce::MessageBoxIconType::WarningIcon)
                                          .withTitle(title)
                                          .withMessage(text)
                                          .withButton(keepUpdating)
                                          .withButton(closeAnyway)
                                          .withAssociatedComponent(&window),
                                      std::move(onAnswer));
#else
    // The framework's "native" box on Linux shows only the first button, so the alert
    // window is built here, with both buttons and their keys.
    constexpr int keepUpdatingResult = 0;
    auto* box = new juce::AlertWindow(title, text, juce::MessageBoxIconType::WarningIcon, &window);
    box->addButton(keepUpdating, keepUpdatingResult, juce::KeyPress(juce::KeyPress::returnKey),
                   juce::KeyPress(juce::KeyPress::escapeKey));
    box->addButton(closeAnyway, closeAnywayResult);
    box->enterModalState(true, juce::ModalCallbackFunction::create(std::move(onAnswer)), true);
#endif
}

} // namespace view
