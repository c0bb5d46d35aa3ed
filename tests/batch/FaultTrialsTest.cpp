// Batch jobs under faults, over real files, with every file checked by the
// hash of its bytes afterwards: a kill at a random moment of a run (a child
// process running the job is killed, then what the program's next start does
// puts its folders right), a disk that fills up during a run, and pictures
// another program replaces while a run writes over the pictures. Nothing may
// be lost: every picture's bytes stay in a visible file, nothing
// half-written stays under a picture's name, no interim or temporary name
// outlives the recovery, and companions keep their picture's name. Each
// trial set prints its figures (trials, files checked, files lost).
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
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

using testing_support::DataPath;
using testing_support::FileHash;
using testing_support::FileHashes;
using testing_support::NoisyJpeg;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr int kTrials = 12;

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
int Missing(const std::map<QString, QByteArray>& want,
            const std::vector<std::map<QString, QByteArray>>& have)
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

// A folder of count pictures with an XMP sidecar each and a "PS" copy of
// every third.
void MakeAlbum(const QString& folder, int count)
{
    QDir().mkpath(folder + QStringLiteral("/PS"));
    const QByteArray picture = ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")));
    for (int i = 1; i <= count; ++i) {
        const QString title = QStringLiteral("img_%1").arg(i, 3, 10, QLatin1Char('0'));
        const QByteArray tail = QByteArray::number(i);
        WriteFile(folder + u'/' + title + ".jpg", picture + tail);
        WriteFile(folder + u'/' + title + ".xmp", "<x:xmpmeta>" + tail);
        if (i % 3 == 0)
            WriteFile(folder + "/PS/" + title + ".jpg", picture + "ps" + tail);
    }
}

// Runs the job in the child; with killAfterMs >= 0 kills it that long after
// it said it started. Returns how long the job ran (ms).
qint64 RunChild(const QStringList& arguments, int killAfterMs)
{
    QProcess child;
    child.start(QStringLiteral(ORVANTA_TRIAL_CHILD), arguments);
    EXPECT_TRUE(child.waitForStarted(10000));
    while (!child.canReadLine() && child.state() == QProcess::Running)
        child.waitForReadyRead(10000);
    QElapsedTimer timer;
    timer.start();
    if (killAfterMs >= 0) {
        QThread::usleep(static_cast<unsigned long>(killAfterMs) * 1000);
        child.kill();
    }
    child.waitForFinished(120000);
    if (killAfterMs < 0) {
        EXPECT_EQ(child.exitCode(), 0) << arguments.join(u' ').toStdString();
    }
    return timer.elapsed();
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

// Kill trials of one job: a calibrating run first, then kills spread over
// its length. check gets the folder (and target) and the hashes before.
template <typename Check>
void KillTrials(const char* job, const std::function<void(const QString&)>& make, bool withTarget,
                const Check& check)
{
    TempDir calibration;
    const QString calibrated = calibration.File(QStringLiteral("album"));
    make(calibrated);
    QStringList args{QString::fromLatin1(job), calibrated};
    if (withTarget) {
        QDir().mkpath(calibration.File(QStringLiteral("target")));
        args << calibration.File(QStringLiteral("target"));
    }
    const int length = int(std::max<qint64>(RunChild(args, -1), 5));
    Tally tally;
    for (int trial = 0; trial < kTrials; ++trial) {
        TempDir dir;
        const QString folder = dir.File(QStringLiteral("album"));
        make(folder);
        // A second file system for the moves where there is one, so that the
        // moves copy and delete.
        QTemporaryDir shm(QStringLiteral("/dev/shm/orvanta-trial-XXXXXX"));
        const QString target = shm.isValid() ? shm.path() : dir.File(QStringLiteral("target"));
        QDir().mkpath(target);
        const auto before = FileHashes(folder);
        QStringList arguments{QString::fromLatin1(job), folder};
        if (withTarget)
            arguments << target;
        RunChild(arguments, int(QRandomGenerator::global()->bounded(length + 1)));
        // What the program's next start does: the folders in the killed
        // child's journal are put right.
        platform::RecoverEndedWrites();
        SCOPED_TRACE(trial);
        EXPECT_TRUE(Leftovers(folder).isEmpty()) << Leftovers(folder).join(u' ').toStdString();
        if (withTarget) {
            EXPECT_TRUE(Leftovers(target).isEmpty()) << Leftovers(target).join(u' ').toStdString();
        }
        ++tally.trials;
        tally.checked += int(before.size());
        tally.lost += check(folder, target, before);
    }
    tally.Print(job);
    EXPECT_EQ(tally.lost, 0);
}

} // namespace

// The file whose bytes were those of hash, by its path in the folder.
QString PathOfHash(const std::map<QString, QByteArray>& files, const QByteArray& hash)
{
    for (const auto& [path, h] : files)
        if (h == hash)
            return path;
    return {};
}

TEST(FaultTrials, KillsDuringSequentialNamingLoseNothing)
{
    KillTrials(
        "rename", [](const QString& folder) { MakeAlbum(folder, 40); }, false,
        [](const QString& folder, const QString&, const auto& before) {
            const auto after = FileHashes(folder);
            EXPECT_EQ(after.size(), before.size());
            // The sidecar and the "PS" copy have their picture's title, old or new.
            for (int i = 1; i <= 40; ++i) {
                const QString title = QStringLiteral("img_%1").arg(i, 3, 10, QLatin1Char('0'));
                const QString picture = PathOfHash(after, before.at(title + ".jpg"));
                const QString now = picture.chopped(4);
                EXPECT_EQ(PathOfHash(after, before.at(title + ".xmp")), now + ".xmp")
                    << picture.toStdString();
                if (i % 3 == 0) {
                    EXPECT_EQ(PathOfHash(after, before.at("PS/" + title + ".jpg")),
                              "PS/" + now + ".jpg")
                        << picture.toStdString();
                }
            }
            return Missing(before, {after});
        });
}

// Old pictures 0001..0040 take the new names x-001..x-040 of the pictures
// x-001..x-040, each with a sidecar and a "PS" copy: a picture whose old name
// was taken when the run was killed gets a free one back with its companions.
TEST(FaultTrials, KillsDuringANumberingOverOldNamesKeepEachPictureWithItsCompanions)
{
    KillTrials(
        "rename",
        [](const QString& folder) {
            QDir().mkpath(folder + QStringLiteral("/PS"));
            const QByteArray picture = ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")));
            for (int i = 1; i <= 40; ++i) {
                const QString title = QStringLiteral("x-%1").arg(i, 3, 10, QLatin1Char('0'));
                const QByteArray tail = QByteArray::number(i);
                WriteFile(folder + QStringLiteral("/%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                          picture + "old" + tail);
                WriteFile(folder + u'/' + title + ".jpg", picture + tail);
                WriteFile(folder + u'/' + title + ".xmp", "<x:xmpmeta>" + tail);
                WriteFile(folder + "/PS/" + title + ".jpg", picture + "ps" + tail);
            }
        },
        false,
        [](const QString& folder, const QString&, const auto& before) {
            const auto after = FileHashes(folder);
            EXPECT_EQ(after.size(), before.size());
            for (int i = 1; i <= 40; ++i) {
                const QString title = QStringLiteral("x-%1").arg(i, 3, 10, QLatin1Char('0'));
                const QString now = PathOfHash(after, before.at(title + ".jpg")).chopped(4);
                EXPECT_EQ(PathOfHash(after, before.at(title + ".xmp")), now + ".xmp") << i;
                EXPECT_EQ(PathOfHash(after, before.at("PS/" + title + ".jpg")),
                          "PS/" + now + ".jpg")
                    << i;
            }
            return Missing(before, {after});
        });
}

TEST(FaultTrials, KillsDuringAMoveLoseNothing)
{
    KillTrials(
        "move", [](const QString& folder) { MakeAlbum(folder, 40); }, true,
        [](const QString& folder, const QString& target, const auto& before) {
            const auto left = FileHashes(folder);
            const auto moved = FileHashes(target);
            // Every file is somewhere, whole; no file is anything else.
            std::set<QByteArray> known;
            for (const auto& [path, hash] : before)
                known.insert(hash);
            for (const auto* files : {&left, &moved})
                for (const auto& [path, hash] : *files)
                    EXPECT_TRUE(known.count(hash)) << path.toStdString();
            // Each picture wholly in one folder: its sidecar and "PS" copy beside it.
            for (int i = 1; i <= 40; ++i) {
                const QString title = QStringLiteral("img_%1").arg(i, 3, 10, QLatin1Char('0'));
                const auto& files = left.count(title + ".jpg") ? left : moved;
                EXPECT_EQ(PathOfHash(files, before.at(title + ".xmp")), title + ".xmp") << i;
                if (i % 3 == 0) {
                    EXPECT_EQ(PathOfHash(files, before.at("PS/" + title + ".jpg")),
                              "PS/" + title + ".jpg")
                        << i;
                }
            }
            return Missing(before, {left, moved});
        });
}

TEST(FaultTrials, KillsDuringAConversionLeaveNoOtherFormatUnderAJpegName)
{
    KillTrials(
        "convert",
        [](const QString& folder) {
            QDir().mkpath(folder);
            for (int i = 1; i <= 20; ++i)
                WriteFile(folder + QStringLiteral("/p%1.png").arg(i), Png(600, 400, quint32(i)));
        },
        false,
        [](const QString& folder, const QString&, const auto& before) {
            const auto after = FileHashes(folder);
            for (const auto& [path, hash] : after) {
                if (!path.endsWith(QLatin1String(".jpg")))
                    continue;
                QImageReader reader(folder + u'/' + path);
                EXPECT_EQ(reader.format(), QByteArray("jpeg")) << path.toStdString();
                EXPECT_FALSE(reader.read().isNull()) << path.toStdString();
            }
            return Missing(before, {after});
        });
}

TEST(FaultTrials, KillsDuringAResizeInPlaceLeaveWholePictures)
{
    KillTrials(
        "resize",
        [](const QString& folder) {
            QDir().mkpath(folder);
            for (int i = 1; i <= 16; ++i)
                WriteFile(folder + QStringLiteral("/p%1.jpg").arg(i),
                          NoisyJpeg(1200, 900, quint32(i)));
        },
        false,
        [](const QString& folder, const QString&, const auto& before) {
            // Each picture is its old bytes or a whole picture resized.
            int lost = 0;
            for (const auto& [path, hash] : before) {
                const QString file = folder + u'/' + path;
                if (FileHash(file) == hash)
                    continue;
                const QSize size = jpeg_codec::ImageSize(ReadFile(file));
                const bool whole = QImageReader(file).read().size() == size && size.isValid() &&
                                   std::max(size.width(), size.height()) == 300;
                EXPECT_TRUE(whole) << path.toStdString();
                lost += whole ? 0 : 1;
            }
            return lost;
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
    const auto make = [](const QString& folder) {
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
        KillTrials(
            job, make, false, [&](const QString& folder, const QString&, const auto& before) {
                const auto after = FileHashes(folder);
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
                        is(picture, title + ".jpg") &&
                        is("target/" + title + ".xmp", title + ".xmp") &&
                        gone("target/" + title + ".wav") &&
                        (hasCopy ? is("target/PS/" + title + ".jpg", "PS/" + title + ".jpg")
                                 : gone("target/PS/" + title + ".jpg"));
                    const bool isOld =
                        is(picture, picture) &&
                        is("target/" + title + ".xmp", "target/" + title + ".xmp") &&
                        is("target/" + title + ".wav", "target/" + title + ".wav") &&
                        is("target/PS/" + title + ".jpg", "target/PS/" + title + ".jpg");
                    // The source unit stays whole unless a move landed it in the target.
                    const bool sourceGone = move && isNew;
                    bool source = true;
                    const QStringList unit = {title + ".jpg", title + ".xmp",
                                              "PS/" + title + ".jpg"};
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
        "f2", [](const QString& folder) { MakeAlbum(folder, 60); }, false,
        [](const QString& folder, const QString&, const auto& before) {
            const auto after = FileHashes(folder);
            int apart = 0;
            for (int i = 1; i <= 60; ++i) {
                const QString title = QStringLiteral("img_%1").arg(i, 3, 10, QLatin1Char('0'));
                const QString now = PathOfHash(after, before.at(title + ".jpg")).chopped(4);
                bool whole = PathOfHash(after, before.at(title + ".xmp")) == now + ".xmp";
                if (i % 3 == 0)
                    whole = whole && PathOfHash(after, before.at("PS/" + title + ".jpg")) ==
                                         "PS/" + now + ".jpg";
                EXPECT_TRUE(whole) << now.toStdString();
                apart += whole ? 0 : 1;
            }
            return apart + Missing(before, {after});
        });
}
