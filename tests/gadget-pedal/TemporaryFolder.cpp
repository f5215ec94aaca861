/*
 * Creates a uniquely named folder on construction and deletes it on destruction.
 */
#include "TemporaryFolder.h"

#include <cstdlib>
#include <string>

namespace gadgettest
{

namespace
{

juce::File makeFolder(const char* prefix)
{
    const auto temporary = juce::File::getSpecialLocation(juce::File::tempDirectory);
    auto pattern =
        temporary.getChildFile(juce::String(prefix) + "-XXXXXX").getFullPathName().toStdString();
    // mkdtemp writes the final name over the Xs, so pattern must be a modifiable string and
    // outlive made.
    const char* made = ::mkdtemp(pattern.data());
    jassert(made != nullptr);
    return made != nullptr ? juce::File(made) : juce::File();
}

} // namespace

TemporaryFolder::TemporaryFolder(const char* prefix)
    : folder(makeFolder(prefix))
{
}

TemporaryFolder::~TemporaryFolder()
{
    // An empty File means that creation failed and there is nothing to delete.
    if (folder != juce::File())
        folder.deleteRecursively();
}

} // namespace gadgettest
