#pragma once

#include "TemporaryFolder.h"

#include "tools/gadget-pedal/ConfigfsGadget.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace gadgettest
{

/** A configfs gadget in a temporary directory (the files UDC and strings/0x409/product),
    written by the tool's own ConfigfsGadget, that notes the files' contents after every call:
    the states the host could have seen, in order, however fast they followed each other. */
class RecordingGadget final : public gadget::GadgetInterface
{
public:
    static constexpr const char* udcName = "dummy_udc.0";

    /** What the two files held, trimmed. */
    struct State
    {
        juce::String udc;
        juce::String product;

        bool operator==(const State& other) const
        {
            return udc == other.udc && product == other.product;
        }
    };

    RecordingGadget();

    juce::Result unbind() override;
    juce::Result setProduct(const juce::String& product) override;
    juce::Result bind() override;

    /** The next this many binds fail without a write, as configfs refuses a controller that
        another gadget holds. */
    void failBinds(int count) { failingBinds = count; }

    /** When bind was called, each time. */
    std::vector<std::chrono::steady_clock::time_point> bindCalls() const;

    /** Every state from the start, each change once. */
    std::vector<State> timeline() const;
    State current() const;

    const juce::File& getDirectory() const { return folder.getFolder(); }
    juce::File udcFile() const { return files.udcFile(); }

private:
    juce::Result note(const juce::Result& result);

    const TemporaryFolder folder{"pivlen-gadget"};
    gadget::ConfigfsGadget files;

    std::atomic<int> failingBinds{0};

    mutable std::mutex lock;
    std::vector<State> states;
    std::vector<std::chrono::steady_clock::time_point> binds;
};

} // namespace gadgettest
