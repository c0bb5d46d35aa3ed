// Batch jobs under faults, over real files, with every file checked by the
// hash of its bytes afterwards: kills at ten moments spread over a run's file
// operations (a child process running the job kills itself just before one,
// then what the program's next start does puts its folders right), a disk that fills up during a
// run, and pictures another program replaces while a run writes over the pictures. Nothing may be
// lost: every picture's bytes stay in a visible file, nothing half-written stays under a picture's
// name, no interim or temporary name outlives the recovery, and companions keep their picture's
// name. Each trial set prints its figures (trials, files checked, files lost).
#include "base/PhotoScope.h"
#include "batch/BatchProgress.h"
#include "batch/BatchRunner.h"
#include "batch/CopyMovePictures.h"
#include "batch/PictureJobs.h"
#include "batch/ResizeRun.h"
#include "browser/PhotoList.h"
#include "metadata/JpegCodec.h"
#include "platform/WriteJournal.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::DataPath;
using testing_support::FileHash;
using testing_support::FileHashes;
using testing_support::NoisyJpeg;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr int kTrials = 12;
// The kill trials kill each run at this many moments spread over its file operations.
constexpr int kMoments = 10;

using Hashes = std::map<QString, QByteArray>;

QByteArray Png(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(QRandomGenerator(seed).generate()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// How many of the hashes of want are found nowhere in have.
int Missing(const Hashes& want, const std::vector<Hashes>& have)
{
    std::multiset<QByteArray> found;
    for (const auto& files : have)
        for (const auto& [path, hash] : files)
            found.insert(hash);
    int missing = 0;
    for (const auto& [path, hash] : want) {
        const auto it = found.find(hash);
        if (it == found.end())
            ++missing;
        else
            found.erase(it);
    }
    return missing;
}

// Names the sweep must have tidied away.
QStringList Leftovers(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(QLatin1String(".~ov")))
            names << it.filePath();
    }
    return names;
}

QString Title(const char* prefix, int i)
{
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
}

// A folder of count pictures with an XMP sidecar each and a "PS" copy of
// every third; of, when given, the fixture the pictures are made of.
void MakeAlbum(const QString& folder, int count, const QString& of = QStringLiteral("DSCN0010.jpg"))
{
    QDir().mkpath(folder + QStringLiteral("/PS"));
    const QByteArray picture = ReadFile(DataPath(of));
    for (int i = 1; i <= count; ++i) {
        const QString title = Title("img_", i);
        const QByteArray tail = QByteArray::number(i);
        WriteFile(folder + u'/' + title + ".jpg", picture + tail);
        WriteFile(folder + u'/' + title + ".xmp", "<x:xmpmeta>" + tail);
        if (i % 3 == 0)
            WriteFile(folder + "/PS/" + title + ".jpg", picture + "ps" + tail);
    }
}

// A picture and its companions by their paths before a run, under the
// folder (the target's files under "T/").
struct Unit
{
    QString picture;
    QStringList companions;
};

std::vector<Unit> AlbumUnits(int count, const QString& under = {})
{
    std::vector<Unit> units;
    for (int i = 1; i <= count; ++i) {
        const QString title = under + Title("img_", i);
        Unit unit{title + ".jpg", {title + ".xmp"}};
        if (i % 3 == 0)
            unit.companions << under + "PS/" + Title("img_", i) + ".jpg";
        units.push_back(unit);
    }
    return units;
}

// The file whose bytes were those of hash, by its path.
QString PathOfHash(const Hashes& files, const QByteArray& hash)
{
    for (const auto& [path, h] : files)
        if (h == hash)
            return path;
    return {};
}

QString FolderPart(const QString& path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

// The units whose picture is somewhere but a companion is not beside it
// under its title (a "PS" copy in the "PS" folder beside it), each named
// with where its files are.
QStringList Apart(const std::vector<Unit>& units, const Hashes& before, const Hashes& after)
{
    QStringList apart;
    for (const Unit& unit : units) {
        const QString now = PathOfHash(after, before.at(unit.picture));
        const QString title = now.mid(FolderPart(now).size()).section(u'.', 0, 0);
        QStringList where{unit.picture + " → " + now};
        bool together = !now.isEmpty();
        for (const QString& companion : unit.companions) {
            const QString at = PathOfHash(after, before.at(companion));
            const QString file = companion.mid(FolderPart(companion).size());
            const QString ending = file.mid(file.indexOf(u'.'));
            const QString want = FolderPart(companion).endsWith(QLatin1String("PS/"))
                                     ? QString(FolderPart(now) + "PS/" + title + ending)
                                     : QString(FolderPart(now) + title + ending);
            together = together && at == want;
            where << companion + " → " + at;
        }
        if (!together)
            apart << where.join(u',');
    }
    return apart;
}

// How many units' pictures now have a name that the run gives (isNew: by
// the path before and now).
int NewlyNamed(const std::vector<Unit>& units, const Hashes& before, const Hashes& after,
               const std::function<bool(const QString&, const QString&)>& isNew)
{
    int named = 0;
    for (const Unit& unit : units)
        named += isNew(unit.picture, PathOfHash(after, before.at(unit.picture))) ? 1 : 0;
    return named;
}

// The files of a folder, and those of the target under "T/".
Hashes FilesOf(const QString& folder, const QString& target)
{
    Hashes files = FileHashes(folder);
    if (!target.isEmpty())
        for (const auto& [path, hash] : FileHashes(target))
            files["T/" + path] = hash;
    return files;
}

// What a run left: the files before it and after it (and the recovery),
// the files another program made between the kill and the next start, and
// the units it reported done (-1: it was killed and reported nothing).
struct Outcome
{
    QString folder;
    Hashes before;
    Hashes after;
    Hashes strays;
    int done = -1;
};

struct ChildRun
{
    bool killed = false;
    int done = -1;
    long operations = 0;
    long journalEnd = 0;
    qint64 pid = 0;
};

// Runs the job in the child, killed just before its file operation killAt
// (0: never).
ChildRun RunChild(const QStringList& arguments, long killAt)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_TRIAL_KILL_AT"), QString::number(killAt));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(ORVANTA_TRIAL_CHILD), arguments);
    ChildRun run;
    EXPECT_TRUE(child.waitForStarted(10000));
    run.pid = child.processId();
    EXPECT_TRUE(child.waitForFinished(120000));
    run.killed = child.exitStatus() == QProcess::CrashExit;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2 && words[0] == "done")
            run.done = words[1].toInt();
        if (words.size() == 3 && words[0] == "operations") {
            run.operations = words[1].toLong();
            run.journalEnd = words[2].toLong();
        }
    }
    if (!run.killed) {
        EXPECT_EQ(child.exitCode(), 0) << arguments.join(u' ').toStdString();
    }
    return run;
}

// Runs the job in a child killed just before its file operation killAt, and
// does not wait for it: once killed it stays a zombie, its id taken, until
// it is waited for (Reap). Its id; 0 when it could not be started.
pid_t StartUnreaped(const QStringList& arguments, long killAt)
{
    std::vector<QByteArray> words{QByteArray(ORVANTA_TRIAL_CHILD)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    QByteArray kill = "ORVANTA_TRIAL_KILL_AT=" + QByteArray::number(qlonglong(killAt));
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ORVANTA_TRIAL_KILL_AT=", 22) != 0)
            envp.push_back(*e);
    envp.push_back(kill.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return 0;
    // Ended, seen without being waited for.
    siginfo_t info{};
    EXPECT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(info.si_code, CLD_KILLED) << "killed before operation " << killAt;
    return pid;
}

void Reap(pid_t pid)
{
    ::waitpid(pid, nullptr, 0);
}

// Whether this process can give a process a chosen id (TakeProcessId).
bool CanTakeIds()
{
    const pid_t taken = testing_support::TakeProcessId(testing_support::GonePid());
    if (taken == 0)
        return false;
    testing_support::EndTakenProcess(taken);
    return true;
}

struct Tally
{
    int trials = 0;
    int checked = 0;
    int lost = 0;
    void Print(const char* what) const
    {
        std::printf("fault trials, %s: %d trials, %d files checked by hash, %d lost\n", what,
                    trials, checked, lost);
    }
};

enum class Target
{
    None,
    SameDisk,
    OtherDisk // a tmpfs of its own: the move copies and deletes
};

using Make = std::function<void(const QString& folder, const QString& target)>;
using Check = std::function<int(const Outcome&)>;

// How the killed writer's id stands when the next start looks.
enum class WriterId
{
    Ended,  // no process has it
    Zombie, // the writer killed, not yet waited for by its parent
    Reused, // given again to a process that runs (as after a restart)
};

// What another program does between the kill and the next start: it may
// rename the folders (given by reference) and returns the files it made, by
// their paths as FilesOf gives them.
using Meanwhile = std::function<Hashes(QString& folder, QString& target)>;

// Kill trials of one job: a whole run first, which counts its file
// operations (and is checked as any), then a run killed at each of
// kMoments moments spread over them, the first before the first operation
// and the last after every operation but the journal's removal at the end.
// After each kill (and what another program does meanwhile, when given),
// what the program's next start does puts the folders right, with the
// killed writer's id as id says; then no journal of the killed run and no
// interim or temporary name may be left, and check gets the files before
// and after.
void KillTrials(const char* job, const Make& make, Target where, const Check& check,
                WriterId id = WriterId::Ended, const Meanwhile& meanwhile = {})
{
    if (where == Target::OtherDisk) {
        testing_support::ScratchMount probe(1 << 20);
        if (!probe.Mounted())
            GTEST_SKIP() << probe.SkipReason().toStdString();
    }
    if (id == WriterId::Reused && !CanTakeIds())
        GTEST_SKIP() << "this process may not give a process a chosen id";
    // Made first, so that every run counts the same operations.
    QDir().mkpath(platform::WriteJournalFolder());
    Tally tally;
    const auto trial = [&](long killAt) {
        TempDir dir;
        QString folder = dir.File(QStringLiteral("album"));
        std::optional<testing_support::ScratchMount> disk;
        QString target;
        if (where == Target::OtherDisk) {
            disk.emplace(256 << 20);
            target = disk->Path();
        } else if (where == Target::SameDisk) {
            target = dir.File(QStringLiteral("target"));
            QDir().mkpath(target);
        }
        make(folder, target);
        Outcome outcome{folder, FilesOf(folder, target), {}, {}, -1};
        QStringList arguments{QString::fromLatin1(job), folder};
        if (!target.isEmpty())
            arguments << target;
        ChildRun run;
        if (killAt > 0 && id == WriterId::Zombie) {
            run.pid = StartUnreaped(arguments, killAt);
            run.killed = run.pid != 0;
        } else {
            run = RunChild(arguments, killAt);
        }
        EXPECT_EQ(run.killed, killAt > 0) << "killed before operation " << killAt;
        pid_t taken = 0;
        if (run.killed && id == WriterId::Reused) {
            taken = testing_support::TakeProcessId(pid_t(run.pid));
            EXPECT_NE(taken, 0) << "the killed writer's id could not be given again";
        }
        if (run.killed && meanwhile) {
            outcome.strays = meanwhile(folder, target);
            outcome.folder = folder;
        }
        if (run.killed)
            platform::RecoverEndedWrites();
        if (run.killed && id == WriterId::Zombie)
            Reap(pid_t(run.pid));
        if (taken != 0)
            testing_support::EndTakenProcess(taken);
        const QStringList journals =
            QDir(platform::WriteJournalFolder()).entryList({QStringLiteral("%1-*").arg(run.pid)});
        EXPECT_EQ(journals.join(u' ').toStdString(), "") << "the run's journal outlived it";
        EXPECT_EQ(Leftovers(folder).join(u' ').toStdString(), "");
        if (!target.isEmpty()) {
            EXPECT_EQ(Leftovers(target).join(u' ').toStdString(), "");
        }
        outcome.after = FilesOf(folder, target);
        outcome.done = run.done;
        ++tally.trials;
        tally.checked += int(outcome.before.size());
        tally.lost += check(outcome);
        return run;
    };
    const ChildRun whole = trial(0);
    ASSERT_GT(whole.operations, 0) << job << " made no file operation";
    // A run that journals nothing has no removal of its journal at its end.
    const long last = whole.journalEnd > 0 ? whole.journalEnd : whole.operations;
    for (int moment = 0; moment < kMoments; ++moment) {
        SCOPED_TRACE(moment);
        trial(1 + std::lround(double(moment) * double(last - 1) / (kMoments - 1)));
    }
    std::printf("%s: %ld file operations, the journal removed at the %ld-th\n", job,
                whole.operations, whole.journalEnd);
    tally.Print(job);
    EXPECT_EQ(tally.lost, 0);
}

// The units whose picture has a file beside it under its title (in its
// folder, or its "PS" folder) that is not one of the unit's own: a file
// another picture left, or another program made, taken for a companion.
QStringList Adopted(const std::vector<Unit>& units, const Outcome& outcome)
{
    QStringList adopted;
    for (const Unit& unit : units) {
        const QString now = PathOfHash(outcome.after, outcome.before.at(unit.picture));
        if (now.isEmpty())
            continue;
        std::set<QByteArray> own{outcome.before.at(unit.picture)};
        for (const QString& companion : unit.companions)
            own.insert(outcome.before.at(companion));
        const QString folder = FolderPart(now);
        const QString title = now.mid(folder.size()).section(u'.', 0, 0);
        for (const auto& [path, hash] : outcome.after) {
            const bool besideIt = path.startsWith(folder + title + '.') ||
                                  path.startsWith(folder + "PS/" + title + '.');
            if (besideIt && !own.count(hash))
                adopted << now + " beside " + path;
        }
    }
    return adopted;
}

// The files another program made after the kill are where it made them,
// with its bytes.
void StraysKept(const Outcome& outcome)
{
    for (const auto& [path, hash] : outcome.strays) {
        EXPECT_TRUE(outcome.after.count(path) && outcome.after.at(path) == hash)
            << path.toStdString();
    }
}

// Files that were there before the run and are no picture's (sidecars left
// behind) keep their names and bytes.
void LeftBehindKept(const Outcome& outcome, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QString path = QString::fromLatin1(name);
        EXPECT_TRUE(outcome.after.count(path) && outcome.after.at(path) == outcome.before.at(path))
            << name;
    }
}

// The common checks of a run that names or moves units: as many files as
// before (and those another program made meanwhile, where it made them),
// none lost, every unit together and beside no file of another, and a whole
// run's count of units done is the count of units under a name the run
// gives.
int UnitsWhole(const Outcome& outcome, const std::vector<Unit>& units,
               const std::function<bool(const QString&, const QString&)>& isNew)
{
    EXPECT_EQ(outcome.after.size(), outcome.before.size() + outcome.strays.size());
    StraysKept(outcome);
    EXPECT_EQ(Apart(units, outcome.before, outcome.after).join(u' ').toStdString(), "");
    EXPECT_EQ(Adopted(units, outcome).join(u' ').toStdString(), "");
    if (outcome.done >= 0) {
        EXPECT_EQ(outcome.done, NewlyNamed(units, outcome.before, outcome.after, isNew))
            << "units reported done";
    }
    return Missing(outcome.before, {outcome.after});
}

// A new name of the numbering: "x-" and the number.
bool Numbered(const QString& old, const QString& now)
{
    static const QRegularExpression numbered(QStringLiteral("^x-\\d+\\.jpg$"));
    return now != old && numbered.match(now).hasMatch();
}

bool Moved(const QString& old, const QString& now)
{
    return !now.isEmpty() && now != old;
}

} // namespace

TEST(FaultTrials, KillsDuringSequentialNamingLoseNothing)
{
    KillTrials(
        "rename", [](const QString& folder, const QString&) { MakeAlbum(folder, 40); },
        Target::None,
        [](const Outcome& outcome) { return UnitsWhole(outcome, AlbumUnits(40), &Numbered); });
}

// Old pictures 0001..0040 take the new names x-001..x-040 of the pictures
// x-001..x-040, each with a sidecar and a "PS" copy: a picture whose old name
// was taken when the run was killed gets a free one back with its companions.
TEST(FaultTrials, KillsDuringANumberingOverOldNamesKeepEachPictureWithItsCompanions)
{
    KillTrials(
        "rename",
        [](const QString& folder, const QString&) {
            QDir().mkpath(folder + QStringLiteral("/PS"));
            const QByteArray picture = ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")));
            for (int i = 1; i <= 40; ++i) {
                const QString title = Title("x-", i);
                const QByteArray tail = QByteArray::number(i);
                WriteFile(folder + QStringLiteral("/%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                          picture + "old" + tail);
                WriteFile(folder + u'/' + title + ".jpg", picture + tail);
                WriteFile(folder + u'/' + title + ".xmp", "<x:xmpmeta>" + tail);
                WriteFile(folder + "/PS/" + title + ".jpg", picture + "ps" + tail);
            }
        },
        Target::None,
        [](const Outcome& outcome) {
            std::vector<Unit> units;
            for (int i = 1; i <= 40; ++i) {
                const QString title = Title("x-", i);
                units.push_back({title + ".jpg", {title + ".xmp", "PS/" + title + ".jpg"}});
                units.push_back({QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0')), {}});
            }
            return UnitsWhole(outcome, units, &Numbered);
        });
}

// Sidecars left behind hold the new names of two pictures' sidecars: those
// two units stay whole under a free name and are not counted as named, the
// sidecars left behind keep their names and bytes.
TEST(FaultTrials, KillsDuringANumberingWhereACompanionsNewNameIsTakenKeepUnitsWhole)
{
    KillTrials(
        "rename",
        [](const QString& folder, const QString&) {
            MakeAlbum(folder, 30, QStringLiteral("JVC2.jpg"));
            WriteFile(folder + QStringLiteral("/x-003.xmp"), "left behind 3");
            WriteFile(folder + QStringLiteral("/x-007.xmp"), "left behind 7");
        },
        Target::None,
        [](const Outcome& outcome) {
            LeftBehindKept(outcome, {"x-003.xmp", "x-007.xmp"});
            if (outcome.done >= 0) {
                EXPECT_EQ(outcome.done, 28);
            }
            return UnitsWhole(outcome, AlbumUnits(30), &Numbered);
        });
}

// F2 on one picture with its sidecar, its sound note and its "PS" copy.
TEST(FaultTrials, KillsDuringTheRenameOfOnePictureKeepItWithItsCompanions)
{
    KillTrials(
        "f2-one",
        [](const QString& folder, const QString&) {
            MakeAlbum(folder, 6, QStringLiteral("JVC2.jpg"));
            WriteFile(folder + QStringLiteral("/img_003.wav"), "RIFF note 3");
        },
        Target::None,
        [](const Outcome& outcome) {
            std::vector<Unit> units = AlbumUnits(6);
            units[2].companions << QStringLiteral("img_003.wav");
            const QString now = PathOfHash(outcome.after, outcome.before.at("img_003.jpg"));
            EXPECT_TRUE(now == QLatin1String("img_003.jpg") || now == QLatin1String("renamed.jpg"))
                << now.toStdString();
            return UnitsWhole(outcome, units, &Moved);
        });
}

// Naming by shooting time with captions made from the old names.
TEST(FaultTrials, KillsDuringTheNamingByDateKeepEachPictureWithItsCompanions)
{
    KillTrials(
        "format",
        [](const QString& folder, const QString&) {
            MakeAlbum(folder, 30, QStringLiteral("JVC2.jpg"));
        },
        Target::None,
        [](const Outcome& outcome) {
            static const QRegularExpression dated(QStringLiteral("^2002-07-14\\+\\d{4,}.*\\.jpg$"));
            for (const Unit& unit : AlbumUnits(30)) {
                const QString now = PathOfHash(outcome.after, outcome.before.at(unit.picture));
                EXPECT_TRUE(now == unit.picture || dated.match(now).hasMatch())
                    << now.toStdString();
            }
            return UnitsWhole(outcome, AlbumUnits(30), &Moved);
        });
}

namespace {

// A move of pictures with sidecars and "PS" copies: each unit wholly at
// the source or wholly at the target.
void MoveTrials(Target where)
{
    KillTrials(
        "move", [](const QString& folder, const QString&) { MakeAlbum(folder, 40); }, where,
        [](const Outcome& outcome) {
            return UnitsWhole(outcome, AlbumUnits(40), [](const QString& old, const QString& now) {
                return now == "T/" + old;
            });
        });
}

} // namespace

TEST(FaultTrials, KillsDuringAMoveOnOneDiskKeepEachUnitWholeInOneFolder)
{
    MoveTrials(Target::SameDisk);
}

TEST(FaultTrials, KillsDuringAMoveToAnotherDiskKeepEachUnitWholeInOneFolder)
{
    MoveTrials(Target::OtherDisk);
}

// A move of camera RAW files with their JPEG twins and the JPEGs' sidecars:
// a kill between the files of one title leaves all of them at the source or
// all at the target, never the RAW file in one folder and its JPEG in the
// other.
TEST(FaultTrials, KillsDuringAMoveOfRawAndJpegTwinsKeepEachTitleWholeInOneFolder)
{
    KillTrials(
        "move",
        [](const QString& folder, const QString&) {
            QDir().mkpath(folder);
            const QByteArray picture = ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")));
            for (int i = 1; i <= 20; ++i) {
                const QString title = Title("img_", i);
                const QByteArray tail = QByteArray::number(i);
                WriteFile(folder + u'/' + title + ".cr2", "raw " + tail);
                WriteFile(folder + u'/' + title + ".jpg", picture + tail);
                WriteFile(folder + u'/' + title + ".xmp", "<x:xmpmeta>" + tail);
            }
        },
        Target::SameDisk,
        [](const Outcome& outcome) {
            std::vector<Unit> units;
            for (int i = 1; i <= 20; ++i) {
                const QString title = Title("img_", i);
                units.push_back({title + ".cr2", {title + ".jpg", title + ".xmp"}});
            }
            // The run counts each picture; a title's two go together.
            Outcome byTitle = outcome;
            if (outcome.done >= 0) {
                EXPECT_EQ(outcome.done % 2, 0) << "a RAW file done without its JPEG";
                byTitle.done = outcome.done / 2;
            }
            return UnitsWhole(byTitle, units, [](const QString& old, const QString& now) {
                return now == "T/" + old;
            });
        });
}

// A copy over pictures of the same names, with sidecars at both ends: each
// picture at the target is its old unit whole or the source's whole, and
// the source keeps every byte.
TEST(FaultTrials, KillsDuringACopyWithOverwriteLeaveEachTargetUnitOldOrNewWhole)
{
    KillTrials(
        "copyover",
        [](const QString& folder, const QString& target) {
            MakeAlbum(folder, 20, QStringLiteral("JVC2.jpg"));
            MakeAlbum(target, 20, QStringLiteral("orientation6.jpg"));
            for (int i = 1; i <= 20; ++i)
                WriteFile(target + u'/' + Title("img_", i) + ".xmp",
                          "<x:xmpmeta>target" + QByteArray::number(i));
        },
        Target::SameDisk,
        [](const Outcome& outcome) {
            EXPECT_EQ(outcome.after.size(), outcome.before.size());
            int lost = 0;
            int copied = 0;
            for (const Unit& unit : AlbumUnits(20)) {
                const auto at = [&](const Hashes& files, const QString& path) {
                    return files.count(path) ? files.at(path) : QByteArray();
                };
                const auto unitOf = [&](const Hashes& files, const QString& under) {
                    QList<QByteArray> hashes{at(files, under + unit.picture)};
                    for (const QString& companion : unit.companions)
                        hashes << at(files, under + companion);
                    return hashes;
                };
                lost += unitOf(outcome.after, {}) != unitOf(outcome.before, {});
                const auto now = unitOf(outcome.after, QStringLiteral("T/"));
                const bool copy = now == unitOf(outcome.before, {});
                copied += copy;
                EXPECT_TRUE(copy || now == unitOf(outcome.before, QStringLiteral("T/")))
                    << unit.picture.toStdString();
            }
            if (outcome.done >= 0) {
                EXPECT_EQ(outcome.done, copied);
            }
            return lost;
        });
}

TEST(FaultTrials, KillsDuringAConversionLeaveNoOtherFormatUnderAJpegName)
{
    KillTrials(
        "convert",
        [](const QString& folder, const QString&) {
            QDir().mkpath(folder);
            for (int i = 1; i <= 20; ++i)
                WriteFile(folder + QStringLiteral("/p%1.png").arg(i), Png(600, 400, quint32(i)));
        },
        Target::None,
        [](const Outcome& outcome) {
            int jpegs = 0;
            for (const auto& [path, hash] : outcome.after) {
                if (!path.endsWith(QLatin1String(".jpg")))
                    continue;
                ++jpegs;
                QImageReader reader(outcome.folder + u'/' + path);
                EXPECT_EQ(reader.format(), QByteArray("jpeg")) << path.toStdString();
                EXPECT_FALSE(reader.read().isNull()) << path.toStdString();
            }
            if (outcome.done >= 0) {
                EXPECT_EQ(outcome.done, jpegs);
            }
            return Missing(outcome.before, {outcome.after});
        });
}

namespace {

// Each picture is its old bytes or a whole picture changed as the job
// changes it (whole says whether it is), and a whole run counts as done
// the pictures it changed.
int ChangedWhole(const Outcome& outcome, const std::function<bool(const QString&)>& whole)
{
    EXPECT_EQ(outcome.after.size(), outcome.before.size());
    int lost = 0;
    int changed = 0;
    for (const auto& [path, hash] : outcome.before) {
        if (outcome.after.count(path) && outcome.after.at(path) == hash)
            continue;
        ++changed;
        const bool ok = outcome.after.count(path) && whole(outcome.folder + u'/' + path);
        EXPECT_TRUE(ok) << path.toStdString();
        lost += ok ? 0 : 1;
    }
    if (outcome.done >= 0) {
        EXPECT_EQ(outcome.done, changed);
    }
    return lost;
}

} // namespace

TEST(FaultTrials, KillsDuringAResizeInPlaceLeaveWholePictures)
{
    KillTrials(
        "resize",
        [](const QString& folder, const QString&) {
            QDir().mkpath(folder);
            for (int i = 1; i <= 16; ++i)
                WriteFile(folder + QStringLiteral("/p%1.jpg").arg(i),
                          NoisyJpeg(1200, 900, quint32(i)));
        },
        Target::None,
        [](const Outcome& outcome) {
            return ChangedWhole(outcome, [](const QString& file) {
                const QSize size = jpeg_codec::ImageSize(ReadFile(file));
                return QImageReader(file).read().size() == size && size.isValid() &&
                       std::max(size.width(), size.height()) == 300;
            });
        });
}

// Pictures stored turned (EXIF orientation 6) turned upright in place.
TEST(FaultTrials, KillsDuringAnUprightInPlaceLeaveWholePictures)
{
    KillTrials(
        "upright",
        [](const QString& folder, const QString&) {
            QDir().mkpath(folder);
            const QByteArray turned = ReadFile(DataPath(QStringLiteral("orientation6.jpg")));
            for (int i = 1; i <= 30; ++i)
                WriteFile(folder + u'/' + Title("t", i) + ".jpg", turned + QByteArray::number(i));
        },
        Target::None,
        [](const Outcome& outcome) {
            return ChangedWhole(outcome, [](const QString& file) {
                return jpeg_codec::ImageSize(ReadFile(file)) == QSize(48, 64) &&
                       !QImageReader(file).read().isNull();
            });
        });
}

// A disk that fills up during a copy, a move onto it and a resize into it:
// every picture the run counted as done is whole on the disk, every other
// one is still where it was (or, for a move, on the disk whole), and nothing
// half-written or temporary stays on the disk.
TEST(FaultTrials, AFullDiskLosesNothingAndCountsTruly)
{
    Tally tally;
    for (int trial = 0; trial < kTrials; ++trial) {
        const qint64 room = (150 + 40 * trial) << 10;
        testing_support::ScratchMount disk(room);
        if (!disk.Mounted())
            GTEST_SKIP() << disk.SkipReason().toStdString();
        SCOPED_TRACE(trial);
        TempDir dir;
        const QString folder = dir.File(QStringLiteral("album"));
        MakeAlbum(folder, 12);
        const auto before = FileHashes(folder);
        CPhotoList list;
        list.SetPictureFilter();
        list.WatchFolder(folder);
        ASSERT_TRUE(list.Load());
        const int kind = trial % 3;
        int done = 0;
        if (kind < 2) {
            ConflictPolicy policy;
            const CopyMoveSummary summary =
                CopyOrMovePictures(folder, CollectScopeNames(list, SCOPE_ALL), disk.Path(),
                                   kind == 1, nullptr, policy, list.GetCount());
            done = summary.done;
            EXPECT_EQ(summary.done + summary.failed + summary.skipped, 12);
        } else {
            ResizeRunOptions options;
            options.longEdge = 640;
            options.chosenFolder = true;
            options.chosenPath = disk.Path();
            done = RunResize(options, &list, nullptr, nullptr, nullptr).totals.done;
        }
        EXPECT_TRUE(Leftovers(disk.Path()).isEmpty())
            << Leftovers(disk.Path()).join(u' ').toStdString();
        const auto left = FileHashes(folder);
        const auto written = FileHashes(disk.Path());
        // Each picture written is whole.
        for (const auto& [path, hash] : written) {
            if (path.endsWith(QLatin1String(".jpg"))) {
                EXPECT_FALSE(QImage(disk.File(path)).isNull()) << path.toStdString();
            }
        }
        int jpegs = 0;
        for (const auto& [path, hash] : written)
            jpegs += path.endsWith(QLatin1String(".jpg")) && !path.startsWith(QLatin1String("PS"));
        EXPECT_GE(jpegs, done);
        const int lost = kind == 2 ? Missing(before, {left}) : Missing(before, {left, written});
        ++tally.trials;
        tally.checked += int(before.size());
        tally.lost += lost;
    }
    tally.Print("full disk (copy, move, resize)");
    EXPECT_EQ(tally.lost, 0);
}

// Another program replaces pictures while a resize writes over them: a
// replaced picture keeps the other program's bytes (never resized over, and
// named in the result); the others are resized.
TEST(FaultTrials, PicturesReplacedDuringAResizeKeepTheOtherProgramsBytes)
{
    Tally tally;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        TempDir dir;
        QStringList paths;
        for (int i = 1; i <= 12; ++i) {
            paths << dir.File(QStringLiteral("p%1.jpg").arg(i));
            WriteFile(paths.back(), NoisyJpeg(900, 700, quint32(100 * trial + i)));
        }
        const QByteArray theirs = ReadFile(DataPath(QStringLiteral("BlueSquare.jpg")));
        CResizeJobParams params;
        params.nWidth = 300;
        params.bKeepProportions = true;
        params.nEncoderQuality = 80;
        // The other program replaces two pictures at a random moment after
        // the run has begun (its first picture done).
        std::atomic<bool> go{false};
        struct Started : CBatchProgress
        {
            std::atomic<bool>& go;
            explicit Started(std::atomic<bool>& flag) : go(flag) {}
            void SetRange(int) override {}
            void Step() override { go = true; }
            void SetStatus(const QString&) override {}
            bool IsCancelled() const override { return false; }
        } started(go);
        CBatchRunner runner(&started);
        runner.SetItemFunc(&BatchResizeFile, &params);
        const int victimA = int(QRandomGenerator::global()->bounded(12));
        const int victimB = (victimA + 5) % 12;
        std::thread other([&] {
            while (!go.load())
                std::this_thread::yield();
            QThread::usleep(QRandomGenerator::global()->bounded(60000));
            for (int victim : {victimA, victimB}) {
                const QString fresh = paths[victim] + QStringLiteral(".new");
                WriteFile(fresh, theirs);
                // One rename over the picture, as a program's safe save does.
                std::rename(QFile::encodeName(fresh).constData(),
                            QFile::encodeName(paths[victim]).constData());
            }
        });
        const CBatchResult result = runner.RunPaths(paths, nullptr);
        go = true;
        other.join();
        std::set<QString> named;
        for (const CBatchProblem& problem : result.problems)
            if (problem.result == BatchItemResult::Changed)
                named.insert(problem.path);
        int lost = 0;
        for (int victim : {victimA, victimB}) {
            const QByteArray now = ReadFile(paths[victim]);
            // Replaced before the job read it: kept and named; replaced
            // after the job wrote it: the other program's bytes won anyway.
            if (now != theirs)
                ++lost;
        }
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(result.done + int(named.size()), 12) << "every picture done or named";
        ++tally.trials;
        tally.checked += 2;
        tally.lost += lost;
    }
    tally.Print("replaced files during a resize in place");
}

// A copy and a move that overwrite every picture of the target, each with
// its sidecar and some with their "PS" copy, the old pictures there with a
// sidecar, a sound note and a copy each: after the kill and the next start
// each unit in the target is whole, all its files the new picture's or all
// the old one's (nothing of the old one beside the new), the source holds
// each picture the target does not (a copy: every one), and no interim name
// is left.
TEST(FaultTrials, KillsDuringAnOverwritingCopyOrMoveLeaveEachUnitWhole)
{
    constexpr int kCount = 30;
    const auto make = [](const QString& folder, const QString&) {
        MakeAlbum(folder, kCount);
        const QString target = folder + QStringLiteral("/target");
        QDir().mkpath(target + QStringLiteral("/PS"));
        const QByteArray picture = ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")));
        for (int i = 1; i <= kCount; ++i) {
            const QString title = QStringLiteral("img_%1").arg(i, 3, 10, QLatin1Char('0'));
            const QByteArray tail = "old" + QByteArray::number(i);
            WriteFile(target + u'/' + title + ".jpg", picture + tail);
            WriteFile(target + u'/' + title + ".xmp", "<x:xmpmeta>" + tail);
            WriteFile(target + u'/' + title + ".wav", "RIFF" + tail);
            WriteFile(target + "/PS/" + title + ".jpg", picture + "ps" + tail);
        }
    };
    for (const char* job : {"copy-over", "move-over"}) {
        const bool move = job[0] == 'm';
        KillTrials(job, make, Target::None, [&](const Outcome& outcome) {
            const Hashes& before = outcome.before;
            const Hashes& after = outcome.after;
            int broken = 0;
            for (int i = 1; i <= kCount; ++i) {
                const QString title = QStringLiteral("img_%1").arg(i, 3, 10, QLatin1Char('0'));
                const QString picture = "target/" + title + ".jpg";
                const auto is = [&](const QString& path, const QString& was) {
                    return after.count(path) && after.at(path) == before.at(was);
                };
                const auto gone = [&](const QString& path) { return !after.count(path); };
                const bool hasCopy = i % 3 == 0;
                const bool isNew =
                    is(picture, title + ".jpg") && is("target/" + title + ".xmp", title + ".xmp") &&
                    gone("target/" + title + ".wav") &&
                    (hasCopy ? is("target/PS/" + title + ".jpg", "PS/" + title + ".jpg")
                             : gone("target/PS/" + title + ".jpg"));
                const bool isOld = is(picture, picture) &&
                                   is("target/" + title + ".xmp", "target/" + title + ".xmp") &&
                                   is("target/" + title + ".wav", "target/" + title + ".wav") &&
                                   is("target/PS/" + title + ".jpg", "target/PS/" + title + ".jpg");
                // The source unit stays whole unless a move landed it in the target.
                const bool sourceGone = move && isNew;
                bool source = true;
                const QStringList unit = {title + ".jpg", title + ".xmp", "PS/" + title + ".jpg"};
                for (const QString& name : unit) {
                    if (before.count(name))
                        source = source && (sourceGone ? gone(name) : is(name, name));
                }
                EXPECT_TRUE((isNew || isOld) && source) << job << ' ' << i;
                broken += (isNew || isOld) && source ? 0 : 1;
            }
            return broken;
        });
    }
}

// Pictures renamed one at a time as F2 does, each with its sidecar and some
// with a "PS" copy: after a kill and the next start each picture has its
// old title or its new one, and its companions the same.
TEST(FaultTrials, KillsDuringSingleRenamesKeepEachPictureWithItsCompanions)
{
    KillTrials(
        "f2", [](const QString& folder, const QString&) { MakeAlbum(folder, 60); }, Target::None,
        [](const Outcome& outcome) {
            return UnitsWhole(outcome, AlbumUnits(60), [](const QString& old, const QString& now) {
                return now == "f2_" + old.mid(4);
            });
        });
}

namespace {

// A folder of count pictures as MakeAlbum makes it, but every one of bare
// (an index from 1) has a thumbnail and a sound note in place of its sidecar.
void MakeAlbumWithBare(const QString& folder, int count, const std::set<int>& bare)
{
    MakeAlbum(folder, count);
    for (int i : bare) {
        const QString title = folder + u'/' + Title("img_", i);
        QFile::remove(title + ".xmp");
        WriteFile(title + ".thm", "thumbnail " + QByteArray::number(i));
        WriteFile(title + ".wav", "RIFF note " + QByteArray::number(i));
    }
}

std::vector<Unit> UnitsWithBare(int count, const std::set<int>& bare, const QString& under = {})
{
    std::vector<Unit> units = AlbumUnits(count, under);
    for (int i : bare) {
        Unit& unit = units[std::size_t(i - 1)];
        const QString title = under + Title("img_", i);
        unit.companions.replaceInStrings(QRegularExpression(QStringLiteral("\\.xmp$")),
                                         QStringLiteral(".thm"));
        unit.companions << title + ".wav";
    }
    return units;
}

} // namespace

// Numbering into titles that sidecars of no picture hold (another picture's
// leftovers): the pictures without a sidecar of their own that would take
// those titles take the next free ones, with their thumbnails and sound
// notes, and none comes to sit beside a sidecar not its own; the leftovers
// keep their names and bytes, and the two are not counted as named.
TEST(FaultTrials, KillsDuringANumberingBesideLeftoverSidecarsAdoptNone)
{
    const std::set<int> bare = {4, 7};
    KillTrials(
        "rename",
        [&](const QString& folder, const QString&) {
            MakeAlbumWithBare(folder, 30, bare);
            WriteFile(folder + QStringLiteral("/x-004.xmp"), "left behind 4");
            WriteFile(folder + QStringLiteral("/x-007.xmp"), "left behind 7");
        },
        Target::None,
        [&](const Outcome& outcome) {
            LeftBehindKept(outcome, {"x-004.xmp", "x-007.xmp"});
            if (outcome.done >= 0) {
                EXPECT_EQ(outcome.done, 28);
            }
            return UnitsWhole(outcome, UnitsWithBare(30, bare), &Numbered);
        });
}

// A move into a folder that holds sidecars of no picture under the titles
// of two moved pictures that have none of their own: those two take the
// next free titles there, and the sidecars stay as they were.
TEST(FaultTrials, KillsDuringAMoveBesideLeftoverSidecarsAdoptNone)
{
    const std::set<int> bare = {5, 9};
    KillTrials(
        "move",
        [&](const QString& folder, const QString& target) {
            MakeAlbumWithBare(folder, 30, bare);
            WriteFile(target + QStringLiteral("/img_005.xmp"), "left behind 5");
            WriteFile(target + QStringLiteral("/img_009.xmp"), "left behind 9");
        },
        Target::SameDisk,
        [&](const Outcome& outcome) {
            LeftBehindKept(outcome, {"T/img_005.xmp", "T/img_009.xmp"});
            return UnitsWhole(outcome, UnitsWithBare(30, bare),
                              [](const QString&, const QString& now) {
                                  return now.startsWith(QLatin1String("T/"));
                              });
        });
}

namespace {

// A move of 40 pictures with their companions, killed, and another program
// at work before the next start: each unit is afterwards wholly at the
// source or wholly at the target, beside no file of another.
void MoveTrialsWithChanges(const Meanwhile& meanwhile)
{
    KillTrials(
        "move", [](const QString& folder, const QString&) { MakeAlbum(folder, 40); },
        Target::SameDisk,
        [](const Outcome& outcome) {
            return UnitsWhole(outcome, AlbumUnits(40), [](const QString& old, const QString& now) {
                return now == "T/" + old;
            });
        },
        WriterId::Ended, meanwhile);
}

Hashes RenameFolder(QString& folder)
{
    const QString renamed = folder + QStringLiteral(" 2019");
    EXPECT_TRUE(QDir().rename(folder, renamed));
    folder = renamed;
    return {};
}

} // namespace

TEST(FaultTrials, AMoveKilledAndItsTargetFolderRenamedIsPutRightWhereItIsNow)
{
    MoveTrialsWithChanges([](QString&, QString& target) { return RenameFolder(target); });
}

TEST(FaultTrials, AMoveKilledAndItsSourceFolderRenamedIsPutRightWhereItIsNow)
{
    MoveTrialsWithChanges([](QString& folder, QString&) { return RenameFolder(folder); });
}

// Another program makes a file under every name of the target that a file
// still at the source would take: no unit is completed over them, a unit
// halfway goes back whole.
TEST(FaultTrials, AMoveKilledAndItsNamesTakenInTheTargetLeavesThoseFilesAlone)
{
    MoveTrialsWithChanges([](QString& folder, QString& target) {
        Hashes made;
        for (const auto& [path, hash] : FileHashes(folder)) {
            const QString at = target + u'/' + path;
            if (QFileInfo::exists(at))
                continue;
            QDir().mkpath(QFileInfo(at).path());
            const QByteArray bytes = "another program's " + path.toUtf8();
            WriteFile(at, bytes);
            made["T/" + path] = FileHash(at);
        }
        return made;
    });
}

// The killed writer's id still taken at the next start, by the writer as a
// zombie its parent has not waited for, or by another process given the id
// again: the start tells them from a running writer by its start time and
// state, and puts the folders right at once.
TEST(FaultTrials, KillsWhoseWriterIsAZombieOrItsIdTakenAreStillPutRight)
{
    for (const WriterId id : {WriterId::Zombie, WriterId::Reused}) {
        SCOPED_TRACE(id == WriterId::Zombie ? "zombie" : "id given again");
        KillTrials(
            "rename", [](const QString& folder, const QString&) { MakeAlbum(folder, 40); },
            Target::None,
            [](const Outcome& outcome) { return UnitsWhole(outcome, AlbumUnits(40), &Numbered); },
            id);
    }
}

// Deletes of pictures with their sidecars and "PS" copies: each unit is
// afterwards all there, every file under its name with its bytes, or all
// gone; a whole run's count is the units gone.
TEST(FaultTrials, KillsDuringADeleteLeaveEachUnitWholeOrGone)
{
    KillTrials(
        "delete", [](const QString& folder, const QString&) { MakeAlbum(folder, 40); },
        Target::None,
        [](const Outcome& outcome) {
            int broken = 0;
            int gone = 0;
            std::size_t goneFiles = 0;
            for (const Unit& unit : AlbumUnits(40)) {
                QStringList files{unit.picture};
                files << unit.companions;
                const auto there = std::count_if(files.begin(), files.end(), [&](const QString& f) {
                    return outcome.after.count(f) && outcome.after.at(f) == outcome.before.at(f);
                });
                const bool whole = there == files.size();
                if (there == 0) {
                    ++gone;
                    goneFiles += std::size_t(files.size());
                }
                EXPECT_TRUE(whole || there == 0) << unit.picture.toStdString();
                broken += whole || there == 0 ? 0 : 1;
            }
            // Nothing else went, and nothing came.
            EXPECT_EQ(outcome.after.size(), outcome.before.size() - goneFiles);
            if (outcome.done >= 0) {
                EXPECT_EQ(outcome.done, gone);
            }
            return broken;
        });
}
