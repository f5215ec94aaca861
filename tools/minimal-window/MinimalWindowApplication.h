/*
 * Ties the window's life to the application's run: initialise creates it and shutdown destroys it.
 */
#pragma once

#include "EmptyWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Opens one empty window and quits when it is closed. */
class MinimalWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Minimal Window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override { window = std::make_unique<EmptyWindow>(); }
    /* Reached once the message loop has ended, so the window goes before the application object
       does. */
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<EmptyWindow> window;
};
