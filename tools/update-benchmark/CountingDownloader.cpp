/*
 * Counts requests to open a MIDI device, reading each message's type before handing it to the base
 * class.
 */
#include "CountingDownloader.h"

#include "message/OpenMidiDevice.h"

namespace benchmark
{

CountingDownloader::~CountingDownloader() = default;

void CountingDownloader::sendMessage(message::BaseMessage* m)
{
    if (m->getType() == message::OpenMidiDevice::typeId)
        ++searches;
    Downloader::sendMessage(m);
}

} // namespace benchmark
