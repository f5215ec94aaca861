#include "app/Application.h"

#include "midi/Timing.h"

Application::Application() = default;

Application::~Application() = default;

bool Application::isAutomaticMode(const juce::String& commandLineParameters)
{
    return commandLineParameters.equalsIgnoreCase("--autoupdate");
}

const juce::String Application::getApplicationName()
{
    return "Brelvane by Zeltrix";
}

const juce::String Application::getApplicationVersion()
{
    return "2.0";
}

bool Application::moreThanOneInstanceAllowed()
{
    return false;
}

void Application::initialise(const juce::String& commandLineParameters)
{
    const bool automaticMode = isAutomaticMode(commandLineParameters);
    createParts(automaticMode);
    attachParts();
    controller->start(!automaticMode);

    // The whole run happens in here; the loop returns once a quit has been requested, and the
    // framework then goes straight to shutdown.
    juce::MessageManager::getInstance()->runDispatchLoop();
}

void Application::createParts(bool automaticMode)
{
    firmware = std::make_unique<FirmwareClass>();
    controller = std::make_unique<controller::Controller>();
    // Next: the main window, view::MainUI(controller).
    model = std::make_unique<model::Model>(controller.get(), firmware.get(), true);
    // Next: the MIDI link from createMidiLink(), then the worker, downloader::Downloader
    // (controller, MIDI link, autoUpdate = automaticMode, waitForAcks = false,
    // longForm = false, numericNumber = true), which is the part that needs the mode.
    juce::ignoreUnused(automaticMode);
}

void Application::attachParts()
{
    controller->setModel(model.get());
    // Next: controller->setView(main window), controller->setDownloader(worker).
}

void Application::shutdown()
{
    juce::Thread::sleep(midi::Timing().shutdownPauseMs);
    setApplicationReturnValue(controller != nullptr ? controller->getExitCode() : -1);
}

void Application::anotherInstanceStarted(const juce::String&) {}

void Application::unhandledException(const std::exception*, const juce::String&, int) {}
