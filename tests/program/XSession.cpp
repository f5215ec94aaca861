#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace programtest
{

namespace
{

/** The windows looked at belong to other processes and may be destroyed between two calls:
    the errors that follow are expected and must not end the test. */
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

/** The test process runs the framework too, and the framework installs an error handler of
    its own that prints every error: this one puts the silent handler back for one call. */
class SilencedErrors
{
public:
    SilencedErrors()
        : previous(XSetErrorHandler(ignoreError))
    {
    }
    ~SilencedErrors() { XSetErrorHandler(previous); }

private:
    XErrorHandler previous;
};

int channelShift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

XSession::XSession(const std::string& displayName)
{
    const SilencedErrors silenced;
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return;

    // A window manager creates these when it starts. The framework looks them up only if
    // they exist when a program connects, and otherwise ignores a close request: so they
    // must exist before any program under test starts on this bare server.
    for (const char* atom :
         {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "_MOTIF_WM_HINTS"})
        XInternAtom(display, atom, False);
    // A notice of every window that is shown (mapped) at the top level.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
}

XSession::~XSession()
{
    if (display != nullptr)
        XCloseDisplay(display);
}

std::vector<XSession::WindowId> XSession::shownWindowsOf(pid_t pid)
{
    const SilencedErrors silenced;
    std::vector<WindowId> result;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return result;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        if (readLongs(children[i], "_NET_WM_PID", 1) == std::vector<long>{pid})
            result.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return result;
}

void XSession::collectShownWindows()
{
    const SilencedErrors silenced;
    // The round trip brings in every notice the server sent before it.
    XSync(display, False);
    while (XPending(display) > 0)
    {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect)
            continue;
        const auto pid = readLongs(event.xmap.window, "_NET_WM_PID", 1);
        shownWindowPids.push_back(pid.size() == 1 ? pid[0] : 0);
    }
}

bool XSession::hasShownAWindow(pid_t pid)
{
    collectShownWindows();
    for (const auto shownBy : shownWindowPids)
        if (shownBy == pid || shownBy == 0)
            return true;
    return false;
}

void XSession::forgetShownWindows()
{
    collectShownWindows();
    shownWindowPids.clear();
}

std::vector<long> XSession::readLongs(WindowId window, const char* property, long count)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    const Atom name = XInternAtom(display, property, True);
    if (name != None &&
        XGetWindowProperty(display, window, name, 0, count, False, AnyPropertyType, &type, &format,
                           &items, &remaining, &data) == Success &&
        data != nullptr && format == 32)
    {
        // Xlib hands 32-bit properties over as longs.
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

bool XSession::asksForTitleBar(WindowId window)
{
    const SilencedErrors silenced;
    // Motif hints: flags, functions, decorations, ...; decoration bit 8 is the title bar.
    constexpr long decorationsFlag = 2, titleDecoration = 8;
    const auto hints = readLongs(window, "_MOTIF_WM_HINTS", 3);
    return hints.size() == 3 && (hints[0] & decorationsFlag) != 0 &&
           (hints[2] & titleDecoration) != 0;
}

std::string XSession::titleOf(WindowId window)
{
    const SilencedErrors silenced;
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"})
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024,
                               False, AnyPropertyType, &type, &format, &items, &remaining,
                               &data) == Success &&
            data != nullptr && format == 8)
            title.assign(reinterpret_cast<const char*>(data), items);
        if (data != nullptr)
            XFree(data);
        if (!title.empty())
            return title;
    }
    return {};
}

std::optional<juce::Image> XSession::capture(WindowId window)
{
    const SilencedErrors silenced;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return std::nullopt;

    XImage* pixels = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                               (unsigned)attributes.height, AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return std::nullopt;

    const int redShift = channelShift(pixels->red_mask);
    const int greenShift = channelShift(pixels->green_mask);
    const int blueShift = channelShift(pixels->blue_mask);
    juce::Image image(juce::Image::RGB, attributes.width, attributes.height, false);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto pixel = XGetPixel(pixels, x, y);
            image.setPixelAt(x, y,
                             juce::Colour((juce::uint8)((pixel & pixels->red_mask) >> redShift),
                                          (juce::uint8)((pixel & pixels->green_mask) >> greenShift),
                                          (juce::uint8)((pixel & pixels->blue_mask) >> blueShift)));
        }
    XDestroyImage(pixels);
    return image;
}

void XSession::sendClientMessage(WindowId window, const char* type, long data)
{
    const SilencedErrors silenced;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = data;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void XSession::requestClose(WindowId window)
{
    sendClientMessage(window, "WM_PROTOCOLS",
                      (long)XInternAtom(display, "WM_DELETE_WINDOW", False));
}

void XSession::nudge(WindowId window)
{
    sendClientMessage(window, "PIVLEN_TEST_NUDGE", 0);
}

} // namespace programtest
