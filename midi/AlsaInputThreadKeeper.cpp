#include "midi/AlsaInputThreadKeeper.h"

#if JUCE_LINUX

namespace midi
{

namespace
{
// Other programs show this name among their MIDI destinations.
constexpr auto portName = "input keeper (not a device)";
} // namespace

std::unique_ptr<AlsaInputThreadKeeper> AlsaInputThreadKeeper::create()
{
    std::unique_ptr<AlsaInputThreadKeeper> keeper(new AlsaInputThreadKeeper());
    keeper->input = juce::MidiInput::createNewDevice(portName, keeper.get());
    if (keeper->input == nullptr)
        return nullptr;
    keeper->input->start();
    return keeper;
}

AlsaInputThreadKeeper::~AlsaInputThreadKeeper()
{
    // Deleting the input stops it; with no other input left the framework then ends its
    // thread, as it should when nothing listens any more.
    input.reset();
}

juce::String AlsaInputThreadKeeper::getIdentifier() const
{
    return input->getIdentifier();
}

} // namespace midi

#endif
