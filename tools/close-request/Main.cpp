// Stands in for a window manager's close button on a bare X server, where none runs:
//
//   close-request WINDOW_ID    sends the window WM_DELETE_WINDOW (a WM_PROTOCOLS client
//                              message), as a window manager does when the window's close
//                              button is clicked (decimal, as xdotool prints it, or 0x...).
//                              xdotool's "windowclose" destroys the window instead, which the
//                              program never hears as a request.
//   close-request --hold-atoms makes the protocol atoms a window manager makes at its start,
//                              prints "ready" once the server has them and keeps them until
//                              it is ended. Start it before the program:
//                              the framework looks them up once, at its start, and only takes
//                              those that exist; without them it knows no close request.
//                              Holding its connection open keeps the server from resetting
//                              (and forgetting them) between the programs it runs.
#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{

int holdAtoms(Display* display)
{
    for (const char* name :
         {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "_MOTIF_WM_HINTS"})
        XInternAtom(display, name, False);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

int requestClose(Display* display, const char* windowId)
{
    char* end = nullptr;
    const auto window = (Window)std::strtoul(windowId, &end, 0);
    if (end == windowId || *end != '\0' || window == 0)
    {
        std::fprintf(stderr, "close-request: not a window id: %s\n", windowId);
        return 2;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    return sent ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: close-request WINDOW_ID | --hold-atoms\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "close-request: cannot open the display\n");
        return 1;
    }
    const int result = std::strcmp(argv[1], "--hold-atoms") == 0 ? holdAtoms(display)
                                                                 : requestClose(display, argv[1]);
    XCloseDisplay(display);
    return result;
}
