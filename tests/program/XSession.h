#pragma once

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace programtest
{

/** A connection to an X display that looks at the top-level windows of other processes
    from outside: which are shown, their titles and pixels, and asks them to close as a
    window manager's close button would. Windows may vanish at any moment; every call copes
    with that (X errors on this connection are swallowed). */
class XSession
{
public:
    using WindowId = unsigned long;

    /** Connects, and creates the protocol atoms a window manager would have made. */
    explicit XSession(const std::string& displayName);
    ~XSession();

    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool isOpen() const { return display != nullptr; }

    /** The top-level windows that process pid shows on the screen now. */
    std::vector<WindowId> shownWindowsOf(pid_t pid);

    /** Whether process pid has shown a top-level window since the session opened or the last
        forgetShownWindows, even one that is gone by now. The server queues a notice of every
        window shown, so none is missed however briefly it lived or however late this is
        asked. A window that was gone before its notice was read cannot be told apart by its
        process any more and counts for every pid: on a display of the test's own, only the
        programs the test started show windows. */
    bool hasShownAWindow(pid_t pid);
    /** Takes every window shown so far out of what hasShownAWindow looks at. */
    void forgetShownWindows();
    std::string titleOf(WindowId window);
    /** Whether the window asks the window manager for a title bar of its own (a native one). */
    bool asksForTitleBar(WindowId window);
    /** The window's pixels, or nothing when it is gone. */
    std::optional<juce::Image> capture(WindowId window);
    /** Sends WM_DELETE_WINDOW, as a window manager does when its close button is clicked. */
    void requestClose(WindowId window);
    /** Sends the window a message of a type no program knows. The framework reads its X
        connection only when the connection's socket turns readable, so an event that Xlib
        pulled into its queue during another call waits there for the next one to arrive;
        a window manager sends plenty, this bare server none. */
    void nudge(WindowId window);

private:
    /** Reads the notices of windows shown that the server has queued for this connection. */
    void collectShownWindows();
    void sendClientMessage(WindowId window, const char* type, long data);
    std::vector<long> readLongs(WindowId window, const char* property, long count);

    _XDisplay* display = nullptr;
    /** The process of each window shown since the last forgetShownWindows; 0 when unknown. */
    std::vector<long> shownWindowPids;
};

} // namespace programtest
