#pragma once

#include "model/FirmwareBaseClass.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace winmmtest
{

/** One message as the stand-in driver recorded it, timed on the driver's clock. */
struct DriverMessage
{
    double ms = 0.0;
    int size = 0;
    int command = -1;
    int parameter = -1;
    int block = -1;
    /** The first and last byte. */
    int first = -1;
    int last = -1;
    /** How many pieces the driver handed it to the device in, and the longest gap between
        two of them. */
    int pieces = 1;
    double gapMs = 0.0;
};

/** An emulated pedal's state as the stand-in driver reports it. */
struct PedalState
{
    bool present = false;
    bool bootMode = false;
    juce::int64 installedNumber = 0;
    int restarts = 0;
    /** Messages lost because they came while it erased or wrote a block. */
    int lost = 0;
    /** Messages its boot mode rejected because their pieces came too far apart. */
    int rejected = 0;
    /** Block number to (writes since the last erase, digest of the payload). */
    std::map<int, std::pair<int, juce::String>> flash;
    std::vector<DriverMessage> received;

    /** The commands it received, in order. */
    std::vector<int> commands() const;
    /** The data blocks it received, in order. */
    std::vector<int> blocks() const;
};

/** The stand-in driver's report (JSON): its pedals in the order of its settings, and what the
    other devices' outputs received. */
struct DriverReport
{
    std::vector<PedalState> pedals;
    std::map<juce::String, std::vector<DriverMessage>> devices;
    int openHandles = 0;
    int droppedSysEx = 0;
    /** What the driver did to the program on top of the devices' messages. */
    int longErrors = 0;
    int shortErrors = 0;
    int realTimeBytes = 0;
    int notReadyAnswers = 0;
    int refusedOpens = 0;
    /** midiOutReset calls on present devices. */
    int resets = 0;
    /** Closes the driver answered "still playing" as its closeBusyTries setting asks. */
    int busyCloses = 0;
    /** Calls that blocked as the driver's blockedCalls setting asks. */
    int blockedCalls = 0;
    /** Input closes answered MIDIERR_STILLPLAYING. */
    int busyInputCloses = 0;
    /** Writes the driver would have made to headers the program had already freed. */
    int freedHeaderWrites = 0;
    /** Messages offered for a device that was gone (each refused with MMSYSERR_NODRIVER). */
    int sendsToGoneDevice = 0;

    static DriverReport fromJson(const juce::String& json);
};

/** The digests of an image's blocks (the embedded image's unless given), by block number. */
std::vector<juce::String> imageBlockDigests();
std::vector<juce::String> imageBlockDigests(const FirmwareBaseClass& image);

/** Every block of the image sent (the embedded one unless given: what the unmodified updater
    sends; a rig's image is DriverRig::image) in the pedal's flash, each written once and
    received once, in order. Adds a test failure for each difference. */
void expectWholeImageWrittenInOrder(const PedalState& pedal);
void expectWholeImageWrittenInOrder(const PedalState& pedal, const FirmwareBaseClass& image);

} // namespace winmmtest
