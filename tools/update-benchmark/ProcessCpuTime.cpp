/*
 * Reads the CPU time the process has used so far from the operating system, split into user and
 * system seconds, so the cost of some work is the difference of two readings.
 */
#include "ProcessCpuTime.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace benchmark
{

#ifdef _WIN32
namespace
{
double seconds(const FILETIME& time)
{
    // Joins the two 32-bit halves; 15,000,000 units become 1.5 seconds.
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return (double)value.QuadPart / 1.0e7; // 100 ns units
}
} // namespace

ProcessCpuTime ProcessCpuTime::now()
{
    FILETIME created, exited, kernel, user;
    // A failed call gives zero for both times.
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return {};
    return {seconds(user), seconds(kernel)};
}
#else
ProcessCpuTime ProcessCpuTime::now()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec / 1.0e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}
#endif

} // namespace benchmark
