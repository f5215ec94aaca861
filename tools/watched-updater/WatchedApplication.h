#pragma once

#include "app/Application.h"
#include "tools/emulated-updater/PanelObserver.h"

#include <memory>

namespace watched
{

/** The real updater, unchanged (the computer's MIDI ports, the documented timing, the same
    command line and exit code), with a watch that writes each change of what its window shows
    as one line (PanelObserver): "Device: ...", "Status: ...", "Progress: N%", "Update button:
    ...". The lines go to the file PIVLEN_WATCH_LOG names, else to the standard output (which
    a Windows program started under Wine may not have).

    Its application name differs from the real updater's, so the single-instance lock keeps
    the two apart. */
class WatchedApplication final : public Application
{
public:
    const juce::String getApplicationName() override;
    void initialise(const juce::String& commandLineParameters) override;
    void shutdown() override;

private:
    void writeLine(const juce::String& line);

    std::unique_ptr<juce::FileOutputStream> log;
    std::unique_ptr<emulated::PanelObserver> observer;
};

} // namespace watched
