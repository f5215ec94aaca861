#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

struct _XDisplay;

/** What one start of a program cost. */
struct StartupSample
{
    double millisecondsToWindow = 0.0;
    long peakKilobytes = 0;
};

/** Starts a GUI program on an X display, times it from the start to the first window it maps,
    asks that window to close as a window manager would, and reads the program's peak
    resident memory once it has ended. Runs one program at a time. */
class StartupProbe
{
public:
    explicit StartupProbe(const std::string& displayName);
    ~StartupProbe();

    StartupProbe(const StartupProbe&) = delete;
    StartupProbe& operator=(const StartupProbe&) = delete;

    bool isOpen() const { return display != nullptr; }

    /** One start and close of program; nothing when it failed to start, showed no window or
        did not end in time (it is killed then). */
    std::optional<StartupSample> measure(const std::string& program);

private:
    bool waitForWindowOf(pid_t pid, int timeoutMs);
    std::optional<long> closeAndReap(pid_t pid, int timeoutMs);
    void requestCloseOfWindowsOf(pid_t pid);
    bool belongsTo(unsigned long window, pid_t pid);
    void discardPendingEvents();

    _XDisplay* display = nullptr;
};
