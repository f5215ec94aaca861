#include "fuzz/FuzzTargets.h"
#include "fuzz/Violation.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{

struct Target
{
    const char* corpus;
    void (*run)(const std::uint8_t*, std::size_t);
};

void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.corpus;
}

void failTest(const char* rule)
{
    ADD_FAILURE() << rule;
}

/** Every input kept for a target: the seeds and the inputs that once broke it. */
juce::Array<juce::File> corpusFiles(const char* name)
{
    const auto folder = juce::File(PIVLEN_FUZZ_CORPUS_DIR).getChildFile(name);
    auto files = folder.findChildFiles(juce::File::findFiles, false);
    files.sort();
    return files;
}

class CorpusReplay : public ::testing::TestWithParam<Target>
{
protected:
    void SetUp() override { fuzz::setViolationHandler(failTest); }
    void TearDown() override { fuzz::setViolationHandler(nullptr); }
};

TEST_P(CorpusReplay, EveryKeptInputKeepsTheRules)
{
    const auto files = corpusFiles(GetParam().corpus);
    ASSERT_FALSE(files.isEmpty()) << "no corpus for " << GetParam().corpus;

    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        // Copied to storage of exactly its size, as libFuzzer hands it over, so that a
        // sanitizer build sees a read past the end.
        std::vector<std::uint8_t> input((const std::uint8_t*)bytes.getData(),
                                        (const std::uint8_t*)bytes.getData() + bytes.getSize());
        input.shrink_to_fit();
        static const std::uint8_t nothing = 0;
        GetParam().run(input.empty() ? &nothing : input.data(), input.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay,
                         ::testing::Values(Target{"link", fuzz::fuzzLinkMessages},
                                           Target{"number_reply", fuzz::fuzzNumberReply},
                                           Target{"image_cutting", fuzz::fuzzImageCutting}),
                         [](const auto& info) { return std::string(info.param.corpus); });

} // namespace
