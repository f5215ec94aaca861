/*
 * Splits a report into keys and values, held in a multimap for lookup beside a list of the keys in
 * line order.
 */
#include "ReportLines.h"

namespace gadgettest
{

ReportLines ReportLines::parse(const juce::String& text)
{
    ReportLines report;
    for (const auto& line : juce::StringArray::fromLines(text))
    {
        if (line.isEmpty())
            continue;
        // A line without a space is all key, with an empty value.
        const auto key = line.upToFirstOccurrenceOf(" ", false, false);
        report.values.emplace(key, line.fromFirstOccurrenceOf(" ", false, false));
        report.keysInOrder.add(key);
    }
    return report;
}

ReportLines ReportLines::read(const juce::File& file)
{
    return parse(file.loadFileAsString());
}

juce::String ReportLines::operator[](const juce::String& key) const
{
    const auto count = values.count(key);
    if (count == 0)
        return "<missing>";
    if (count > 1)
        return "<repeated>";
    return values.find(key)->second;
}

juce::StringArray ReportLines::all(const juce::String& key) const
{
    juce::StringArray found;
    // A multimap keeps equal keys in the order of insertion, so the values come in line order; an
    // absent key gives an empty array.
    const auto [first, last] = values.equal_range(key);
    for (auto i = first; i != last; ++i)
        found.add(i->second);
    return found;
}

} // namespace gadgettest
