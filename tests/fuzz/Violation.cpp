/*
 * Sends broken rules to one handler shared by the whole process; a replacement stays in force
 * until the next call, and null brings back the aborting default.
 */
#include "fuzz/Violation.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz
{

namespace
{

void abortOnViolation(const char* rule)
{
    std::fprintf(stderr, "fuzz rule broken: %s\n", rule);
    std::abort();
}

ViolationHandler currentHandler = abortOnViolation;

} // namespace

void setViolationHandler(ViolationHandler handler)
{
    currentHandler = handler != nullptr ? handler : abortOnViolation;
}

void expect(bool holds, const char* rule)
{
    if (!holds)
        currentHandler(rule);
}

} // namespace fuzz
