#pragma once

namespace benchmark
{

/** CPU time this process has used so far, in seconds. */
struct ProcessCpuTime
{
    double userSeconds = 0.0;
    double systemSeconds = 0.0;

    static ProcessCpuTime now();
};

} // namespace benchmark
