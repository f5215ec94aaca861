/*
 * Passes each gadget call on to the real file writer and then records what the files hold. The
 * lock guards the two recorded lists, so they can be read while another thread makes the calls.
 */
#include "RecordingGadget.h"

namespace gadgettest
{

RecordingGadget::RecordingGadget()
    : files(folder.getFolder(), udcName)
{
    // The files as configfs has them for a new gadget: unbound, no product string.
    folder.getChildFile("strings/0x409").createDirectory();
    folder.getChildFile("UDC").create();
    folder.getChildFile("strings/0x409/product").create();
    // The first state is recorded here because note compares with the last one and needs the list
    // never to be empty.
    states.push_back(current());
}

juce::Result RecordingGadget::unbind()
{
    return note(files.unbind());
}

juce::Result RecordingGadget::setProduct(const juce::String& product)
{
    return note(files.setProduct(product));
}

juce::Result RecordingGadget::bind()
{
    {
        // Noted before the refusal below, so failed binds count as calls too. The block releases
        // the lock before note takes it again; the mutex is not recursive.
        const std::lock_guard<std::mutex> guard(lock);
        binds.push_back(std::chrono::steady_clock::now());
    }
    if (failingBinds > 0)
    {
        --failingBinds;
        return note(juce::Result::fail(files.udcFile().getFullPathName() + ": writing \"" +
                                       udcName + "\": Device or resource busy"));
    }
    return note(files.bind());
}

RecordingGadget::State RecordingGadget::current() const
{
    return {files.udcFile().loadFileAsString().trim(),
            files.productFile().loadFileAsString().trim()};
}

std::vector<std::chrono::steady_clock::time_point> RecordingGadget::bindCalls() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return binds;
}

std::vector<RecordingGadget::State> RecordingGadget::timeline() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return states;
}

juce::Result RecordingGadget::note(const juce::Result& result)
{
    const auto now = current();
    const std::lock_guard<std::mutex> guard(lock);
    // A call that leaves both files as they were, a refused bind for one, adds no state.
    if (!(states.back() == now))
        states.push_back(now);
    return result;
}

} // namespace gadgettest
