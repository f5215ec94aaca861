#pragma once

#include <juce_core/juce_core.h>

namespace gadget
{

/** The USB gadget the emulated pedal stands behind, as far as the bridge controls it: bound
    to its USB device controller the host sees a device whose product string names its MIDI
    ports; unbound the device is unplugged. The tool's is ConfigfsGadget; tests record the
    calls through one of their own. Called from the bridge's thread only. */
class GadgetInterface
{
public:
    virtual ~GadgetInterface() = default;

    /** Unplugs the device; succeeds at once when it is not bound. */
    virtual juce::Result unbind() = 0;
    /** The product string the host sees at the next bind. */
    virtual juce::Result setProduct(const juce::String& product) = 0;
    /** Plugs the device in; succeeds at once when it is bound already. */
    virtual juce::Result bind() = 0;
};

} // namespace gadget
