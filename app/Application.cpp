#include "app/Application.h"

#include "midi/JuceMidiPorts.h"
#include "midi/Midi.h"

Application::Application() = default;

Application::~Application()
{
    deleteParts();
}

void Application::deleteParts()
{
    downloader.reset();
    midi.reset();
    model.reset();
    mainUI.reset();
    firmware.reset();
    controller.reset();
}

std::unique_ptr<midi::MidiIf> Application::createMidiLink(const midi::Timing& timing)
{
    return std::make_unique<midi::Midi>(std::make_unique<midi::JuceMidiPorts>(timing), false, timing);
}

midi::Timing Application::getTiming() const
{
    return {};
}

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
    const auto timing = getTiming();
    firmware = std::make_unique<FirmwareClass>();
    controller = std::make_unique<controller::Controller>();
    mainUI = std::make_unique<view::MainUI>(controller.get());
    model = std::make_unique<model::Model>(controller.get(), firmware.get(), true);
    midi = createMidiLink(timing);
    downloader = std::make_unique<downloader::Downloader>(
        controller.get(), midi.get(), automaticMode, false, false, true, timing);
}

void Application::attachParts()
{
    controller->setModel(model.get());
    controller->setView(mainUI.get());
    controller->setDownloader(downloader.get());
}

void Application::shutdown()
{
    juce::Thread::sleep(getTiming().shutdownPauseMs);
    setApplicationReturnValue(controller != nullptr ? controller->getExitCode() : -1);
}

void Application::anotherInstanceStarted(const juce::String&) {}

void Application::unhandledException(const std::exception*, const juce::String&, int) {}
