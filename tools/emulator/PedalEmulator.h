#pragma once

#include "tools/emulator/FlashBlock.h"
#include "tools/emulator/PedalSettings.h"
#include "tools/emulator/ReceivedMessage.h"
#include "tools/emulator/SysExAssembler.h"
#include "tools/emulator/VirtualMidiPorts.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace emulator
{

/** A Pivlen pedal on in-memory MIDI ports, as far as the updater can tell: it lists its port
    pair, answers the probe and the number request, erases and writes its flash from the
    image's messages, and restarts after the last one, as "Pivlen" with the new build number
    when every block arrived once and in order, else in boot mode with its old number.
    Updates are taken in boot mode only.

    It works on a thread of its own and needs no message loop. A send to it returns once the
    message is handled and the answers it gives at once (probe reply, number reply, Finish
    reply) are delivered to the application, so a loaded machine cannot make the updater miss
    them; what takes time (erase, block writes, restart) runs later on its thread. Messages
    are judged by the time they arrived: one that arrives while the flash is erased, or a data
    message that arrives while the previous block is still being written, is lost (a burst of
    blocks loses those that come inside the previous one's write, and the update fails). A SysEx
   that a driver hands on in pieces is put together again and judged once its last piece arrived;
   with settings.bootloaderMaxGapMs its boot mode rejects one whose pieces came too far apart. Every
   accessor is thread-safe. Destroying the emulator removes its ports and waits for its thread. */
class PedalEmulator
{
public:
    PedalEmulator(VirtualMidiPorts ports, PedalSettings settings);
    ~PedalEmulator();

    /** Whether its ports are listed now. */
    bool isPresent() const;
    bool isBootMode() const;
    juce::int32 getInstalledNumber() const;
    int getRestartCount() const;
    /** Messages lost because they arrived while it erased or wrote. */
    int getLostCount() const;
    /** Messages its boot mode rejected because their pieces arrived too far apart. */
    int getRejectedCount() const;

    /** Everything that reached its input, including what it ignored, in arrival order; a
        SysEx in pieces once it is whole. */
    std::vector<ReceivedMessage> getReceived() const;
    /** Its flash by block number. */
    std::map<int, FlashBlock> getFlash() const;
    /** The numbers it told in well-formed number replies: the answers a reader of the
        protocol can take for what it runs. Its own status messages that may go ahead of them
        hold no number, so such a reader passes over them. */
    std::vector<juce::int32> getClearNumberReplies() const;
    /** When its ports last came back after a restart (listed and answering); none before. */
    std::optional<std::chrono::steady_clock::time_point> getLastReturn() const;

    /** Waits until condition holds, testing it whenever the emulator's state changes (and at
        least every few milliseconds); returns whether it held within timeoutMs. */
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs) const;

private:
    using Clock = std::chrono::steady_clock;
    using Bytes = juce::Array<juce::uint8>;
    using Effects = std::vector<std::function<void()>>;

    enum class Presence
    {
        present,
        restarting,
        gone
    };

    struct Session
    {
        bool erased = false;
        bool valid = true;
        int blockCount = -1;
        int nextBlock = 0;
        int blocksWritten = 0;
        int acks = 0;
        bool endSeen = false;
        bool endGood = false;
    };

    struct Incoming
    {
        ReceivedMessage message;
        unsigned long long sequence = 0;
    };

    struct Timer
    {
        Clock::time_point due;
        std::function<void()> action;
    };

    void receive(const juce::MidiMessage& message);
    void runLoop();
    bool takeWork(Effects& effects, unsigned long long& handled);

    // Message handling; called with the lock held, returns what to do once it is released.
    Effects handle(const ReceivedMessage& message);
    Effects handleCommand(juce::uint8 command, const juce::uint8* data, int size,
                          Clock::time_point arrival);
    Effects answerRead();
    Bytes chatter() const;
    void restartAfterFlashing(bool goodUpdate);
    Effects startErase(Clock::time_point arrival);
    Effects handleDataMessage(const juce::uint8* data, int size, Clock::time_point arrival);
    Effects writeBlock(const juce::uint8* data, int size, Clock::time_point arrival);
    Effects endOfData();
    Effects finish();
    bool blocksComplete() const;
    void acknowledge(Effects& effects, Clock::time_point due);
    Effects reply(const Bytes& dataBytes);
    Effects foreignTraffic();
    Bytes replyData(juce::uint8 command, const Bytes& payload) const;
    Bytes numberPayload(juce::int32 number) const;
    void schedule(Clock::time_point due, std::function<void()> action);

    // Side effects; called without the lock.
    void send(const Bytes& message);
    void addOwnPorts();
    void removeOwnPorts();
    void restart(bool goodUpdate);
    void comeBack();
    void vanish();

    void noteChange();
    juce::String currentPortName() const;

    VirtualMidiPorts ports;
    const PedalSettings settings;

    mutable std::mutex lock;
    std::condition_variable wake;
    mutable std::condition_variable changed;
    unsigned long long changes = 0;
    bool exiting = false;

    Presence presence = Presence::present;
    bool bootMode;
    juce::int32 installedNumber;
    int restarts = 0;
    int lost = 0;
    int rejected = 0;
    int readsSinceStart = 0;
    int answeredReads = 0;
    bool restartPending = false;
    std::vector<juce::int32> clearNumberReplies;
    std::optional<Clock::time_point> lastReturn;
    juce::String inputId, outputId, twinInputId, twinOutputId;

    SysExAssembler assembler;
    std::deque<Incoming> inbox;
    unsigned long long receivedCount = 0;
    unsigned long long handledCount = 0;
    bool portsChanging = false;
    std::vector<ReceivedMessage> received;
    std::vector<Timer> timers;
    std::map<int, FlashBlock> flash;
    Session session;
    Clock::time_point eraseEnd{};
    Clock::time_point writeEnd{};

    std::thread loop;
};

} // namespace emulator
