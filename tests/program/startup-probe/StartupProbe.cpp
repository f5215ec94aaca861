// The updater's application object with a watch on it: once the main window shows, it prints
// whether the framework still counts the program as starting up (on Windows, screen readers
// get no answer from a program that is). Everything else is the real updater's; it uses the
// computer's MIDI ports and ends with the updater's exit code. Its name differs from the
// updater's, so the single-instance lock keeps them apart.
#include "app/Application.h"
#include "view/MainUI.h"

#include <iostream>

namespace
{

class StartupWatch : private juce::Timer
{
public:
    void start() { startTimer(10); }

private:
    void timerCallback() override
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        {
            auto* window = dynamic_cast<view::MainUI*>(juce::TopLevelWindow::getTopLevelWindow(i));
            if (window != nullptr && window->isShowing())
            {
                stopTimer();
                const bool starting = juce::JUCEApplicationBase::getInstance()->isInitialising();
                std::cout << "Starting up while the window shows: " << (starting ? "yes" : "no")
                          << std::endl;
                return;
            }
        }
    }
};

class StartupProbe final : public Application
{
public:
    const juce::String getApplicationName() override
    {
        return Application::getApplicationName() + " (start-up probe)";
    }

    // The watch starts before the parts: its first look comes from whichever loop runs.
    void initialise(const juce::String& commandLineParameters) override
    {
        watch.start();
        Application::initialise(commandLineParameters);
    }

private:
    StartupWatch watch;
};

} // namespace

START_JUCE_APPLICATION(StartupProbe)
