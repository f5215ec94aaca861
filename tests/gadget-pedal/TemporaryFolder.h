#pragma once

#include <juce_core/juce_core.h>

namespace gadgettest
{

/** A new folder of its own in the temporary directory, deleted with everything in it at the
    end. Made at once under a unique name (mkdtemp): tests run side by side in processes of
    their own, and a name that was free a moment ago may not be. */
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char* prefix);
    ~TemporaryFolder();

    const juce::File& getFolder() const { return folder; }
    juce::File getChildFile(const char* path) const { return folder.getChildFile(path); }

private:
    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE(TemporaryFolder)
};

} // namespace gadgettest
