// The trial child's count of file operations: every change of a name
// (rename, link, unlink) and every sync passes through here on its way to
// the C library, so that the child can kill itself just before the n-th of
// them (TrialKillAt), a moment of the run that is the same at every run
// whatever the machine's load. The definitions take the place of the C
// library's in the whole process, in Qt's code too. This file includes no
// header that declares them.
#include "batch/trial/TrialHooks.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_operations{0};
std::atomic<long> g_killAt{0};
std::atomic<long> g_journalEnd{0};

// Counts one operation; the one the trial chose is never made.
void Count(const char* path)
{
    if (!g_counting.load())
        return;
    const long n = ++g_operations;
    if (path && g_journalEnd.load() == 0) {
        const std::size_t length = std::strlen(path);
        constexpr char kEnding[] = ".journal";
        if (length > sizeof kEnding &&
            std::strcmp(path + length - (sizeof kEnding - 1), kEnding) == 0)
            g_journalEnd = n;
    }
    if (n == g_killAt.load())
        std::raise(SIGKILL);
}

template <typename F> F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

void TrialStartCounting(long killAt)
{
    g_killAt = killAt;
    g_counting = true;
}

long TrialOperations()
{
    return g_operations.load();
}

long TrialJournalEnd()
{
    return g_journalEnd.load();
}

extern "C" {

int rename(const char* from, const char* to)
{
    Count(nullptr);
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

int renameat(int fromFd, const char* from, int toFd, const char* to)
{
    Count(nullptr);
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return next(fromFd, from, toFd, to);
}

int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned flags)
{
    Count(nullptr);
    static const auto next =
        Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return next(fromFd, from, toFd, to, flags);
}

int link(const char* from, const char* to)
{
    Count(nullptr);
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    return next(from, to);
}

int linkat(int fromFd, const char* from, int toFd, const char* to, int flags)
{
    Count(nullptr);
    static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return next(fromFd, from, toFd, to, flags);
}

int unlink(const char* path)
{
    Count(path);
    static const auto next = Next<int (*)(const char*)>("unlink");
    return next(path);
}

int unlinkat(int fd, const char* path, int flags)
{
    Count(path);
    static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
    return next(fd, path, flags);
}

int fsync(int fd)
{
    Count(nullptr);
    static const auto next = Next<int (*)(int)>("fsync");
    return next(fd);
}

int fdatasync(int fd)
{
    Count(nullptr);
    static const auto next = Next<int (*)(int)>("fdatasync");
    return next(fd);
}

int syncfs(int fd)
{
    Count(nullptr);
    static const auto next = Next<int (*)(int)>("syncfs");
    return next(fd);
}
}
