#include "support/TestSupport.h"

#include <QtGlobal>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <linux/sched.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace testing_support {

namespace {

QString ExistingFixture(const QString& path)
{
    if (!QFileInfo::exists(path))
        throw MissingFixture(path);
    return path;
}

} // namespace

MissingFixture::MissingFixture(const QString& path)
    : std::runtime_error("missing test fixture: " + QDir::cleanPath(path).toStdString())
{}

QString DataPath(const QString& name)
{
    return ExistingFixture(QStringLiteral(ORVANTA_TEST_DATA_DIR "/") + name);
}

QString SampleSetDir()
{
    return QDir::cleanPath(QStringLiteral(ORVANTA_SAMPLES_DIR));
}

bool HaveSampleSet()
{
    return QFileInfo(SampleSetDir()).isDir();
}

QString SamplePath(const QString& name)
{
    return ExistingFixture(SampleSetDir() + u'/' + name);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A file that cannot be opened hashes like an empty one, because ReadFile returns no bytes for
// both.
QByteArray FileHash(const QString& path)
{
    return QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256);
}

std::map<QString, QByteArray> FileHashes(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = FileHash(path);
    }
    return files;
}

QByteArray NoisyJpeg(int w, int h, quint32 seed, int quality)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// Returns the largest gap in one colour channel: (10, 20, 30) against (12, 20, 25) gives 5. The
// loops run over a's size, so b must be at least as large.
int LargestDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

int ChangedBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return -1;
    int changed = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        changed += a[i] != b[i];
    return changed;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

TempDir::TempDir() = default;

QString TempDir::Copy(const QString& source, const QString& name) const
{
    const QString target = File(name.isEmpty() ? QFileInfo(source).fileName() : name);
    // QFile::copy does not overwrite, and it carries over the source's permissions, so an old
    // target goes first and the copy of a read-only fixture is made writable.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return {};
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

QStringList TempDir::Entries() const
{
    return QDir(Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

std::pair<QString, QString> TempDir::MakeHostileFiles() const
{
    const QString fifo = File(QStringLiteral("pipe.jpg"));
    const QString zero = File(QStringLiteral("zero.jpg"));
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0644) != 0 ||
        !QFile::link(QStringLiteral("/dev/zero"), zero))
        return {};
    return {fifo, zero};
}

namespace {

QStringList g_warnings;

void CatchWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

} // namespace

WarningCatcher::WarningCatcher()
{
    g_warnings.clear();
    m_previous = reinterpret_cast<void*>(qInstallMessageHandler(&CatchWarning));
}

WarningCatcher::~WarningCatcher()
{
    qInstallMessageHandler(reinterpret_cast<QtMessageHandler>(m_previous));
}

const QStringList& WarningCatcher::Warnings() const
{
    return g_warnings;
}

bool AgeFile(const QString& path, int seconds)
{
    timespec times[2] = {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

namespace {

qint64 ChangedNs(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

} // namespace

// File times can advance in coarse steps, so two writes in quick succession may carry the same
// change time. A probe beside the file is rewritten until its change time is later than the
// file's, for up to 10000 tries with 1 ms pauses. If the file cannot be examined, the result is
// false without a try.
bool WaitPastChangeTime(const QString& path)
{
    const qint64 changed = ChangedNs(path);
    const QString probe = path + QStringLiteral(".tick");
    bool moved = false;
    for (int i = 0; i < 10000 && !moved && changed >= 0; ++i) {
        moved = WriteFile(probe, "tick") && ChangedNs(probe) > changed;
        if (!moved)
            ::usleep(1000);
    }
    QFile::remove(probe);
    return moved;
}

// Replaces the bytes in place so that size, access time and modification time stay the same while
// the change time moves on. The times are restored after the write, which would otherwise leave a
// new modification time.
bool RewriteKeepingTimes(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before
    {
    };
    if (::stat(native.constData(), &before) != 0 || before.st_size != bytes.size() ||
        !WaitPastChangeTime(path))
        return false;
    const int fd = ::open(native.constData(), O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    const bool timed = ::futimens(fd, times) == 0;
    ::close(fd);
    return written && timed;
}

// The child is reaped, so its number names no process until the system gives it out again.
int GonePid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// With set_tid, clone3 gives the child the requested number; the kernel demands a privilege and a
// number not in use, and on failure 0 is returned. With no flags set the child is a copy as from
// fork, and it pauses until EndTakenProcess kills it.
int TakeProcessId(int pid)
{
    struct clone_args args
    {
    };
    pid_t wanted = pid;
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<std::uint64_t>(&wanted);
    args.set_tid_size = 1;
    const long child = ::syscall(SYS_clone3, &args, sizeof args);
    if (child == 0) {
        for (;;)
            ::pause();
    }
    return child > 0 ? int(child) : 0;
}

// Reaping frees the number again. The 0 that TakeProcessId returns on failure must not be passed
// in: kill takes it as the caller's own process group.
void EndTakenProcess(int pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Makes a process whose main thread has ended while a second thread keeps it alive, so /proc shows
// it as 'Z'. The second thread blocks on a pipe and exits the process once the write end, returned
// with the pid, is closed. The child closes its own copy of that end first; otherwise its read
// would never see the end of the pipe.
EndingChild StartEndingChild(const std::function<void()>& prepare)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[1]);
        if (prepare)
            prepare();
        static int readEnd = ends[0];
        pthread_t last;
        const auto wait = [](void*) -> void* {
            char c;
            while (::read(readEnd, &c, 1) > 0) {
            }
            ::_exit(0);
        };
        if (::pthread_create(&last, nullptr, wait, nullptr) != 0)
            ::_exit(1);
        // The main thread alone ends, without unwinding through the test.
        ::syscall(SYS_exit, 0);
    }
    ::close(ends[0]);
    if (child < 0) {
        ::close(ends[1]);
        return {};
    }
    // It stands for such a program once its main thread has ended.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(child);
    for (int tries = 0; tries < 1000; ++tries) {
        QFile file(stat);
        const QByteArray line = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // The command name stands in parentheses and may contain some itself, so the last one
        // counts: in "12 (a) b) Z 1" the state is two characters after it.
        const qsizetype close = line.lastIndexOf(')');
        if (close > 0 && close + 2 < line.size() && line[close + 2] == 'Z')
            return {int(child), ends[1]};
        QThread::msleep(10);
    }
    ::close(ends[1]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return {};
}

long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // A line such as "VmHWM: 5120 kB" gives 5120, since stol skips leading blanks and stops at the
    // unit.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Sets the peak back to the memory now in use, so that PeakResidentKb then measures from here.
void ResetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

StandInProgram::StandInProgram(const QString& name, int exitCode, int sleepSeconds)
    : m_name(name), m_savedPath(qgetenv("PATH"))
{
    const QString log = m_dir.File(QStringLiteral("arguments.log"));
    // The script appends one argument per line, then sleeps and exits with the given code. The
    // redirection creates the log even for a run without arguments, which WaitForRun relies on.
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                              QFile::encodeName(log) + "'\nsleep " +
                              QByteArray::number(sleepSeconds) + "\nexit " +
                              QByteArray::number(exitCode) + "\n";
    WriteFile(Path(), script);
    QFile::setPermissions(Path(), QFile::permissions(Path()) | QFileDevice::ExeOwner);
    qputenv("PATH", QFile::encodeName(m_dir.Path()) + ':' + m_savedPath);
}

StandInProgram::~StandInProgram()
{
    qputenv("PATH", m_savedPath);
}

QString StandInProgram::Path() const
{
    return m_dir.File(m_name);
}

// Several runs add up in one log, and empty arguments are lost in the split.
QStringList StandInProgram::Arguments() const
{
    const QString text = QString::fromUtf8(ReadFile(m_dir.File(QStringLiteral("arguments.log"))));
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// Looks every 50 ms and once more at the end: a timeout of 120 checks at about 0, 50, 100 and 150
// ms.
bool StandInProgram::WaitForRun(int timeoutMs) const
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (QFileInfo::exists(m_dir.File(QStringLiteral("arguments.log"))))
            return true;
        QThread::msleep(50);
    }
    return QFileInfo::exists(m_dir.File(QStringLiteral("arguments.log")));
}

// A get prints the first line of the file named after the key, or '' when there is none, and is
// not logged. Another call is logged as one line with a tab after each argument; then a match with
// failingKey exits with 1, and with keeps a set stores its fourth argument where a later get reads
// it.
QByteArray GsettingsStandIn(const QString& log, const QString& valuesFolder,
                            const QString& failingKey, bool keeps)
{
    const QByteArray values = QFile::encodeName(valuesFolder);
    // Shell built-ins only: some tests leave nothing else on PATH.
    QByteArray script = "#!/bin/sh\nif [ \"$1\" = get ]; then\n  if [ -f '" + values +
                        "'/\"$3\" ]; then read -r v < '" + values +
                        "'/\"$3\"; printf '%s\\n' \"$v\"; else echo \"''\"; fi\n"
                        "  exit 0\nfi\n"
                        "for a in \"$@\"; do printf '%s\\t' \"$a\"; done >> '" +
                        QFile::encodeName(log) + "'\necho >> '" + QFile::encodeName(log) + "'\n";
    if (!failingKey.isEmpty())
        script += "[ \"$3\" = '" + failingKey.toUtf8() + "' ] && exit 1\n";
    if (keeps)
        script += "[ \"$1\" = set ] && printf '%s\\n' \"$4\" > '" + values + "'/\"$3\"\n";
    return script + "exit 0\n";
}

} // namespace testing_support
