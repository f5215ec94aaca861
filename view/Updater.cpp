#include "view/Updater.h"

#include "controller/StatusText.h"
#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/HelpRequest.h"
#include "message/ProductInfoResponse.h"
#include "message/ProgressUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonDisable.h"
#include "message/UpdateButtonEnable.h"
#include "message/UpdateRequest.h"
#include "midi/PedalSearch.h"

namespace view
{

namespace
{
constexpr int margin = 10;
constexpr int buttonWidth = 94;
constexpr int rowHeight = 30;
} // namespace

Updater::Updater(controller::ControllerIF* controllerToUse)
    : ViewInterface(controllerToUse)
{
    createUpdateButton();
    createProductLabel();
    createProgressBar();
    createHelpButton();
    createDeviceAndStatusLabels();
}

Updater::~Updater() = default;

void Updater::setAnnouncer(Announce announceToUse)
{
    announce = std::move(announceToUse);
}

void Updater::announceToScreenReader(const juce::String& text)
{
    // High: a result must not wait behind whatever the reader is saying.
    juce::AccessibilityHandler::postAnnouncement(
        text, juce::AccessibilityHandler::AnnouncementPriority::high);
}

void Updater::createUpdateButton()
{
    updateButton = std::make_unique<juce::TextButton>("update", "click here to update the product");
    updateButton->setComponentID("updateButton");
    addAndMakeVisible(*updateButton);
    updateButton->addListener(this);
    updateButton->setConnectedEdges(juce::Button::ConnectedOnLeft);
}

void Updater::createProductLabel()
{
    productLabel = createLabel("productLabel", "This software updater will update your Firmware");
}

void Updater::createProgressBar()
{
    progressValue = 0.0;
    progressBar = std::make_unique<juce::ProgressBar>(progressValue);
    progressBar->setComponentID("progressBar");
    addAndMakeVisible(*progressBar);
    // The look-and-feel fills the bar with a fixed colour; the bar's own colour only shows
    // should a plain JUCE look-and-feel ever draw it.
    progressBar->setColour(juce::ProgressBar::foregroundColourId, juce::Colours::white);

    progressLabel = std::make_unique<juce::Label>(juce::String(), "Update progress:");
    progressLabel->setComponentID("progressLabel");
    progressLabel->attachToComponent(progressBar.get(), false);
    // The bar has no text of its own a screen reader could announce; give it its caption.
    progressBar->setTitle(progressLabel->getText());
}

void Updater::createHelpButton()
{
    helpButton = std::make_unique<juce::TextButton>("Help", "click here to get help");
    helpButton->setComponentID("helpButton");
    addAndMakeVisible(*helpButton);
    helpButton->addListener(this);
}

void Updater::createDeviceAndStatusLabels()
{
    deviceLabel = createLabel("deviceLabel", {});
    deviceLabel->setText("Device: ", juce::dontSendNotification);
    statusLabel = createLabel("statusLabel", {});
}

std::unique_ptr<juce::Label> Updater::createLabel(const juce::String& id, const juce::String& text)
{
    auto label = std::make_unique<juce::Label>(juce::String(), text);
    label->setComponentID(id);
    addAndMakeVisible(*label);
    return label;
}

void Updater::resized()
{
    const auto width = getWidth();
    const auto rightColumnX = width - margin - buttonWidth;

    productLabel->setBounds(margin, 15, width - 2 * margin, 50);
    helpButton->setBounds(rightColumnX, 2, buttonWidth, rowHeight);
    deviceLabel->setBounds(margin, productLabel->getBottom(), width - 2 * margin, rowHeight);
    statusLabel->setBounds(margin, deviceLabel->getBottom(), width - 2 * margin, rowHeight);
    updateButton->setBounds(rightColumnX, statusLabel->getBottom() + 40, buttonWidth, rowHeight);
    progressBar->setBounds(margin, updateButton->getY(), rightColumnX - margin, rowHeight);
}

void Updater::buttonClicked(juce::Button* button)
{
    if (button == updateButton.get())
    {
        // The bar shows 0 from its next refresh on, before the controller hears of the request.
        progressValue = 0.0;
        controller->sendMessage(new message::UpdateRequest());
    }
    else if (button == helpButton.get())
    {
        controller->sendMessage(new message::HelpRequest());
    }
}

void Updater::onMessage(const message::BaseMessage& message)
{
    switch (message.getType())
    {
    case message::ProductInfoResponse::typeId:
        productLabel->setText(static_cast<const message::ProductInfoResponse&>(message).text,
                              juce::dontSendNotification);
        break;
    case message::UpdateButtonEnable::typeId:
        updateButton->setEnabled(true);
        break;
    case message::UpdateButtonDisable::typeId:
        updateButton->setEnabled(false);
        break;
    case message::TextMessage::typeId:
        showStatus(static_cast<const message::TextMessage&>(message).text);
        break;
    case message::ProgressUpdate::typeId:
        showProgress(static_cast<const message::ProgressUpdate&>(message).progress);
        break;
    case message::DeviceNotFound::typeId:
    {
        const juce::String notFound("Device: Not found");
        showLine(*deviceLabel, notFound, notFound);
        break;
    }
    case message::DeviceFound::typeId:
        showDevice(static_cast<const message::DeviceFound&>(message).portName);
        break;
    default:
        break;
    }
}

void Updater::showDevice(const juce::String& portName)
{
    deviceLabel->setText("Device: " + portName, juce::dontSendNotification);
    if (!midi::isBootPort(portName))
        showStatus(controller::statusText::notInBootMode);
}

void Updater::showStatus(const juce::String& text)
{
    showLine(*statusLabel, "Status: " + text, text);
}

void Updater::showLine(juce::Label& line, const juce::String& text, const juce::String& spoken)
{
    if (line.getText() == text)
        return;
    line.setText(text, juce::dontSendNotification);
    if (spoken.isNotEmpty() && announce)
        announce(spoken);
}

void Updater::showProgress(double progress)
{
    // The worker adds a step after a restart budget runs out, which can take the value above
    // 1 (about 1.048); the bar would draw that as moving stripes without a percentage, a
    // failed run's last screen looking like work in progress. The bar stays full instead.
    progressValue = juce::jlimit(0.0, 1.0, progress);
    progressBar->repaint();
}

} // namespace view
