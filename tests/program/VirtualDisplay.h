#pragma once

#include "ChildProgram.h"

#include <memory>
#include <string>

namespace programtest
{

/** A private X server (Xvfb) for one test, so that the windows of the programs under test
    are the only ones on its screen, whatever other tests show at the same time. */
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();

    /** The display name, such as ":5"; empty when the server did not come up. */
    const std::string& getName() const { return name; }

private:
    std::unique_ptr<ChildProgram> server;
    std::string name;
};

} // namespace programtest
