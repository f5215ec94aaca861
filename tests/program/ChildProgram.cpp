/*
 * Starts a program with its output and error on pipes and lets a test wait for its lines and its
 * end. A reader thread takes in both pipes until they close and stores the text under lock,
 * signalling changed; the waiting methods sleep on that condition. The child's end is collected
 * separately, by reap on the caller's thread, which keeps the result in ending. That field is not
 * guarded by the lock, so the methods that reap or signal belong to one thread.
 */
#include "ChildProgram.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace programtest
{

namespace
{

using Clock = std::chrono::steady_clock;

// How often a waiting test looks whether the child has ended: short against every wait.
constexpr auto exitPollInterval = std::chrono::milliseconds(5);
/** Only a process the child left behind, holding its output open, makes this wait run out. */
constexpr auto outputDrainTimeout = std::chrono::milliseconds(10000);

// Entries have the form NAME=value. Inherited ones that are replaced or start with a removed
// prefix are left out first and the given variables added last, so a given PIVLEN_X survives the
// removal of "PIVLEN_" and no replaced name appears twice.
std::vector<std::string> buildEnvironment(const ChildProgram::Environment& variables,
                                          const std::vector<std::string>& removedPrefixes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        const auto nameEnd = text.find('=');
        const auto variableName = text.substr(0, nameEnd);
        const bool replaced = variables.count(variableName) > 0;
        const bool removed =
            std::any_of(removedPrefixes.begin(), removedPrefixes.end(),
                        [&](const std::string& prefix) { return text.rfind(prefix, 0) == 0; });
        if (!replaced && !removed)
            result.push_back(text);
    }
    for (const auto& [variableName, value] : variables)
        result.push_back(variableName + "=" + value);
    return result;
}

// Builds the null-terminated array that posix_spawnp expects. The pointers lead into the strings
// themselves, so texts must stay alive and unchanged while the array is in use.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

// An empty argument list throws from at(0) before anything is opened. When the constructor throws,
// the destructor does not run, so a failed start closes the read ends itself; the reader does not
// exist yet.
ChildProgram::ChildProgram(const std::vector<std::string>& arguments, const Environment& variables,
                           const std::vector<std::string>& removedPrefixes)
    : name(arguments.at(0))
{
    int outputPipe[2], errorPipe[2];
    // Close-on-exec keeps these descriptors out of other children, which would otherwise hold a
    // pipe open and delay its end. The copies made by dup2 below do not carry the flag, so the
    // child keeps its output and error.
    if (pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input meets the end of file at once instead of waiting on the test's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);

    auto argumentTexts = arguments;
    auto environmentTexts = buildEnvironment(variables, removedPrefixes);
    auto argv = pointersTo(argumentTexts);
    auto envp = pointersTo(environmentTexts);
    // A name without a slash is looked up in PATH. The error is the return value, not errno.
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends, or the reader would never see the end of the output.
    close(outputPipe[1]);
    close(errorPipe[1]);

    if (result != 0)
    {
        close(outputPipe[0]);
        close(errorPipe[0]);
        throw std::runtime_error("cannot start " + name + ": " + std::strerror(result));
    }
    // From here on the reader thread owns the read ends and closes them.
    reader = std::thread([this, outputPipe, errorPipe]
                         { readUntilClosed(outputPipe[0], errorPipe[0]); });
}

// A child already reaped must not be signalled, since its pid may belong to another process by
// now. The join comes after the kill because the reader runs until both pipes have closed.
ChildProgram::~ChildProgram()
{
    if (!ending)
    {
        ::kill(pid, SIGKILL);
        reap(true);
    }
    reader.join();
}

// Runs on the reader thread. Both pipes are served together, so a child that fills one while the
// other is silent does not block.
void ChildProgram::readUntilClosed(int outputFd, int errorFd)
{
    pollfd fds[2] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0)
    {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i)
        {
            // A closed pipe has fd -1, which poll ignores. Any event counts, not just POLLIN: a
            // hang-up may come alone, and only the read then shows the end.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const auto count = read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0)
            {
                // The lock is taken after the read, so waiting tests are not held up by a silent
                // child.
                const std::lock_guard<std::mutex> guard(lock);
                // Standard error gets no list of lines; its text goes only into allOutput.
                addText(i == 0 ? pendingOutput : pendingError, i == 0 ? &outputLines : nullptr,
                        buffer, (size_t)count);
            }
            else if (count == 0 || errno != EINTR)
            {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        changed.notify_all();
    }
    // A last line without a line break still counts as a line. It is added under the same lock as
    // closed is set, so whoever sees closed also sees the complete output.
    const std::lock_guard<std::mutex> guard(lock);
    if (!pendingOutput.empty())
        outputLines.push_back(pendingOutput);
    closed = true;
    changed.notify_all();
}

// The caller holds the lock. A line may arrive in pieces: with "ab" pending, the data "c\nd"
// yields the line "abc" and leaves "d" pending.
void ChildProgram::addText(std::string& pending, std::vector<std::string>* lines, const char* data,
                           size_t size)
{
    allOutput.append(data, size);
    pending.append(data, size);
    for (auto newline = pending.find('\n'); newline != std::string::npos;
         newline = pending.find('\n'))
    {
        if (lines != nullptr)
            lines->push_back(pending.substr(0, newline));
        pending.erase(0, newline + 1);
    }
}

// Lines that arrived before the call count too, so a timeout of 0 asks whether the line is already
// there.
bool ChildProgram::waitForLine(const std::string& line, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(
        guard, std::chrono::milliseconds(timeoutMs),
        [&]
        { return std::find(outputLines.begin(), outputLines.end(), line) != outputLines.end(); });
}

// Stops early when the output closes without a line, and then returns nothing, as it does on a
// time-out.
std::optional<std::string> ChildProgram::waitForFirstLine(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock);
    if (!changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                          [&] { return !outputLines.empty() || closed; }) ||
        outputLines.empty())
        return std::nullopt;
    return outputLines.front();
}

// Looks at the child before the clock, so a timeout of 0 still makes one check. Waiting for the
// rest of the output is not part of timeoutMs, and the ending is returned even if that wait runs
// out.
std::optional<Ending> ChildProgram::waitForExit(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (auto result = reap(false))
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait_for(guard, outputDrainTimeout, [&] { return closed; });
            return result;
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(exitPollInterval);
    }
}

bool ChildProgram::isRunning()
{
    return !reap(false).has_value();
}

// waitpid hands out a child's status only once, so it is kept for later calls. Without wait, a
// running child gives 0 instead of its pid, and the result is empty.
std::optional<Ending> ChildProgram::reap(bool wait)
{
    if (ending)
        return ending;

    int state = 0;
    const pid_t result = waitpid(pid, &state, wait ? 0 : WNOHANG);
    if (result != pid)
        return std::nullopt;

    Ending end;
    end.exited = WIFEXITED(state);
    // Only the low eight bits of the exit code arrive: a program that returns -1 shows 255.
    end.status = end.exited ? WEXITSTATUS(state) : -1;
    end.signal = WIFSIGNALED(state) ? WTERMSIG(state) : 0;
    ending = end;
    return ending;
}

// Until the child is reaped its pid stays reserved, even if it has ended, so the signal cannot
// reach another process.
void ChildProgram::sendSignal(int signal)
{
    if (!ending)
        ::kill(pid, signal);
}

// Returns a copy, because the reader may add lines as soon as the lock is released.
std::vector<std::string> ChildProgram::getOutputLines() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return outputLines;
}

std::string ChildProgram::getAllOutput() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return allOutput;
}

} // namespace programtest
