#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <optional>
#include <vector>

namespace gadget
{

/** Decides what the gadget does as the emulated pedal's ports come and go, so that the host
    sees a USB device exactly while the pedal is listed, under the pedal's name:

    1. The pedal is listed (findPair): the gadget is unbound should it still be bound from
       before (by whoever set it up), the pedal's ports are opened, the product string
       becomes their name and the gadget is bound.
    2. Once bound, the raw MIDI device is opened, again at each check until it is there: the
       gadget's card appears a moment after the bind, and may come back under another number.
    3. The pedal is no longer listed, or listed with other identifiers (it went and came back
       between two checks): the device and the ports are closed, the gadget is unbound, and
       for new identifiers step 1 follows at once.

    A pair is the pedal only while both its ports are listed: the emulator adds its input
    first and removes its output first, so half a pair is a pedal coming or going.

    Pure logic: follow() returns the steps, the caller carries them out in order and tells
    the outcome of the device's opening and of gadget writes. Not thread-safe. */
class PresenceFollower
{
public:
    /** The pedal's ports as listed. */
    struct Pair
    {
        juce::String name;
        juce::String inputId;
        juce::String outputId;

        bool operator==(const Pair& other) const;
        bool operator!=(const Pair& other) const { return !(*this == other); }
    };

    enum class Step
    {
        closeDevice,
        closePorts,
        unbind,
        openPorts,
        setProduct,
        bind,
        openDevice
    };

    /** The first input that has an output of the same name. */
    static std::optional<Pair> findPair(const juce::Array<juce::MidiDeviceInfo>& inputs,
                                        const juce::Array<juce::MidiDeviceInfo>& outputs);

    /** The steps to take now that listed is what the ports show, in order. */
    std::vector<Step> follow(const std::optional<Pair>& listed);

    void deviceOpened() { deviceOpen = true; }
    /** The device ended (read error, end of file): it is opened again at the next check. */
    void deviceLost() { deviceOpen = false; }
    /** A gadget write failed: returns the steps that close what is open; the next follow()
        starts again from an unbind. */
    std::vector<Step> gadgetFailed();

    /** The pair being followed (its ports open), if any. */
    const std::optional<Pair>& getFollowed() const { return followed; }
    bool isBound() const { return bound; }
    bool isDeviceOpen() const { return deviceOpen; }

private:
    void leave(std::vector<Step>& steps);

    std::optional<Pair> followed;
    /** Unknown at the start: whoever set the gadget up may have bound it. */
    bool mayBeBound = true;
    bool bound = false;
    bool deviceOpen = false;
};

} // namespace gadget
