#include "app/Application.h"

#include "app/ProjectVersion.h"

#include "midi/JuceMidiPorts.h"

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

std::unique_ptr<midi::MidiPorts> Application::createMidiPorts()
{
    return std::make_unique<midi::JuceMidiPorts>(getTiming());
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
    return projectVersion;
}

bool Application::moreThanOneInstanceAllowed()
{
    return false;
}

void Application::initialise(const juce::String& commandLineParameters)
{
    const app::PartFactory factory(isAutomaticMode(commandLineParameters)
                                       ? app::PartFactory::Mode::automatic
                                       : app::PartFactory::Mode::interactive,
                                   getTiming());
    createParts(factory);
    factory.start(*controller);

    // The whole run happens in here; the loop returns once a quit has been requested, and the
    // framework then goes straight to shutdown.
    juce::MessageManager::getInstance()->runDispatchLoop();
}

void Application::createParts(const app::PartFactory& factory)
{
    firmware = app::PartFactory::createFirmware();
    controller = app::PartFactory::createController();
    mainUI = app::PartFactory::createMainWindow(controller.get());
    model = factory.createModel(controller.get(), firmware.get());
    midi = factory.createLink(createMidiPorts());
    downloader = factory.createWorker(controller.get(), midi.get());
    app::PartFactory::attach(*controller, model.get(), mainUI.get(), downloader.get());
}

void Application::shutdown()
{
    juce::Thread::sleep(getTiming().shutdownPauseMs);
    setApplicationReturnValue(controller != nullptr ? controller->getExitCode() : -1);
}

void Application::anotherInstanceStarted(const juce::String&) {}

void Application::unhandledException(const std::exception*, const juce::String&, int) {}
