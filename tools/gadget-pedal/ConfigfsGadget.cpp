/*
 * Switches a USB gadget's binding and product string through its configfs files. The binding is
 * never cached: unbind and bind read it anew and write only when it has to change, so repeating
 * either is harmless. Every write goes through writeLine, which turns a failure into a Result with
 * the path and the system's error text.
 */
#include "tools/gadget-pedal/ConfigfsGadget.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace gadget
{

ConfigfsGadget::ConfigfsGadget(juce::File gadgetDirectory, juce::String udcName)
    : directory(std::move(gadgetDirectory))
    , udc(std::move(udcName))
{
}

juce::File ConfigfsGadget::udcFile() const
{
    return directory.getChildFile("UDC");
}

juce::File ConfigfsGadget::productFile() const
{
    return directory.getChildFile("strings/0x409/product");
}

juce::String ConfigfsGadget::boundController() const
{
    // Trimming makes the lone newline of an unbound gadget empty; a file that cannot be read
    // counts as unbound too.
    return udcFile().loadFileAsString().trim();
}

juce::Result ConfigfsGadget::unbind()
{
    if (boundController().isEmpty())
        return juce::Result::ok();
    return writeLine(udcFile(), {});
}

juce::Result ConfigfsGadget::setProduct(const juce::String& product)
{
    return writeLine(productFile(), product);
}

juce::Result ConfigfsGadget::bind()
{
    const auto current = boundController();
    if (current == udc)
        return juce::Result::ok();
    if (current.isNotEmpty())
        return juce::Result::fail(udcFile().getFullPathName() + ": bound to " + current + ", not " +
                                  udc);
    return writeLine(udcFile(), udc);
}

juce::Result ConfigfsGadget::writeLine(const juce::File& file, const juce::String& value)
{
    const auto path = file.getFullPathName();
    const auto line = (value + "\n").toStdString();
    // Without O_CREAT a missing file is an error and not a new plain file. O_TRUNC matters for
    // plain files, where a shorter value would otherwise leave the tail of a longer one.
    const int fd = ::open(path.toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return juce::Result::fail(path + ": " + juce::String(std::strerror(errno)));

    const auto written = ::write(fd, line.data(), line.size());
    // Saved at once because close may overwrite errno; a short write sets none, so EIO is reported
    // for it.
    const int writeError = errno;
    // configfs reports a refused value at the write; a plain file, at worst, at the close.
    const bool closed = ::close(fd) == 0;
    if (written != (ssize_t)line.size())
        return juce::Result::fail(path + ": writing \"" + value + "\": " +
                                  juce::String(std::strerror(written < 0 ? writeError : EIO)));
    if (!closed)
        return juce::Result::fail(path + ": " + juce::String(std::strerror(errno)));
    return juce::Result::ok();
}

} // namespace gadget
