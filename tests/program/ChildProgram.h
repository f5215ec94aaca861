#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace programtest
{

/** How a child process ended. */
struct Ending
{
    bool exited = false;
    /** The exit status as the shell sees it (0 to 255) when exited. */
    int status = -1;
    /** The signal that killed it, when it did not exit. */
    int signal = 0;
};

/** A program started as a child process with a chosen environment: the test's own, with the
    given variables added or replaced and every variable named in removed taken out. Its
    standard output and error are read line by line on a thread of the helper's.

    A child still running when the helper goes is killed and reaped. */
class ChildProgram
{
public:
    using Environment = std::map<std::string, std::string>;

    ChildProgram(const std::vector<std::string>& arguments, const Environment& variables,
                 const std::vector<std::string>& removedPrefixes = {});
    ~ChildProgram();

    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t getPid() const { return pid; }
    const std::string& getName() const { return name; }

    /** Whether a line of standard output equal to line arrived within timeoutMs. */
    bool waitForLine(const std::string& line, int timeoutMs);
    /** The first line of standard output, once there. */
    std::optional<std::string> waitForFirstLine(int timeoutMs);

    /** How the child ended, or nothing when it still runs after timeoutMs. Once it has ended,
        this also waits for the reader to take in the last of its output, which a loaded
        machine may hand over well after the exit. */
    std::optional<Ending> waitForExit(int timeoutMs);
    bool isRunning();

    void sendSignal(int signal);

    std::vector<std::string> getOutputLines() const;
    /** Standard output and standard error together, for failure messages. */
    std::string getAllOutput() const;

private:
    void readUntilClosed(int outputFd, int errorFd);
    void addText(std::string& pending, std::vector<std::string>* lines, const char* data,
                 size_t size);
    std::optional<Ending> reap(bool wait);

    std::string name;
    pid_t pid = -1;
    std::optional<Ending> ending;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> outputLines;
    std::string pendingOutput, pendingError, allOutput;
    bool closed = false;

    std::thread reader;
};

} // namespace programtest
