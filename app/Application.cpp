#include "app/Application.h"

#include "app/EndSessionBlock.h"
#include "app/PowerRequest.h"
#include "app/ProjectVersion.h"
#include "app/TaskbarButton.h"
#include "controller/RunMode.h"

#include "midi/JuceMidiPorts.h"

Application::Application() = default;

Application::~Application()
{
    deleteParts();
}

void Application::deleteParts()
{
    // What a run ended without a verdict still holds is withdrawn before the worker stops.
    if (parts != nullptr)
        parts->controller->setWritingWatch(nullptr);
    desktopSignals.reset();
    parts.reset();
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
    // The framework also names the single-instance lock after it: a second start finds the
    // first by this name.
    return applicationName;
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
                                       ? controller::RunMode::automatic
                                       : controller::RunMode::interactive,
                                   getTiming());
    parts = std::make_unique<app::Parts<>>(factory, createMidiPorts());
    auto& window = *parts->view;
    desktopSignals = std::make_unique<app::DesktopSignals>(
        std::make_unique<app::EndSessionBlock>(window), std::make_unique<app::PowerRequest>(),
        std::make_unique<app::TaskbarButton>(window));
    parts->controller->setWritingWatch(desktopSignals.get());
    factory.start(*parts->controller);
    // The framework runs the message loop from here on: the whole run happens in it.
}

void Application::systemRequestedQuit()
{
    // The run ends here, not in shutdown: the worker's thread could otherwise send the first
    // firmware message between the quit agreed to and the framework's delivery of it.
    if (parts != nullptr && !parts->controller->endRunUnlessPedalBeingWritten())
        return;
    quit();
}

void Application::shutdown()
{
    // The pause comes before the exit code is read: a first write admitted meanwhile, and not
    // confirmed, still turns 0 into -1.
    juce::Thread::sleep(getTiming().shutdownPauseMs);
    setApplicationReturnValue(parts != nullptr ? parts->controller->getExitCode() : -1);
}

void Application::anotherInstanceStarted(const juce::String&) {}

void Application::unhandledException(const std::exception*, const juce::String&, int) {}
