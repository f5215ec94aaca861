// Hosts the tests inside a JUCE application object: JUCE installs its X error handlers
// only for a standalone application, and windows need them under Xvfb.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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
        setApplicationReturnValue(RUN_ALL_TESTS());
        quit();
    }

    void shutdown() override {}
};

} // namespace

START_JUCE_APPLICATION(TestHostApplication)
