#pragma once

#include "tools/gadget-pedal/FileDescriptor.h"

#include <vector>

namespace gadget
{

/** The gadget's ALSA sound card, through which its USB MIDI function reaches this side: it
    is there only while the gadget is bound, and a new bind may give it another number. The
    tool's is AlsaCard; tests hand out sockets in its place. */
class CardInterface
{
public:
    /** One substream of the card's raw MIDI device: one of its MIDI ports. */
    struct Substream
    {
        int number = 0;
        FileDescriptor fd;
    };

    virtual ~CardInterface() = default;

    /** The card's raw MIDI device opened for reading and writing (its first free substream
        each way); not open while the card is not there. */
    virtual FileDescriptor openDevice() = 0;

    /** Every input substream of the raw MIDI device, each opened for reading; empty while the
        card is not there. */
    virtual std::vector<Substream> openInputSubstreams() = 0;
};

} // namespace gadget
