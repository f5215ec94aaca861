/*
 * Writes the text to a sibling file with `.tmp` added to its name and renames it over the report
 * only after a flush without error, so a failed write leaves the old report in place.
 */
#include "tools/gadget-pedal/ReportFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gadget
{

ReportFile::ReportFile(juce::File fileToWrite)
    : file(std::move(fileToWrite))
{
}

juce::Result ReportFile::write(const juce::String& text) const
{
    const auto temporary = file.getSiblingFile(file.getFileName() + ".tmp");
    {
        // The inner scope closes the stream before the rename.
        juce::FileOutputStream out(temporary);
        if (out.failedToOpen())
            return out.getStatus();
        // JUCE opens an existing file at its end, so what an earlier write left must be cut off
        // first.
        out.setPosition(0);
        out.truncate();
        out.writeText(text, false, false, nullptr);
        out.flush();
        if (out.getStatus().failed())
            return out.getStatus();
    }
    if (std::rename(temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) !=
        0)
        return juce::Result::fail("cannot rename " + temporary.getFullPathName() + " to " +
                                  file.getFullPathName() + ": " +
                                  juce::String(std::strerror(errno)));
    return juce::Result::ok();
}

} // namespace gadget
