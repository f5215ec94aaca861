/*
 * Builds the messages an updater sends, with the two id bytes read once from the image's header,
 * and decodes the pedal's number reply. The image is kept by reference, so it has to outlive the
 * PedalMessages made from it.
 */
#include "PedalMessages.h"

#include "midi/SysExProtocol.h"
#include "model/Model.h"
#include "tools/emulator/ImageMessages.h"

namespace gadgettest
{

namespace sysex = midi::sysex;

PedalMessages::PedalMessages(const FirmwareBaseClass& image)
    : idHigh(sysex::highByte(model::Model::readMidiId(image)))
    , idLow(sysex::lowByte(model::Model::readMidiId(image)))
    , source(image)
{
}

PedalMessages::Bytes PedalMessages::probe() const
{
    return sysex::buildProbe(idHigh, idLow, false);
}

PedalMessages::Bytes PedalMessages::readNumber() const
{
    return sysex::frame(sysex::buildRequest(idHigh, idLow, sysex::readNumber, false));
}

std::vector<PedalMessages::Bytes> PedalMessages::image() const
{
    return emulator::imageMessages(source.getData(), source.getSize());
}

std::optional<juce::String> PedalMessages::numberIn(const Bytes& reply) const
{
    // The stored form holds what lies between 0xF0 and 0xF7.
    if (reply.size() < 2 || reply.getFirst() != sysex::start || reply.getLast() != sysex::end)
        return std::nullopt;
    // Skips the start byte and leaves off the end byte, hence size minus 2. The check above
    // guarantees at least two bytes, so the length cannot go negative.
    const Bytes stored(reply.getRawDataPointer() + 1, reply.size() - 2);
    if (!sysex::isNumberReply(stored, true))
        return std::nullopt;
    return sysex::readNumberReply(stored, true);
}

} // namespace gadgettest
