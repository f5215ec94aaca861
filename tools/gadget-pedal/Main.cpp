// The emulated pedal behind a USB MIDI gadget, for the tests that run the updater on a real
// USB-MIDI stack (a virtual machine's kernel, its class driver and ALSA): see
// PedalOptions::usage. Linux only, and for tests only: it writes the kernel's gadget
// configuration.

#include "model/FirmwareClass.h"
#include "tools/gadget-pedal/AlsaCard.h"
#include "tools/gadget-pedal/ConfigfsGadget.h"
#include "tools/gadget-pedal/PedalRun.h"
#include "tools/gadget-pedal/RecordRun.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void requestStop(int)
{
    stopRequested = true;
}

void installSignalHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A write to a device whose host has gone fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
}

int runPedal(const gadget::PedalOptions& options)
{
    const FirmwareClass image;
    gadget::ConfigfsGadget gadget(options.gadgetDirectory, options.udc);
    gadget::AlsaCard card(options.cardId);
    gadget::PedalRun run(options, image, gadget, card);
    return run.run([] { return stopRequested.load(); });
}

int record(const gadget::PedalOptions& options)
{
    gadget::AlsaCard card(options.cardId);
    gadget::RecordRun run(options, card);
    return run.run([] { return stopRequested.load(); });
}

} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));

    juce::String problem;
    const auto options = gadget::PedalOptions::parse(arguments, problem);
    if (problem.isNotEmpty())
    {
        std::cerr << "gadget-pedal: " << problem << "\n\n" << gadget::PedalOptions::usage();
        return 2;
    }
    if (options.help)
    {
        std::cout << gadget::PedalOptions::usage();
        return 0;
    }

    installSignalHandlers();
    return options.recordOnly ? record(options) : runPedal(options);
}
