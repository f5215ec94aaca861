#pragma once

#include <juce_core/juce_core.h>

namespace gadget
{

/** A report that a script may read at any moment: each write goes to a temporary file
    beside it, which is then renamed over it, so a reader sees the old text or the new one,
    never part of either. (juce::File::moveFileTo deletes the target first, which would leave
    a moment without a report, so the rename is the system's.) */
class ReportFile
{
public:
    explicit ReportFile(juce::File fileToWrite);

    juce::Result write(const juce::String& text) const;

    const juce::File& getFile() const { return file; }

private:
    const juce::File file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReportFile)
};

} // namespace gadget
