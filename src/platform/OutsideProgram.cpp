#include "platform/OutsideProgram.h"

#include "platform/NativePath.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {
namespace {

// The argument vector as bytes, kept alive while the program is spawned.
class ArgumentBytes
{
public:
    ArgumentBytes(const QString& program, const QStringList& arguments)
    {
        m_bytes.push_back(EncodePath(program));
        for (const QString& argument : arguments)
            m_bytes.push_back(EncodePath(argument));
        for (QByteArray& bytes : m_bytes)
            m_pointers.push_back(bytes.data());
        m_pointers.push_back(nullptr);
    }
    char* const* Vector() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_bytes;
    std::vector<char*> m_pointers;
};

// The child's set-up: input from /dev/null, output as asked, its own
// folder, default signal handling and no blocked signals.
class SpawnSetup
{
public:
    SpawnSetup(const ProgramOptions& options, bool newSession)
        : m_folder(EncodePath(options.workingFolder))
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attributes);
        posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (options.quiet) {
            posix_spawn_file_actions_addopen(&m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&m_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        }
        if (!m_folder.isEmpty())
            posix_spawn_file_actions_addchdir_np(&m_actions, m_folder.constData());
        // A program that outlives this one must not hold a pipe that another
        // program reads to its end (a browser waits for its host's).
        if (newSession)
            posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (newSession)
            flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&m_attributes, flags);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child's id, or 0 when it could not be started.
    pid_t Spawn(const QString& program, const QStringList& arguments)
    {
        ArgumentBytes argv(program, arguments);
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv.Vector()[0], &m_actions, &m_attributes, argv.Vector(),
                         environ) != 0)
            return 0;
        return pid;
    }

private:
    QByteArray m_folder;
    posix_spawn_file_actions_t m_actions{};
    posix_spawnattr_t m_attributes{};
};

// Collects the child's end; its status, or nothing when it is not ours.
std::optional<int> Reap(pid_t pid, int flags)
{
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(pid, &status, flags);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    return status;
}

// Waits up to ms for the child to end; true when it did (not yet reaped).
bool WaitForEnd(pid_t pid, int ms)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&p, 1, ms);
        } while (ready < 0 && errno == EINTR);
        ::close(fd);
        return ready > 0;
    }
    // No process descriptors on this kernel: look now and then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

ProgramOutcome RunProgram(const QString& program, const QStringList& arguments,
                          const ProgramOptions& options)
{
    ProgramOutcome outcome;
    SpawnSetup setup(options, false);
    const pid_t pid = setup.Spawn(program, arguments);
    if (pid == 0)
        return outcome;
    outcome.started = true;
    if (options.timeoutMs >= 0 && !WaitForEnd(pid, options.timeoutMs)) {
        ::kill(pid, SIGKILL);
        Reap(pid, 0);
        return outcome;
    }
    const std::optional<int> status = Reap(pid, 0);
    if (status && WIFEXITED(*status)) {
        outcome.ended = true;
        outcome.exitCode = WEXITSTATUS(*status);
    }
    return outcome;
}

bool StartProgramDetached(const QString& program, const QStringList& arguments,
                          const ProgramOptions& options)
{
    SpawnSetup setup(options, true);
    const pid_t pid = setup.Spawn(program, arguments);
    if (pid == 0)
        return false;
    // No zombie is left behind whenever the program ends.
    std::thread([pid] { Reap(pid, 0); }).detach();
    return true;
}

} // namespace platform
