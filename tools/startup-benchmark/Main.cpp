// Starts each of two GUI programs several times, one start at a time, and prints the median
// time to its first window and its median peak memory, side by side with their ratio.
// Usage: startup-benchmark <runs> <name>=<program> <name>=<program>   (needs DISPLAY)
#include "StartupProbe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct Subject
{
    std::string name, program;
    std::vector<double> milliseconds, megabytes;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool parseSubject(const std::string& argument, Subject& subject)
{
    const auto equals = argument.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    subject.name = argument.substr(0, equals);
    subject.program = argument.substr(equals + 1);
    return true;
}

bool measure(StartupProbe& probe, Subject& subject)
{
    const auto sample = probe.measure(subject.program);
    if (!sample)
    {
        std::fprintf(stderr, "%s: no window shown, or it did not close\n", subject.program.c_str());
        return false;
    }
    subject.milliseconds.push_back(sample->millisecondsToWindow);
    subject.megabytes.push_back((double)sample->peakKilobytes / 1024.0);
    return true;
}

void printRow(const char* what, double first, double second)
{
    std::printf("%-24s %12.1f %12.1f %8.2f\n", what, first, second, first / second);
}

} // namespace

int main(int argc, char** argv)
{
    const char* displayName = std::getenv("DISPLAY");
    std::vector<Subject> subjects(2);
    const int runs = argc == 4 ? std::atoi(argv[1]) : 0;
    if (runs < 1 || displayName == nullptr || !parseSubject(argv[2], subjects[0]) ||
        !parseSubject(argv[3], subjects[1]))
    {
        std::fprintf(stderr, "usage: startup-benchmark <runs> <name>=<program> <name>=<program>"
                             " (with DISPLAY set)\n");
        return 2;
    }

    StartupProbe probe(displayName);
    if (!probe.isOpen())
    {
        std::fprintf(stderr, "cannot open display %s\n", displayName);
        return 2;
    }

    // Alternating runs share out whatever else the machine is doing.
    for (int run = 0; run < runs; ++run)
        for (auto& subject : subjects)
            if (!measure(probe, subject))
                return 1;

    std::printf("%-24s %12s %12s %8s\n", "median of runs", subjects[0].name.c_str(),
                subjects[1].name.c_str(), "ratio");
    printRow("time to window (ms)", median(subjects[0].milliseconds),
             median(subjects[1].milliseconds));
    printRow("peak memory (MiB)", median(subjects[0].megabytes), median(subjects[1].megabytes));
    return 0;
}
