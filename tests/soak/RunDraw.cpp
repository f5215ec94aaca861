/*
 * Turns a seed into one run by passing a single random generator through a series of draw
 * functions, which change the pedal's settings or the worker's modes and note the names of what
 * they drew. Timed faults are worked out from the timing given, so they scale with it. Later
 * functions read what earlier ones set, and all take values from the same generator, so their
 * order decides what a seed gives.
 */
#include "RunDraw.h"

#include "Seeds.h"

#include "firmware/ImageLayout.h"

namespace soak
{

namespace
{

using Settings = emulator::PedalSettings;

using firmware::ImageLayout;

// The random source of one run, paired with the list of names it adds to. The list is held by
// reference and must outlive the Dice.
class Dice
{
public:
    Dice(juce::int64 seed, juce::StringArray& drawnToUse)
        : random(Seeds::scatter(seed))
        , drawn(drawnToUse)
    {
    }

    bool chance(double probability, const juce::String& fault)
    {
        // nextDouble lies from 0 up to but not including 1, so probability 0 never hits and 1
        // always does. One value is taken either way.
        const bool hit = random.nextDouble() < probability;
        if (hit)
            drawn.add(fault);
        return hit;
    }

    /** An integer from first to last, both included. */
    int between(int first, int last) { return first + random.nextInt(last - first + 1); }

    juce::int32 numberOtherThan(juce::int32 excluded)
    {
        // The last candidate is drawn whether or not it is picked. A candidate may equal the
        // excluded number, so bit 8 is then flipped: with 0 excluded, picking 0 returns 256.
        const juce::int32 candidates[] = {-1, 0, excluded - 1, excluded + 1, random.nextInt()};
        const auto number = candidates[random.nextInt(5)];
        return number != excluded ? number : excluded ^ 0x100;
    }

private:
    juce::Random random;
    juce::StringArray& drawn;
};

void drawModes(Dice& dice, RunDraw& run)
{
    run.autoUpdate = !dice.chance(0.3, "interactive");
    run.waitForAcks = dice.chance(0.3, "worker waits for acknowledgements");
    // The pedal follows the worker unless the mismatch is drawn; drawTransferFaults later goes by
    // the pedal's mode, not the worker's.
    run.pedal.acknowledged = run.waitForAcks;
    if (dice.chance(0.08, "pedal's acknowledgement mode differs from the worker's"))
        run.pedal.acknowledged = !run.waitForAcks;
}

void drawSearchFaults(Dice& dice, Settings& pedal)
{
    pedal.bootMode = !dice.chance(0.04, "not in boot mode");
    if (dice.chance(0.04, "does not answer the probe"))
        pedal.answersProbe = false;
    // The output port is tried only when the input port was not hit, so at most one fails; its
    // real share is 0.97 * 0.03, about 2.9 %.
    if (dice.chance(0.03, "input port fails to open"))
        pedal.failingPort = Settings::FailingPort::input;
    else if (dice.chance(0.03, "output port fails to open"))
        pedal.failingPort = Settings::FailingPort::output;
    pedal.silentTwinFirst = dice.chance(0.1, "silent twin ports listed first");
    pedal.foreignTraffic = dice.chance(0.15, "foreign traffic");
}

void drawTransferFaults(Dice& dice, Settings& pedal, const midi::Timing& timing)
{
    const int eraseWaitMs = timing.eraseTicks * timing.erasePauseMs;
    // The shorter of the two pauses sets the scale: with both at 2 ms, a slow block write takes 6
    // ms.
    const int dataPauseMs = juce::jmin(timing.dataPauseMs, timing.autoDataPauseMs);
    const int reconnectWindowMs = timing.reconnectAttempts * timing.reconnectPauseMs;

    if (dice.chance(0.05, "erase outlasts the worker's erase wait"))
        pedal.times.eraseMs = eraseWaitMs * 2;
    if (dice.chance(0.05, "block write outlasts the pause between messages"))
        pedal.times.blockWriteMs = dataPauseMs * 3;
    if (dice.chance(0.05, "vanishes part-way"))
        pedal.vanishAfterBlocks = dice.between(1, ImageLayout::blockCount);
    // Without acknowledgements the short circuit skips the draw altogether, so the values that
    // follow shift too.
    if (pedal.acknowledged && dice.chance(0.1, "one acknowledgement missing"))
        pedal.missingAck = dice.between(1, ImageLayout::messageCount - 1);
    if (dice.chance(0.04, "restart outlasts the worker's search"))
        pedal.times.restartMs = reconnectWindowMs * 2;
    pedal.returnsAfterRestart = !dice.chance(0.04, "does not come back after the restart");
}

void drawRestartFaults(Dice& dice, Settings& pedal, const midi::Timing& timing)
{
    // From before the worker's first search after the restart to well past a read's polls:
    // the boot ports may be found again and vanish during a read, a search or a pause.
    const int requestMs = timing.requestPolls * timing.pollMs;
    if (dice.chance(0.15, "restarts late, finishing its flash"))
    {
        // With 50 polls of 10 ms a read lasts 500 ms, so the restart falls between 1 ms and the
        // reconnect pause plus 2000 ms.
        pedal.times.lateRestartMs = dice.between(1, timing.reconnectPauseMs + 4 * requestMs);
        pedal.silentUntilRestart = dice.chance(0.5, "silent to reads until it restarts");
    }
    if (dice.chance(0.12, "its own SysEx during the read-back"))
        pedal.chattyReads = dice.between(1, 4);
}

void drawReadFaults(Dice& dice, Settings& pedal, juce::int32 imageNumber)
{
    const juce::uint8 dataCommands[] = {0x02, 0x04, 0x10, 0x55, 0x7F};
    pedal.numberReplyCommand = dataCommands[dice.between(0, 4)];
    pedal.installedNumber = dice.chance(0.15, "the image's build already installed")
                                ? imageNumber
                                : dice.numberOtherThan(imageNumber);
    pedal.newNumber = imageNumber;

    if (dice.chance(0.15, "some reads unanswered"))
        pedal.unansweredReads = dice.between(1, 6);
    if (dice.chance(0.15, "some reads give a wrong number"))
    {
        pedal.wrongNumberReads = dice.between(1, 7);
        // Only the image's number is ruled out; the wrong number may equal the installed one.
        pedal.wrongNumber = dice.numberOtherThan(imageNumber);
    }
    if (dice.chance(0.04, "number reply too short"))
        pedal.numberReplyShape = Settings::NumberReplyShape::tooShort;
    else if (dice.chance(0.04, "number reply garbled"))
        pedal.numberReplyShape = Settings::NumberReplyShape::garbled;
}

void drawSecondPedal(Dice& dice, RunDraw& run, juce::uint16 imageId)
{
    if (!dice.chance(0.15, "a second pedal at the image's build"))
        return;
    // Starts from default settings, so the first pedal's faults do not carry over, except for
    // stretched times, which are copied below. The numbers come from newNumber, which
    // drawReadFaults must have set before.
    Settings second;
    second.midiId = imageId;
    second.times = run.pedal.times;
    second.bootMode = false;
    second.installedNumber = run.pedal.newNumber;
    second.newNumber = run.pedal.newNumber;
    run.secondPedal = second;
    run.secondPedalFromStart = dice.chance(0.5, "the second pedal there from the start");
}

} // namespace

RunDraw RunDraw::draw(juce::int64 seed, juce::uint16 imageId, juce::int32 imageNumber,
                      const emulator::PedalTimes& healthyTimes, const midi::Timing& timing)
{
    RunDraw run;
    run.seed = seed;
    run.pedal.times = healthyTimes;

    Dice dice(seed, run.drawn);
    // Flipping the lowest bit of both bytes always gives a different id: 0x0102 becomes 0x0003.
    run.pedal.midiId =
        dice.chance(0.03, "a pedal of another model") ? (juce::uint16)(imageId ^ 0x0101) : imageId;
    drawModes(dice, run);
    drawSearchFaults(dice, run.pedal);
    drawTransferFaults(dice, run.pedal, timing);
    drawReadFaults(dice, run.pedal, imageNumber);
    drawRestartFaults(dice, run.pedal, timing);
    drawSecondPedal(dice, run, imageId);
    return run;
}

juce::String RunDraw::describe() const
{
    const auto& p = pedal;
    juce::String text;
    text << "seed " << seed << " (PIVLEN_SOAK_SEED=" << seed
         << "): " << (drawn.isEmpty() ? juce::String("no fault") : drawn.joinIntoString(", "));
    // Sizes and counts are printed as well, since the fault names alone do not tell them.
    text << "; unanswered reads " << p.unansweredReads << ", wrong reads " << p.wrongNumberReads
         << " (" << p.wrongNumber << "), vanish after " << p.vanishAfterBlocks << ", missing ack "
         << p.missingAck << ", chatty reads " << p.chattyReads << ", times " << p.times.eraseMs
         << "/" << p.times.blockWriteMs << "/" << p.times.restartMs << "/" << p.times.lateRestartMs
         << " ms, reply command " << (int)p.numberReplyCommand << ", installed "
         << p.installedNumber;
    return text;
}

} // namespace soak
