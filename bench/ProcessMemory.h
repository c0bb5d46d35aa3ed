#pragma once

#include <cstring>
#include <fstream>
#include <string>

// A line of /proc/self/status in KB: "VmHWM:" the peak resident memory,
// "VmRSS:" the resident memory now; 0 when it is not there.
inline long ProcessStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length));
    return 0;
}

// Starts a new resident peak (VmHWM) from the memory held now.
inline void ResetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// How far work raised the resident peak above the memory held before it, in
// MB. Memory the process freed before and work takes again reads as
// nothing: measured in a fresh process (FreshProcess.h), every byte counts.
template <typename Work> double PeakGrowthMb(Work&& work)
{
    ResetResidentPeak();
    const long before = ProcessStatusKb("VmHWM:");
    work();
    return double(ProcessStatusKb("VmHWM:") - before) / 1024.0;
}
