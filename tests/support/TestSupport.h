#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <utility>

namespace testing_support {

// A fixture of tests/data (a file or folder). A missing one ends the test at
// once with a failure that names its path, rather than letting the code under
// test meet an empty file and fail further on, or wait for a picture that
// never comes.
QString DataPath(const QString& name);

// The full sample set kept beside a checkout, if there is one. Only the runs
// over every sample read it; they skip without it (SKIP_WITHOUT_SAMPLE_SET).
bool HaveSampleSet();
QString SampleSetDir();
// A picture of the full sample set; missing, it fails as DataPath does.
QString SamplePath(const QString& name);

// Thrown by DataPath and SamplePath; the test framework reports it as the
// test's failure.
class MissingFixture : public std::runtime_error
{
public:
    explicit MissingFixture(const QString& path);
};

QByteArray ReadFile(const QString& path);
// The SHA-256 of the file's bytes: equal bytes, equal hash.
QByteArray FileHash(const QString& path);
// Every file below folder, hidden ones too: its path relative to folder ->
// the hash of its bytes (what a test compares before and after a job).
std::map<QString, QByteArray> FileHashes(const QString& folder);
// A JPEG of noise (at quality 90 unless asked): distinct for each seed, slow
// to resize, and large for its size.
QByteArray NoisyJpeg(int w, int h, quint32 seed, int quality = 90);
bool WriteFile(const QString& path, const QByteArray& bytes);
// Sets a file's or folder's modification time that many seconds back; false
// when it cannot.
bool AgeFile(const QString& path, int seconds);

// Waits until the system's clock for change times (which ticks coarser than
// a nanosecond) has moved on from the file's change time, so that a change
// to the file now shows in it; false when it never does.
bool WaitPastChangeTime(const QString& path);
// What a copy that keeps the times (cp --preserve=timestamps) does over a
// file: bytes of the same size written into the same file, its access and
// modification times put back, once a change shows in the change time (the
// one trace left). False when the bytes are not of the file's size or a
// step fails.
bool RewriteKeepingTimes(const QString& path, const QByteArray& bytes);

// A process id that no process has: a child that has ended and been reaped.
int GonePid();
// A child that takes the id pid (as another process does after a restart)
// and sleeps until EndTakenProcess; 0 when the id cannot be given (it is
// taken, or this process may not choose ids).
int TakeProcessId(int pid);
void EndTakenProcess(int pid);

// A child whose main thread has ended (a zombie's state) while another of its
// threads waits on a pipe: a program killed while a call of another thread
// (a rename, a flush) has not returned, its files still open. prepare runs in
// the child first. Closing hold lets the last thread end; the child is then
// a zombie until waited for. pid is 0 when no such child could be made.
struct EndingChild
{
    int pid = 0;
    int hold = -1;
};
EndingChild StartEndingChild(const std::function<void()>& prepare = {});

// The peak resident memory of this process in KB (VmHWM), and a fresh start
// of it from the memory held now.
long PeakResidentKb();
void ResetResidentPeak();

// The largest difference of one colour channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b);

// How many bytes of two files of the same length differ; -1 when their
// lengths differ.
int ChangedBytes(const QByteArray& a, const QByteArray& b);

// A fresh folder for one test, removed at its end.
class TempDir
{
public:
    TempDir();
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    // Copies a sample (or any file) in under the given name (default: same name).
    QString Copy(const QString& source, const QString& name = {}) const;
    // Every entry of the folder, hidden ones too, by name.
    QStringList Entries() const;
    // A FIFO and a link to /dev/zero under picture names ("pipe.jpg", "zero.jpg"):
    // files no reader may wait on or read to the end.
    std::pair<QString, QString> MakeHostileFiles() const;

private:
    QTemporaryDir m_dir;
};

// A stand-in for an outside program, first on PATH while it lives: a shell
// script of that name that appends its arguments, one a line, to a log and
// ends with exitCode, after sleepSeconds.
class StandInProgram
{
public:
    explicit StandInProgram(const QString& name, int exitCode = 0, int sleepSeconds = 0);
    ~StandInProgram();
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    QString Path() const;
    // The arguments of every run so far, one after the other.
    QStringList Arguments() const;
    // Waits until a run wrote its arguments; false at the deadline.
    bool WaitForRun(int timeoutMs = 5000) const;

private:
    TempDir m_dir;
    QString m_name;
    QByteArray m_savedPath;
};

// The text of a stand-in gsettings: each call but "get" appends its
// arguments, apart by tabs, as one line to log; "set" fails for failingKey
// (when given) and, when the stand-in keeps values, stores the value in
// valuesFolder, where "get" reads it back as gsettings prints it. One that
// does not keep them is a desktop without its settings service.
QByteArray GsettingsStandIn(const QString& log, const QString& valuesFolder,
                            const QString& failingKey = {}, bool keeps = true);

// The bytes of a byte array, as the readers take them.
inline std::span<const std::byte> Bytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::byte*>(bytes.constData()), std::size_t(bytes.size())};
}

// Collects the warnings logged while it lives (one at a time).
class WarningCatcher
{
public:
    WarningCatcher();
    ~WarningCatcher();
    const QStringList& Warnings() const;

private:
    void* m_previous = nullptr;
};

} // namespace testing_support

// Skips the current test when the full sample set is not beside the checkout.
#define SKIP_WITHOUT_SAMPLE_SET()                                                                  \
    do {                                                                                           \
        if (!testing_support::HaveSampleSet())                                                     \
            GTEST_SKIP() << "no sample set at " << testing_support::SampleSetDir().toStdString();  \
    } while (false)
