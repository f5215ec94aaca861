// Runs one complete update against the emulated pedal at the documented timing and prints
// the time it took against the protocol's floor, the pacing of the data messages, how long
// the message thread was blocked and the CPU time used.
//
// Usage: update-benchmark [--autoupdate]
#include "BenchmarkRun.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <iostream>

namespace
{
constexpr int timeoutMs = 300000;
}

int main(int argc, char* argv[])
{
    const auto mode = argc > 1 && std::strcmp(argv[1], "--autoupdate") == 0
                          ? controller::RunMode::automatic
                          : controller::RunMode::interactive;

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::BenchmarkRun run(mode);
    if (!run.execute(timeoutMs))
    {
        std::cerr << "the update did not end within " << timeoutMs / 1000 << " s\n";
        return 1;
    }
    run.printReport(std::cout);
    return 0;
}
