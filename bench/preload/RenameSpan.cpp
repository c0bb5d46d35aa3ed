// Preloaded (LD_PRELOAD) into both sides of the move benchmark, our run in a
// process of its own and mv, so that both are timed alike over the renames of
// the files they move: from the start of the first rename of a file under
// the folder that ORVANTA_RENAME_FROM names (by its path, or by a handle of
// its folder and its name) to the end of the last one
// (CLOCK_MONOTONIC, ns). What a side does before and after (starting,
// reading its folders or arguments, its journal's set-up, writing its
// settings, ending) falls outside on both. Read in the process through
// RenameSpanNs, and written at its end ("<first> <last>") to the file that
// ORVANTA_RENAME_SPAN_FILE names.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long long> g_first{0};
std::atomic<long long> g_last{0};

long long Now()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

const char* Folder()
{
    static const char* const folder = getenv("ORVANTA_RENAME_FROM");
    return folder;
}

// Whether path is the folder the benchmark named or under it.
bool Under(const char* path, bool itself)
{
    const char* folder = Folder();
    const size_t length = strlen(folder);
    return strncmp(path, folder, length) == 0 &&
           (path[length] == '/' || (itself && path[length] == '\0'));
}

// For a rename that names its file by a folder's handle: whether each
// handle (by its number) is of a folder at or under the benchmark's,
// looked up once while the handle is open (close forgets it), so that the
// look-up does not weigh on the side timed.
constexpr int kHandles = 1024;
std::atomic<signed char> g_handleCounts[kHandles];

bool HandleCounts(int handle)
{
    if (handle < 0 || handle >= kHandles)
        return false;
    signed char known = g_handleCounts[handle].load();
    if (known == 0) {
        char link[64];
        char path[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
        const ssize_t n = readlink(link, path, sizeof path - 1);
        path[n > 0 ? n : 0] = '\0';
        known = n > 0 && Under(path, true) ? 1 : -1;
        g_handleCounts[handle].store(known);
    }
    return known > 0;
}

// Whether the rename moves a file under the folder the benchmark named.
bool Counts(int fromFolder, const char* from)
{
    if (!Folder() || !from)
        return false;
    if (from[0] == '/')
        return Under(from, false);
    return fromFolder != AT_FDCWD && HandleCounts(fromFolder);
}

template <typename Rename> int Timed(bool counts, Rename rename)
{
    if (!counts)
        return rename();
    long long none = 0;
    g_first.compare_exchange_strong(none, Now());
    const int result = rename();
    g_last.store(Now());
    return result;
}

template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void WriteSpan()
{
    const char* path = getenv("ORVANTA_RENAME_SPAN_FILE");
    if (!path || g_first.load() == 0)
        return;
    if (FILE* file = fopen(path, "w")) {
        fprintf(file, "%lld %lld\n", g_first.load(), g_last.load());
        fclose(file);
    }
}

} // namespace

extern "C" {

// The span so far: its first start and its last end; 0 and 0 before the
// first rename that counts.
void RenameSpanNs(long long* first, long long* last)
{
    *first = g_first.load();
    *last = g_last.load();
}

int close(int handle)
{
    static const auto next = Next<int (*)(int)>("close");
    if (handle >= 0 && handle < kHandles)
        g_handleCounts[handle].store(0);
    return next(handle);
}

int rename(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return Timed(Counts(AT_FDCWD, from), [&] { return next(from, to); });
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return Timed(Counts(fromFolder, from), [&] { return next(fromFolder, from, toFolder, to); });
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    static const auto next =
        Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return Timed(Counts(fromFolder, from),
                 [&] { return next(fromFolder, from, toFolder, to, flags); });
}
}
