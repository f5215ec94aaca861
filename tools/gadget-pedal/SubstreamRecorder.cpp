/*
 * Reads several MIDI substreams on one thread and collects their messages in a single list. run()
 * polls the descriptors and hands those with events to readFrom(), which parses the bytes and
 * appends under the lock; getRecords() copies the list under the same lock.
 */
#include "tools/gadget-pedal/SubstreamRecorder.h"

#include <poll.h>

namespace gadget
{

namespace
{

constexpr int readBufferSize = 4096;

} // namespace

SubstreamRecorder::SubstreamRecorder(std::vector<CardInterface::Substream> substreamsToRead)
    : substreamCount((int)substreamsToRead.size())
{
    for (auto& substream : substreamsToRead)
        readers.push_back({std::move(substream), MidiByteParser()});
    // Started last: the thread uses readers without a lock, which works because the vector is
    // complete by now and does not grow afterwards.
    thread = std::thread([this] { run(); });
}

SubstreamRecorder::~SubstreamRecorder()
{
    stopping = true;
    thread.join();
}

std::vector<SubstreamRecorder::Record> SubstreamRecorder::getRecords() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return records;
}

juce::String SubstreamRecorder::reportText(bool final) const
{
    // The count and the lines come from one copy, so they agree even while messages arrive. Bytes
    // F0 01 F7 on substream 0 read `message 0 F0 01 F7`.
    const auto all = getRecords();
    juce::String text;
    text << "final " << (final ? 1 : 0) << "\n";
    text << "substreams " << substreamCount << "\n";
    text << "messages " << (int)all.size() << "\n";
    for (const auto& record : all)
        text << "message " << record.substream << " "
             << juce::String::toHexString(record.bytes.getRawDataPointer(), record.bytes.size(), 1)
                    .toUpperCase()
             << "\n";
    return text;
}

void SubstreamRecorder::run()
{
    // The stop is looked at between polls, so it waits at most pollMs.
    while (!stopping)
    {
        // Built anew each round, because readFrom() may have closed a descriptor. Entry i belongs
        // to readers[i].
        std::vector<pollfd> fds;
        for (const auto& reader : readers)
            fds.push_back({reader.substream.fd.get(), POLLIN, 0});
        if (::poll(fds.data(), (nfds_t)fds.size(), pollMs) <= 0)
            continue;
        // Any event counts, not only POLLIN: a hang-up or an error has to reach readFrom() too,
        // where the failing read closes the substream.
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents != 0)
                readFrom(readers[i]);
    }
}

void SubstreamRecorder::readFrom(Reader& reader)
{
    juce::uint8 buffer[readBufferSize];
    const int got = reader.substream.fd.readAvailable(buffer, readBufferSize);
    if (got < 0)
    {
        // Poll passes over a negative descriptor from now on.
        reader.substream.fd.close();
        return;
    }
    const auto messages = reader.parser.take(buffer, got);
    // Taken only after reading and parsing, so accessors wait just for the append.
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto& message : messages)
        records.push_back({reader.substream.number, message});
}

} // namespace gadget
