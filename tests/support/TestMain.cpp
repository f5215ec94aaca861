// Hosts the tests inside a JUCE application object: JUCE installs its X error handlers
// only for a standalone application, and windows need them under Xvfb.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <vector>

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace
{

class TestHostApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Pivlen updater tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        auto args = getCommandLineParameterArray();
        std::vector<std::string> storage{"pivlen-tests"};
        for (const auto& arg : args)
            storage.push_back(arg.toStdString());

        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back(s.data());
        int argc = (int)argv.size();
        argv.push_back(nullptr); // argv[argc] must be null, as for main()

        testing::InitGoogleTest(&argc, argv.data());
        const int result = RUN_ALL_TESTS();
        endAtOnceOnWindows(result);
        setApplicationReturnValue(result);
        quit();
    }

    void shutdown() override {}

private:
    // Under Wine a test process whose tests had all run and reported passing has, twice on a
    // loaded two-core machine, not ended (in the framework's shut-down or the process's exit,
    // after the last test), and was cut off as a failure. Everything the tests check is
    // reported by then, and the Windows tests are a release build with no check at exit, so
    // there the process ends with the tests' result at once. Elsewhere it ends as usual: the
    // leak checks of the sanitizers' builds run at exit.
    static void endAtOnceOnWindows([[maybe_unused]] int result)
    {
#if JUCE_WINDOWS
        std::fflush(nullptr);
        TerminateProcess(GetCurrentProcess(), (UINT)result);
#endif
    }
};

} // namespace

START_JUCE_APPLICATION(TestHostApplication)
