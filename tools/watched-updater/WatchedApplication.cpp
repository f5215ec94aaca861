/*
 * Wraps a watch around the base application's run: the observer starts before the base class
 * initialises and goes before it shuts down.
 */
#include "tools/watched-updater/WatchedApplication.h"

#include <iostream>

namespace watched
{

const juce::String WatchedApplication::getApplicationName()
{
    return Application::getApplicationName() + " (watched)";
}

void WatchedApplication::initialise(const juce::String& commandLineParameters)
{
    const auto logPath = juce::SystemStats::getEnvironmentVariable("PIVLEN_WATCH_LOG", {});
    if (logPath.isNotEmpty())
    {
        // JUCE's file stream writes on at the end of an existing file, so earlier runs' lines
        // stay.
        log = std::make_unique<juce::FileOutputStream>(juce::File(logPath));
        if (log->failedToOpen())
        {
            std::cerr << "Cannot write " << logPath << std::endl;
            // With no log, writeLine falls back to the standard output.
            log.reset();
        }
    }
    observer = std::make_unique<emulated::PanelObserver>([this](const juce::String& line)
                                                         { writeLine(line); });
    observer->startWatching();
    Application::initialise(commandLineParameters);
}

void WatchedApplication::shutdown()
{
    // Called without initialise when another instance runs: nothing was watched then.
    if (observer != nullptr)
    {
        // A last look, for a change since the previous check.
        observer->check();
        observer.reset();
    }
    Application::shutdown();
    // Dropped after the observer, whose lines go through it.
    log.reset();
}

void WatchedApplication::writeLine(const juce::String& line)
{
    if (log == nullptr)
    {
        std::cout << line << std::endl;
        return;
    }
    log->writeText(line + "\n", false, false, nullptr);
    log->flush();
}

} // namespace watched
