#include "VirtualDisplay.h"

#include <csignal>

namespace programtest
{

namespace
{
// Starting Xvfb takes well under a second; a loaded machine may need many times that.
constexpr int startTimeoutMs = 30000;
constexpr int stopTimeoutMs = 10000;
} // namespace

VirtualDisplay::VirtualDisplay()
{
    // -displayfd picks a free display number and writes it to standard output once the
    // server accepts connections.
    server = std::make_unique<ChildProgram>(std::vector<std::string>{"Xvfb", "-displayfd", "1",
                                                                     "-screen", "0", "1280x1024x24",
                                                                     "-nolisten", "tcp"},
                                            ChildProgram::Environment{});
    if (const auto number = server->waitForFirstLine(startTimeoutMs))
        name = ":" + *number;
}

VirtualDisplay::~VirtualDisplay()
{
    server->sendSignal(SIGTERM);
    server->waitForExit(stopTimeoutMs);
}

} // namespace programtest
