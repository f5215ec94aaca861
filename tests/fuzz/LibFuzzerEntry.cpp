// The libFuzzer entry point, built once per target by scripts/fuzz.sh with PIVLEN_FUZZ_TARGET
// naming the target's function. The corpus replay of the test build does not use it.
#ifdef PIVLEN_FUZZ_TARGET

#include "fuzz/FuzzTargets.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace
{

/** Turns a JUCE assertion (logged through the current logger in the fuzz build) into a crash
    that libFuzzer records, instead of a line in the output. */
class AbortOnAssertion : public juce::Logger
{
public:
    ~AbortOnAssertion() override { juce::Logger::setCurrentLogger(nullptr); }

private:
    void logMessage(const juce::String& message) override
    {
        std::fprintf(stderr, "%s\n", message.toRawUTF8());
        if (message.startsWith("JUCE Assertion failure"))
            std::abort();
    }
};

/** What the test host's application object provides: message listeners need a message
    manager, and this thread is its message thread. */
struct FrameworkForFuzzing
{
    FrameworkForFuzzing()
    {
        juce::Logger::setCurrentLogger(&logger);
        juce::MessageManager::getInstance();
    }
    ~FrameworkForFuzzing() { juce::MessageManager::deleteInstance(); }

    AbortOnAssertion logger;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static FrameworkForFuzzing framework;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::PIVLEN_FUZZ_TARGET(data, size);
    return 0;
}

#endif
