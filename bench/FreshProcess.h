#pragma once

// A figure measured in a process of its own: the benchmark program runs
// itself again with kFreshProcessFlag, a task's name and its arguments; the
// child does the task once and prints the figure. Memory the benchmark's
// process already holds, and tables it has built, would otherwise make
// every repetition after the first measure nothing.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

inline constexpr const char* kFreshProcessFlag = "--fresh-process";

// The task and its arguments when this process is such a child (argv[1] is
// the flag); empty otherwise.
inline std::vector<std::string> FreshProcessTask(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], kFreshProcessFlag) != 0)
        return {};
    return std::vector<std::string>(argv + 2, argv + argc);
}

// The child's answer: the figure on its standard output, exit status 0.
inline int PrintFreshProcessFigure(double figure)
{
    std::printf("%.17g\n", figure);
    std::fflush(stdout);
    return 0;
}

// Runs this program again as a child with the task and its arguments; the
// figure it printed, or NaN when it failed or printed none.
inline double MeasureInFreshProcess(const std::vector<std::string>& task)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::string> args = {"/proc/self/exe", kFreshProcessFlag};
    args.insert(args.end(), task.begin(), task.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        return kNaN;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return kNaN;
    }
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return kNaN;
    char* end = nullptr;
    const double figure = std::strtod(text.c_str(), &end);
    return end != text.c_str() ? figure : kNaN;
}
