#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace gadgettest
{

/** A report's `key value` lines, read as a shell script reads them: the key up to the first
    space, the value the rest of the line. Keys that repeat (the record-only mode's `message`
    lines) keep every value in order. */
struct ReportLines
{
    std::multimap<juce::String, juce::String> values;
    juce::StringArray keysInOrder;

    static ReportLines parse(const juce::String& text);
    static ReportLines read(const juce::File& file);

    /** The value of a key that appears once; "<missing>" or "<repeated>" otherwise. */
    juce::String operator[](const juce::String& key) const;
    juce::StringArray all(const juce::String& key) const;
};

} // namespace gadgettest
