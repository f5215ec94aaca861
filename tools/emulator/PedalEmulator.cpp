/*
 * Plays a pedal on in-memory MIDI ports. receive() runs on the sender's thread: it assembles SysEx
 * pieces, queues whole messages and blocks until the loop thread has handled them. The loop thread
 * takes one due timer or one queued message at a time under the lock, and runs the resulting
 * effects, such as replies and port changes, with the lock released. Erasing, writing and
 * restarting take time through scheduled timers and the eraseEnd and writeEnd marks. The session
 * records whether the blocks arrived completely and in order, which decides how the restart ends.
 */
#include "tools/emulator/PedalEmulator.h"

#include "midi/SysExProtocol.h"

#include <algorithm>

namespace emulator
{

namespace sysex = midi::sysex;

namespace
{

constexpr int dataBlockParameter = 0x00;
constexpr int endOfDataParameter = 0x01;
// Block number and block count, two bytes each, high byte first.
constexpr int blockHeaderSize = 4;
constexpr int blockPayloadSize = 512;
// Header, command and the data message's parameter byte come before the packed block.
constexpr int packedBlockOffset = sysex::commandOffset + 2;
// Only a stuck application input could make delivery take this long.
constexpr int deliveryTimeoutMs = 10000;

juce::MidiMessage toMessage(const juce::Array<juce::uint8>& bytes)
{
    return juce::MidiMessage(bytes.getRawDataPointer(), bytes.size());
}

} // namespace

PedalEmulator::PedalEmulator(VirtualMidiPorts portsToUse, PedalSettings pedalSettings)
    : ports(std::move(portsToUse))
    , settings(std::move(pedalSettings))
    , bootMode(settings.bootMode)
    , installedNumber(settings.installedNumber)
{
    // The twin carries the same port name, but its output has no receiver, so nothing sent to it
    // is answered.
    if (settings.silentTwinFirst)
    {
        twinInputId = ports.addInput(currentPortName());
        twinOutputId = ports.addOutput(currentPortName(), nullptr);
    }
    // A message that arrives before the loop thread starts waits in the inbox.
    addOwnPorts();
    loop = std::thread([this] { runLoop(); });
}

// Setting exiting releases the loop and any sender blocked in receive(). The loop is joined before
// the ports go, so no timer can add new ports during the removal.
PedalEmulator::~PedalEmulator()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        exiting = true;
    }
    wake.notify_all();
    changed.notify_all();
    loop.join();

    removeOwnPorts();
    if (twinInputId.isNotEmpty())
    {
        ports.removePort(twinInputId);
        ports.removePort(twinOutputId);
    }
}

bool PedalEmulator::isPresent() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return presence == Presence::present;
}

bool PedalEmulator::isBootMode() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return bootMode;
}

juce::int32 PedalEmulator::getInstalledNumber() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return installedNumber;
}

int PedalEmulator::getRestartCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return restarts;
}

int PedalEmulator::getLostCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return lost;
}

int PedalEmulator::getRejectedCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return rejected;
}

std::vector<ReceivedMessage> PedalEmulator::getReceived() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return received;
}

std::map<int, FlashBlock> PedalEmulator::getFlash() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return flash;
}

std::optional<std::chrono::steady_clock::time_point> PedalEmulator::getLastReturn() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return lastReturn;
}

std::vector<juce::int32> PedalEmulator::getClearNumberReplies() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return clearNumberReplies;
}

bool PedalEmulator::waitUntil(const std::function<bool()>& condition, int timeoutMs) const
{
    // The condition may also look at things the emulator does not announce, so it is tested
    // at least this often.
    constexpr auto pollSlice = std::chrono::milliseconds(5);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        unsigned long long seen;
        {
            // The counter is noted before the condition is tested, so a change during the test
            // ends the wait below at once.
            const std::lock_guard<std::mutex> guard(lock);
            seen = changes;
        }
        // Called without the lock, since the condition may use the getters, which take it. It is
        // tested before the deadline, so even a timeout of 0 gives it one chance.
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;

        std::unique_lock<std::mutex> guard(lock);
        changed.wait_until(guard, std::min(deadline, Clock::now() + pollSlice),
                           [&] { return changes != seen; });
    }
}

void PedalEmulator::receive(const juce::MidiMessage& message)
{
    const auto arrival = Clock::now();
    std::unique_lock<std::mutex> guard(lock);
    auto complete = assembler.take(message.getRawData(), message.getRawDataSize(), arrival);
    // A piece of a SysEx still arriving: there is nothing to handle yet.
    if (complete.empty())
        return;
    // One piece can complete several messages. Each gets the next sequence number and is recorded
    // in received before it is judged, so lost and rejected messages appear there too.
    for (auto& whole : complete)
    {
        Incoming incoming;
        incoming.message = std::move(whole);
        incoming.sequence = ++receivedCount;
        received.push_back(incoming.message);
        inbox.push_back(std::move(incoming));
    }
    // The number of the last message queued above: if this call queued 7 and 8, it waits until
    // handledCount reaches 8.
    const auto sequence = receivedCount;
    ++changes;
    wake.notify_all();
    changed.notify_all();

    // The sender waits until the message is handled and the answers it gives at once are
    // delivered; it stops waiting when the ports are about to vanish, whose removal waits
    // for this call to return.
    changed.wait(guard, [&] { return handledCount >= sequence || portsChanging || exiting; });
    // The wait ended because of a port change or the shutdown, so there are no answers to wait
    // for.
    if (handledCount < sequence)
        return;
    // Copied under the lock, as a restart replaces inputId. The effects ran before handledCount
    // rose, so the immediate answers have already been sent to this input.
    const auto answeredOn = inputId;
    guard.unlock();
    ports.waitUntilDelivered(answeredOn, deliveryTimeoutMs);
}

void PedalEmulator::runLoop()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!exiting)
    {
        Effects effects;
        unsigned long long handled = 0;
        if (!takeWork(effects, handled))
        {
            if (timers.empty())
                wake.wait(guard);
            else
                wake.wait_until(guard, timers.front().due);
            // Everything is tested again after a wake-up, so a spurious or early one does no harm.
            continue;
        }

        // The effects take the lock themselves, and removing a port waits for receive(), which
        // needs the lock to return.
        guard.unlock();
        for (auto& effect : effects)
            effect();
        guard.lock();
        // A timer leaves handled at 0, so the maximum keeps the count. It also lets the count jump
        // past messages that a restart dropped from the inbox.
        handledCount = std::max(handledCount, handled);
        ++changes;
        changed.notify_all();
    }
}

// Needs the lock held. Returns false when nothing is due, and otherwise takes a single timer or
// message, so that a timer falling due meanwhile gets its turn before the next message.
bool PedalEmulator::takeWork(Effects& effects, unsigned long long& handled)
{
    // Timers that are due run before newer messages, so an erase or a write that has ended
    // is acknowledged before what follows it.
    if (!timers.empty() && timers.front().due <= Clock::now())
    {
        effects.push_back(std::move(timers.front().action));
        timers.erase(timers.begin());
        return true;
    }
    if (!inbox.empty())
    {
        const auto incoming = std::move(inbox.front());
        inbox.pop_front();
        effects = handle(incoming.message);
        handled = incoming.sequence;
        return true;
    }
    return false;
}

// Runs under the lock and therefore returns what is to be sent instead of sending it. Messages
// that fail a check get no answer; only those with too long a gap or arriving during an erase are
// counted.
PedalEmulator::Effects PedalEmulator::handle(const ReceivedMessage& message)
{
    if (presence != Presence::present)
        return {};

    const auto& bytes = message.bytes;
    if (bytes.isEmpty() || bytes.getFirst() != sysex::start)
        return {};
    // A negative limit switches this check off. It comes before the header check, so messages
    // meant for another device count as rejected too.
    if (bootMode && settings.bootloaderMaxGapMs >= 0 &&
        message.longestGap > std::chrono::milliseconds(settings.bootloaderMaxGapMs))
    {
        ++rejected;
        return {};
    }

    // From here on data and size cover the bytes between start and end; the end byte may be
    // missing.
    const auto* data = bytes.getRawDataPointer() + 1;
    int size = bytes.size() - 1;
    if (bytes.getLast() == sysex::end)
        --size;

    const auto expected =
        sysex::header(sysex::highByte(settings.midiId), sysex::lowByte(settings.midiId));
    // The size check guarantees that a command byte exists.
    if (size <= sysex::commandOffset || !std::equal(expected.begin(), expected.end(), data))
        return {};

    // The arrival decides, not the time of handling: with an erase ending at 100 ms, a message
    // that arrived at 60 ms is lost even if the loop reaches it at 105 ms.
    if (message.arrival < eraseEnd)
    {
        ++lost;
        return {};
    }
    // The foreign messages go first, so the updater meets them before the real answer.
    auto effects = settings.foreignTraffic ? foreignTraffic() : Effects{};
    for (auto& effect : handleCommand(data[sysex::commandOffset], data, size, message.arrival))
        effects.push_back(std::move(effect));
    return effects;
}

PedalEmulator::Effects PedalEmulator::handleCommand(juce::uint8 command, const juce::uint8* data,
                                                    int size, Clock::time_point arrival)
{
    switch (command)
    {
    case sysex::probe:
        return settings.answersProbe ? reply(replyData(sysex::probeReply, {})) : Effects{};
    case sysex::readNumber:
        return answerRead();
    // Outside boot mode the start and the data messages are ignored without being counted.
    case sysex::startUpdate:
        return bootMode ? startErase(arrival) : Effects{};
    case sysex::dataBlock:
        return bootMode ? handleDataMessage(data, size, arrival) : Effects{};
    case sysex::finish:
        return settings.acknowledged ? finish() : Effects{};
    default:
        return {};
    }
}

PedalEmulator::Effects PedalEmulator::answerRead()
{
    // Reads are numbered from 1 since the last start: with unansweredReads at 2, reads 1 and 2
    // stay silent and read 3 is answered. Chatter is sent even for a read that gets no number.
    const int read = ++readsSinceStart;
    const bool chatty = read <= settings.chattyReads;
    Effects effects;
    for (int i = 0; chatty && i < settings.chatterPerRead; ++i)
        for (auto& effect : reply(chatter()))
            effects.push_back(std::move(effect));
    if (restartPending && settings.silentUntilRestart)
        return effects;
    if (read <= settings.unansweredReads)
        return effects;

    // Counts answered reads only, so wrong numbers begin after the silent reads: with 2 unanswered
    // and 1 wrong, read 3 gives the wrong number and read 4 the installed one.
    const bool wrong = ++answeredReads <= settings.wrongNumberReads;
    const auto number = wrong ? settings.wrongNumber : installedNumber;
    // Only well-formed replies are recorded, whether the number in them is right or wrong.
    if (settings.numberReplyShape == PedalSettings::NumberReplyShape::normal)
        clearNumberReplies.push_back(number);
    for (auto& effect : reply(replyData(settings.numberReplyCommand, numberPayload(number))))
        effects.push_back(std::move(effect));
    return effects;
}

PedalEmulator::Bytes PedalEmulator::chatter() const
{
    constexpr juce::uint8 statusCommand = 0x20;
    return replyData(statusCommand, {0x00, 0x11, 0x22});
}

PedalEmulator::Bytes PedalEmulator::numberPayload(juce::int32 number) const
{
    // The unsigned copy gives the bytes of a negative number too: -1 becomes FF FF FF FF, and
    // 0x00012345 becomes 45 23 01 00.
    const auto value = (juce::uint32)number;
    const juce::uint8 littleEndian[4] = {(juce::uint8)value, (juce::uint8)(value >> 8),
                                         (juce::uint8)(value >> 16), (juce::uint8)(value >> 24)};

    using Shape = PedalSettings::NumberReplyShape;
    // Only the two low bytes of the number are sent.
    if (settings.numberReplyShape == Shape::tooShort)
        return sysex::pack(littleEndian, 2);

    auto packed = sysex::pack(littleEndian, 4);
    // Reversed after packing, so the length stays right and only the content is wrong.
    if (settings.numberReplyShape == Shape::garbled)
        std::reverse(packed.begin(), packed.end());
    return packed;
}

PedalEmulator::Effects PedalEmulator::startErase(Clock::time_point arrival)
{
    // A second start throws away everything written so far and begins a new session.
    flash.clear();
    session = Session{};
    session.erased = true;
    eraseEnd = arrival + std::chrono::milliseconds(settings.times.eraseMs);
    // Back to the clock's epoch, so that a write from before the erase no longer blocks data.
    writeEnd = {};

    // Without acknowledgements the erase ends silently, and the sender has to allow for its
    // duration.
    if (settings.acknowledged)
    {
        const auto done = sysex::frame(replyData(sysex::eraseDone, {}));
        schedule(eraseEnd, [this, done] { send(done); });
    }
    return {};
}

PedalEmulator::Effects PedalEmulator::handleDataMessage(const juce::uint8* data, int size,
                                                        Clock::time_point arrival)
{
    // This covers the end-of-data message as well: if it arrives while the last block is being
    // written, it is lost and the session does not see its end.
    if (arrival < writeEnd)
    {
        ++lost;
        return {};
    }

    // -1 stands for a missing parameter byte and matches neither case below.
    const int parameter = size > sysex::commandOffset + 1 ? data[sysex::commandOffset + 1] : -1;
    if (parameter == dataBlockParameter)
        return writeBlock(data, size, arrival);
    if (parameter == endOfDataParameter)
        return endOfData();
    return {};
}

PedalEmulator::Effects PedalEmulator::writeBlock(const juce::uint8* data, int size,
                                                 Clock::time_point arrival)
{
    // A parameter byte is known to exist here, so the length cannot be negative, though it may be
    // 0.
    const auto block = sysex::unpack(data + packedBlockOffset, size - packedBlockOffset);
    // A whole block unpacks to 4 + 512 = 516 bytes. Any other size is neither written nor
    // acknowledged, and spoils the session until the next start.
    if (block.size() != blockHeaderSize + blockPayloadSize)
    {
        session.valid = false;
        return {};
    }

    // The high byte comes first: 01 2C gives 300.
    const int number = (block[0] << 8) | block[1];
    const int count = (block[2] << 8) | block[3];
    // The first block sets the count that later blocks must repeat.
    if (session.blockCount < 0)
        session.blockCount = count;
    // A block out of order is still written and acknowledged, but valid stays false. If block 3
    // follows block 1, a correct block 4 afterwards does not repair the session.
    if (!session.erased || count != session.blockCount || number != session.nextBlock)
        session.valid = false;
    session.nextBlock = number + 1;

    auto& written = flash[number];
    written.payload.clearQuick();
    written.payload.addArray(block.getRawDataPointer() + blockHeaderSize, blockPayloadSize);
    // A repeated block overwrites the payload, but its count of 2 makes blocksComplete() fail.
    ++written.writes;
    writeEnd = arrival + std::chrono::milliseconds(settings.times.blockWriteMs);

    Effects effects;
    acknowledge(effects, writeEnd);
    // Scheduled rather than called, because vanish() takes the lock that is held here. It is due
    // at once, so it runs before the next message, and an acknowledgement still waiting for
    // writeEnd is dropped with the timers.
    if (++session.blocksWritten == settings.vanishAfterBlocks)
        schedule(Clock::now(), [this] { vanish(); });
    return effects;
}

PedalEmulator::Effects PedalEmulator::endOfData()
{
    session.endSeen = true;
    // Judged now and kept, as the finish command reports this result later.
    session.endGood = blocksComplete();

    Effects effects;
    if (settings.acknowledged)
        acknowledge(effects, Clock::now());
    else
        restartAfterFlashing(session.endGood);
    return effects;
}

bool PedalEmulator::blocksComplete() const
{
    // With a count of 300, the last block is 299: nextBlock must have reached 300 and the flash
    // must hold 300 blocks, each written once since the erase.
    if (!session.erased || !session.valid || session.blockCount <= 0 ||
        session.nextBlock != session.blockCount || (int)flash.size() != session.blockCount)
        return false;
    return std::all_of(flash.begin(), flash.end(),
                       [](const auto& entry) { return entry.second.writes == 1; });
}

PedalEmulator::Effects PedalEmulator::finish()
{
    const juce::uint8 result = session.endGood ? 0x00 : 0x01;
    auto effects = reply(replyData(sysex::finish, sysex::pack(&result, 1)));
    // The reply is sent in any case, but without an end of data no restart follows. The loop runs
    // the returned reply before it takes the restart timer.
    if (session.endSeen)
        restartAfterFlashing(session.endGood);
    return effects;
}

void PedalEmulator::restartAfterFlashing(bool goodUpdate)
{
    // Set before the restart happens, so answerRead() can keep silent in between.
    restartPending = true;
    schedule(Clock::now() + std::chrono::milliseconds(settings.times.lateRestartMs),
             [this, goodUpdate] { restart(goodUpdate); });
}

void PedalEmulator::acknowledge(Effects& effects, Clock::time_point due)
{
    // A dropped acknowledgement is counted too: missingAck at 3 leaves out the third and sends the
    // fourth. The end of data takes part in the same count.
    if (!settings.acknowledged || ++session.acks == settings.missingAck)
        return;

    const auto ack = sysex::frame(replyData(sysex::blockAck, {}));
    // A moment already past goes out with the current effects; a later one waits as a timer.
    if (due <= Clock::now())
        effects.push_back([this, ack] { send(ack); });
    else
        schedule(due, [this, ack] { send(ack); });
}

PedalEmulator::Effects PedalEmulator::reply(const Bytes& dataBytes)
{
    const auto message = sysex::frame(dataBytes);
    return {[this, message] { send(message); }};
}

PedalEmulator::Effects PedalEmulator::foreignTraffic()
{
    // Everything the updater listens for, but from another maker or for another id, then a
    // SysEx too short for a command and a note.
    const juce::uint8 minusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<Bytes> replies = {
        replyData(sysex::probeReply, {}), replyData(sysex::eraseDone, {}),
        replyData(sysex::blockAck, {}),
        replyData(settings.numberReplyCommand, sysex::pack(minusOne, 4))};

    std::vector<Bytes> messages;
    for (const auto& data : replies)
    {
        auto otherMaker = data;
        otherMaker.set(0, 0x41);
        auto otherId = data;
        // Flipping the lowest bit changes the id but keeps the byte within seven bits: 0x05
        // becomes 0x04.
        otherId.set(sysex::headerSize - 1, (juce::uint8)(data[sysex::headerSize - 1] ^ 0x01));
        messages.push_back(sysex::frame(otherMaker));
        messages.push_back(sysex::frame(otherId));
    }
    Bytes headerOnly;
    headerOnly.addArray(replies.front(), 0, sysex::headerSize);
    messages.push_back(sysex::frame(headerOnly));
    messages.push_back({0x90, 0x3C, 0x64});

    Effects effects;
    for (const auto& m : messages)
        effects.push_back([this, m] { send(m); });
    return effects;
}

PedalEmulator::Bytes PedalEmulator::replyData(juce::uint8 command, const Bytes& payload) const
{
    auto data = sysex::header(sysex::highByte(settings.midiId), sysex::lowByte(settings.midiId));
    data.add(command);
    data.addArray(payload);
    return data;
}

// Needs the lock held. The list stays sorted by due time, and upper_bound puts a new timer behind
// those due at the same moment, so equal times run in the order they were scheduled.
void PedalEmulator::schedule(Clock::time_point due, std::function<void()> action)
{
    const auto later = std::upper_bound(timers.begin(), timers.end(), due,
                                        [](auto time, const Timer& t) { return time < t.due; });
    timers.insert(later, Timer{due, std::move(action)});
    wake.notify_all();
}

// Must be called without the lock. Presence is checked again, because the ports may have gone
// since the message was prepared, and the delivery itself runs unlocked.
void PedalEmulator::send(const Bytes& message)
{
    juce::String identifier;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (presence != Presence::present)
            return;
        identifier = inputId;
    }
    ports.sendToInput(identifier, toMessage(message));
}

void PedalEmulator::addOwnPorts()
{
    using Failing = PedalSettings::FailingPort;
    const auto name = currentPortName();
    const auto in = ports.addInput(name, settings.failingPort == Failing::input);
    const auto out = ports.addOutput(
        name, [this](const juce::MidiMessage& m) { receive(m); },
        settings.failingPort == Failing::output);

    // Runs on the loop thread, or before that thread starts, so a message arriving before presence
    // is set waits in the inbox instead of being ignored.
    const std::lock_guard<std::mutex> guard(lock);
    inputId = in;
    outputId = out;
    presence = Presence::present;
}

void PedalEmulator::removeOwnPorts()
{
    juce::String in, out;
    {
        const std::lock_guard<std::mutex> guard(lock);
        in = inputId;
        out = outputId;
    }
    // The output goes first, so no new message comes in while the input is being removed. The lock
    // is free here, as a receive() still running needs it to return.
    ports.removePort(out);
    ports.removePort(in);
}

void PedalEmulator::restart(bool goodUpdate)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        presence = Presence::restarting;
        // Releases senders blocked in receive(). Otherwise the removal would wait for a sender
        // that is itself waiting for this thread.
        portsChanging = true;
        restartPending = false;
        ++restarts;
    }
    changed.notify_all();
    removeOwnPorts();

    const std::lock_guard<std::mutex> guard(lock);
    // Emptied only after the ports are gone, when no further message can be added.
    inbox.clear();
    // A SysEx cut short by the restart is never completed.
    assembler = SysExAssembler{};
    // Drops outstanding acknowledgements, and has to come before comeBack() is scheduled below.
    timers.clear();
    session = Session{};
    eraseEnd = writeEnd = {};
    if (goodUpdate)
    {
        installedNumber = settings.newNumber;
        bootMode = false;
    }
    else
    {
        // A failed update leaves the old number installed and the pedal in boot mode.
        bootMode = true;
    }

    if (!settings.returnsAfterRestart)
    {
        presence = Presence::gone;
        return;
    }
    schedule(Clock::now() + std::chrono::milliseconds(settings.times.restartMs),
             [this] { comeBack(); });
}

void PedalEmulator::comeBack()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        readsSinceStart = 0;
        answeredReads = 0;
        // Cleared before the new ports appear, or a sender using them would return without waiting
        // for its answer.
        portsChanging = false;
    }
    addOwnPorts();
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Taken once both ports have been added.
        lastReturn = Clock::now();
    }
}

void PedalEmulator::vanish()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        presence = Presence::gone;
        portsChanging = true;
        // Cancels what was still planned, such as an acknowledgement, and schedules no return.
        timers.clear();
    }
    changed.notify_all();
    removeOwnPorts();
}

juce::String PedalEmulator::currentPortName() const
{
    const std::lock_guard<std::mutex> guard(lock);
    // The name follows the mode, so after a good update the pedal comes back under its normal
    // name.
    return bootMode ? settings.bootPortName : settings.normalPortName;
}

} // namespace emulator
