#pragma once

#include "tools/gadget-pedal/CardInterface.h"
#include "tools/gadget-pedal/MidiByteParser.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace gadget
{

/** Another maker's device beside the pedal: records every whole message the host sends to
    any of its MIDI ports (the input substreams of its card), one MidiByteParser each, and
    answers nothing. A substream whose device ends is closed and its records kept. Reads on a
    thread of its own; the accessors are thread-safe. */
class SubstreamRecorder
{
public:
    struct Record
    {
        int substream = 0;
        juce::Array<juce::uint8> bytes;
    };

    explicit SubstreamRecorder(std::vector<CardInterface::Substream> substreamsToRead);
    ~SubstreamRecorder();

    std::vector<Record> getRecords() const;
    int getSubstreamCount() const { return substreamCount; }

    /** `final`, `substreams`, `messages` and a `message SUBSTREAM F0 ...` line (hex bytes)
        for every record in the order they came. */
    juce::String reportText(bool final) const;

    static constexpr int pollMs = 5;

private:
    struct Reader
    {
        CardInterface::Substream substream;
        MidiByteParser parser;
    };

    void run();
    void readFrom(Reader& reader);

    std::vector<Reader> readers;
    const int substreamCount;

    mutable std::mutex lock;
    std::vector<Record> records;

    std::atomic<bool> stopping{false};
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubstreamRecorder)
};

} // namespace gadget
