#pragma once

#include "tools/gadget-pedal/GadgetInterface.h"

namespace gadget
{

/** A gadget made through the kernel's USB gadget configfs (/sys/kernel/config/usb_gadget/NAME):
    the file UDC holds the controller it is bound to (an empty line unbinds it, a controller's
    name binds it) and strings/0x409/product the product string (English, US).

    Each value is written in place with one write, as `echo value > file` does: configfs
    takes a value only in its own file, so there is no temporary file and rename here. The
    kernel refuses to unbind a gadget that is not bound and to bind one that is, so the
    current binding is read first. A plain directory with these files stands in for configfs
    in tests. */
class ConfigfsGadget final : public GadgetInterface
{
public:
    ConfigfsGadget(juce::File gadgetDirectory, juce::String udcName);

    juce::Result unbind() override;
    juce::Result setProduct(const juce::String& product) override;
    juce::Result bind() override;

    /** The controller the gadget is bound to now; empty when unbound. */
    juce::String boundController() const;

    juce::File udcFile() const;
    juce::File productFile() const;

private:
    static juce::Result writeLine(const juce::File& file, const juce::String& value);

    const juce::File directory;
    const juce::String udc;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ConfigfsGadget)
};

} // namespace gadget
