/*
 * Times a program's start by forking it and watching the X server for the first mapped window that
 * carries its process id. One connection serves each run, so measure empties its event queue
 * before starting the clock. After the wait for the window, a second loop asks the program's
 * windows to close until the process ends and its peak memory can be read.
 */
#include "StartupProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int windowTimeoutMs = 30000;
constexpr int closeTimeoutMs = 30000;
// Close requests are repeated: the first window a program maps may be replaced by another,
// and a request that Xlib queued inside the program waits for the next event to be read.
constexpr int closeRepeatMs = 100;

// Xlib's default handler ends the process on a protocol error; with this one the failed call
// returns and its caller can skip the window.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Stops at 0 because poll takes a negative timeout as no limit: a deadline 40 ms past gives 0, not
// -40.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? (int)left : 0;
}

} // namespace

StartupProbe::StartupProbe(const std::string& displayName)
{
    // Windows of other processes vanish between two calls; the errors that follow are expected.
    XSetErrorHandler(ignoreError);
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return;

    // A window manager creates these; JUCE only uses them when they exist as it connects.
    for (const char* atom :
         {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "_MOTIF_WM_HINTS"})
        XInternAtom(display, atom, False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
}

StartupProbe::~StartupProbe()
{
    if (display != nullptr)
        XCloseDisplay(display);
}

std::optional<StartupSample> StartupProbe::measure(const std::string& program)
{
    discardPendingEvents();
    // Taken before the fork, so the time includes creating the process and loading the program.
    const auto startedAt = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0)
    {
        // Only the times count here; the programs' own messages would bury them.
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        execl(program.c_str(), program.c_str(), (char*)nullptr);
        // Reached only when execl failed. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }

    const bool shown = waitForWindowOf(pid, windowTimeoutMs);
    const auto shownAt = Clock::now();
    const auto peak = closeAndReap(pid, closeTimeoutMs);
    if (!shown || !peak)
        return std::nullopt;
    return StartupSample{std::chrono::duration<double, std::milli>(shownAt - startedAt).count(),
                         *peak};
}

bool StartupProbe::waitForWindowOf(pid_t pid, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (Clock::now() < deadline)
    {
        // XPending moves events from the socket into Xlib's queue, where poll cannot see them, so
        // the queue is emptied before sleeping.
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && belongsTo(event.xmap.window, pid))
                return true;
        }
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            return false;
        // The program's exit need not wake poll, so this sleeps at most 100 ms before checking
        // again, or 30 if only 30 are left.
        poll(&connection, 1, std::min(millisecondsLeft(deadline), closeRepeatMs));
    }
    return false;
}

std::optional<long> StartupProbe::closeAndReap(pid_t pid, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline)
    {
        requestCloseOfWindowsOf(pid);
        const auto repeatAt = Clock::now() + std::chrono::milliseconds(closeRepeatMs);
        while (Clock::now() < repeatAt)
        {
            int status = 0;
            rusage usage{};
            // wait4 reaps the process and hands over its resource usage in one call; Linux gives
            // ru_maxrss in kilobytes.
            if (wait4(pid, &status, WNOHANG, &usage) == pid)
                return usage.ru_maxrss;
            usleep(5000);
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

void StartupProbe::requestCloseOfWindowsOf(pid_t pid)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        if (!belongsTo(children[i], pid))
            continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = children[i];
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        // An empty event mask sends the event to the client that created the window.
        XSendEvent(display, children[i], False, NoEventMask, &event);
    }
    if (children != nullptr)
        XFree(children);
    // Pushes the queued requests out now, since the caller next sleeps without calling Xlib.
    XSync(display, False);
}

bool StartupProbe::belongsTo(unsigned long window, pid_t pid)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    bool matches = false;
    // Xlib returns format 32 data as an array of long, even where long has 64 bits, hence the
    // cast. A window without the property, or one already gone, does not match.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &remaining, &data) == Success &&
        data != nullptr && format == 32 && items == 1)
        matches = *reinterpret_cast<const long*>(data) == (long)pid;
    if (data != nullptr)
        XFree(data);
    return matches;
}

void StartupProbe::discardPendingEvents()
{
    XSync(display, False);
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
    }
}
