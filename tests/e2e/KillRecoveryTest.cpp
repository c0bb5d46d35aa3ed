// Every run that gives files an interim or a temporary name, killed in its
// middle as a power key or the system's out-of-memory killer would, and the
// program started again: before it shows anything, no interim or temporary
// name is left anywhere (the pictures' folders, the "PS" copies, the private
// temporary folder), every file has its old name or its new one with its
// caption, its bytes are whole, and companions stay with their picture. The
// run is started with the user's keys and killed at a moment when a file is
// under such a name (the program is stopped as soon as one shows and killed
// while one is still there), so each row kills mid-run whatever the
// machine's load. The pictures are made at test time from a small fixture.
#include "e2e/BatchDialogs.h"
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>

#include <unistd.h>

namespace {

using batch_dialogs::AnswerConflict;
using batch_dialogs::ConflictButton;
using batch_dialogs::SaidSomething;
using program_windows::kMain;
using program_windows::kViewer;
using testing_support::DataPath;
using testing_support::FileHashes;
using testing_support::ReadFile;
using testing_support::WriteFile;
using Hashes = std::map<QString, QByteArray>;

const QString kCombine = QStringLiteral("Orvanta 综合处理");
const QString kCopyMove = QStringLiteral("Orvanta 文件操作");
const QString kMessage = QStringLiteral("Orvanta");

// One kind of run: the pictures it runs over (made under root; the picture
// the viewer starts on is returned), the user's keys that start it from the
// viewer, the names a file may have when the run is done or has not begun,
// and what every file must be afterwards (check lists what is not). The run
// is killed when the files are in the state midRun looks for (by the paths
// of the files under root): a run that gives new names once some file has
// its new name already, so that some pictures are still to go back and
// others to go forward.
struct KillCase
{
    const char* name;
    std::function<bool(const KillCase& kind, const Hashes& before, const QStringList& files)>
        midRun;
    std::function<QString(OrvantaSession&, const QString& root)> prepare;
    std::function<void(OrvantaSession&)> start;
    std::function<bool(const Hashes& before, const QString& path)> endName;
    std::function<QStringList(const QString& root, const Hashes& before, const Hashes& after)>
        check;
};

void PrintTo(const KillCase& kind, std::ostream* out)
{
    *out << kind.name;
}

QString Numbered(const char* pattern, int i)
{
    return QString::fromUtf8(pattern).arg(i, 4, 10, QLatin1Char('0'));
}

// A small JPEG with a shooting time, made distinct by a tail after its end.
QByteArray Picture(const char* fixture, int i)
{
    static std::map<QString, QByteArray> cache;
    const QString name = QString::fromLatin1(fixture);
    if (!cache.count(name))
        cache[name] = ReadFile(DataPath(name));
    return cache[name] + "#" + QByteArray::number(i);
}

// A PNG of noise, slow enough to convert that a run of them takes a while.
QByteArray NoisyPng(quint32 seed)
{
    QImage image(320, 240, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The file under root whose bytes were a file's before, by hash.
QString FindByHash(const Hashes& after, const QByteArray& hash)
{
    for (const auto& [path, h] : after)
        if (h == hash)
            return path;
    return {};
}

// No file lost and none left twice: as many files as before.
QStringList SameCount(const Hashes& before, const Hashes& after)
{
    if (after.size() == before.size())
        return {};
    return {QStringLiteral("%1 files where %2 were").arg(after.size()).arg(before.size())};
}

QString TitleOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return name.left(name.lastIndexOf(u'.'));
}

void SayYes(OrvantaSession& s)
{
    ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty()) << "no question before the run";
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("shift+Tab Return")));
}

void OpenCombined(OrvantaSession& s)
{
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+e")));
    ASSERT_FALSE(s.WaitForWindow(kCombine).isEmpty()) << "Ctrl+E opened no dialog";
    ASSERT_TRUE(s.Key(kCombine, QStringLiteral("Return")));
    SayYes(s);
}

// Some file is under an interim or temporary name.
bool Interim(const KillCase& kind, const Hashes& before, const QStringList& files)
{
    return std::any_of(files.begin(), files.end(),
                       [&](const QString& path) { return !kind.endName(before, path); });
}

// That, and another file has its new name already.
bool InterimAndRenamed(const KillCase& kind, const Hashes& before, const QStringList& files)
{
    return Interim(kind, before, files) &&
           std::any_of(files.begin(), files.end(), [&](const QString& path) {
               return !before.count(path) && kind.endName(before, path);
           });
}

// A picture has left its interim name while its sidecar has not yet: the
// moment when a picture and its companions are apart.
bool PictureAheadOfItsSidecar(const KillCase&, const Hashes&, const QStringList& files)
{
    const QSet<QString> names(files.begin(), files.end());
    for (const QString& path : files)
        if (path.startsWith(QStringLiteral(".~ov")) && path.endsWith(QStringLiteral(".xmp")) &&
            !names.contains(path.chopped(4) + QStringLiteral(".jpg")))
            return true;
    return false;
}

// --- Naming by date (F2 → 是): a fourth of the pictures carry a caption. ---

constexpr int kDated = 1000;

QString DatedOldName(int i)
{
    return i % 4 == 0 ? QStringLiteral("2019-01-01+%1（海%2：note%2）.jpg")
                            .arg(i, 4, 10, QLatin1Char('0'))
                            .arg(i)
                      : Numbered("img_%1.jpg", i);
}

// The caption a picture's new name must carry: its own, or its old name.
QString DatedCaption(int i)
{
    return i % 4 == 0 ? QStringLiteral("（海%1：note%1）").arg(i)
                      : QStringLiteral("（：%1）").arg(Numbered("img_%1", i));
}

const QRegularExpression kDatedName(QStringLiteral("^2002-07-14\\+\\d{4,}（.*）\\.jpg$"));

KillCase NamingByDate()
{
    return {
        "NamingByDate",
        &InterimAndRenamed,
        [](OrvantaSession&, const QString& root) {
            for (int i = 1; i <= kDated; ++i)
                EXPECT_TRUE(WriteFile(root + u'/' + DatedOldName(i), Picture("JVC2.jpg", i)));
            return root + QStringLiteral("/img_0001.jpg");
        },
        [](OrvantaSession& s) {
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
            ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty()) << "no offer of the naming";
            ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
        },
        [](const Hashes& before, const QString& path) {
            return before.count(path) || kDatedName.match(path).hasMatch();
        },
        [](const QString&, const Hashes& before, const Hashes& after) {
            QStringList wrong = SameCount(before, after);
            for (int i = 1; i <= kDated; ++i) {
                const QString old = DatedOldName(i);
                const QString now = FindByHash(after, before.at(old));
                if (now != old &&
                    !(kDatedName.match(now).hasMatch() && now.endsWith(DatedCaption(i) + ".jpg")))
                    wrong << old + " → " + now;
            }
            return wrong;
        },
    };
}

// --- Numbering (Ctrl+E): sidecars, and a "PS" copy of every fifth. ---

constexpr int kNumbered = 1500;

// The moment a picture is apart from its sidecar lasts two renames: a look at
// the folder on a busy machine may never meet it. Past half the run, any
// moment with names both interim and new will do.
bool NumberingMidRun(const KillCase& kind, const Hashes& before, const QStringList& files)
{
    if (PictureAheadOfItsSidecar(kind, before, files))
        return true;
    const auto renamed = std::count_if(files.begin(), files.end(), [&](const QString& path) {
        return !before.count(path) && kind.endName(before, path);
    });
    return renamed >= kNumbered && Interim(kind, before, files);
}

KillCase Numbering()
{
    return {
        "Numbering",
        &NumberingMidRun,
        [](OrvantaSession& s, const QString& root) {
            s.SetProfileValue(QStringLiteral("WorkFunc"), 0);
            EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/PS")));
            for (int i = 1; i <= kNumbered; ++i) {
                const QString title = Numbered("img_%1", i);
                EXPECT_TRUE(WriteFile(root + u'/' + title + ".jpg", Picture("JVC2.jpg", i)));
                EXPECT_TRUE(
                    WriteFile(root + u'/' + title + ".xmp", "<x:xmpmeta>" + QByteArray::number(i)));
                if (i % 5 == 0) {
                    EXPECT_TRUE(
                        WriteFile(root + "/PS/" + title + ".jpg", Picture("JVC2.jpg", i) + "ps"));
                }
            }
            return root + QStringLiteral("/img_0001.jpg");
        },
        &OpenCombined,
        [](const Hashes& before, const QString& path) {
            // The folder's name is the prefix of the new names.
            static const QRegularExpression numbered(
                QStringLiteral("^(PS/)?album-\\d+\\.(jpg|xmp)$"));
            return before.count(path) || numbered.match(path).hasMatch();
        },
        [](const QString&, const Hashes& before, const Hashes& after) {
            QStringList wrong = SameCount(before, after);
            for (int i = 1; i <= kNumbered; ++i) {
                const QString title = Numbered("img_%1", i);
                const QString picture = FindByHash(after, before.at(title + ".jpg"));
                const QString now = TitleOf(picture);
                const QString sidecar = FindByHash(after, before.at(title + ".xmp"));
                const QString backup =
                    i % 5 == 0 ? FindByHash(after, before.at("PS/" + title + ".jpg")) : QString();
                if (picture.isEmpty() || sidecar != now + ".xmp" ||
                    (i % 5 == 0 && backup != "PS/" + now + ".jpg"))
                    wrong << QStringList{title, picture, sidecar, backup}.join(u' ');
            }
            return wrong;
        },
    };
}

// --- Conversion to JPEG (Ctrl+E): PNG pictures get a JPEG beside them. ---

constexpr int kConverted = 120;

KillCase Conversion()
{
    return {
        "Conversion",
        &InterimAndRenamed,
        [](OrvantaSession& s, const QString& root) {
            s.SetProfileValue(QStringLiteral("WorkFunc"), 2);
            for (int i = 1; i <= kConverted; ++i)
                EXPECT_TRUE(WriteFile(root + u'/' + Numbered("p%1.png", i), NoisyPng(quint32(i))));
            return root + QStringLiteral("/p0001.png");
        },
        &OpenCombined,
        [](const Hashes& before, const QString& path) {
            return before.count(path) || (path.endsWith(QStringLiteral(".jpg")) &&
                                          before.count(path.chopped(4) + QStringLiteral(".png")));
        },
        [](const QString& root, const Hashes& before, const Hashes& after) {
            QStringList wrong;
            for (const auto& [path, hash] : before)
                if (!after.count(path) || after.at(path) != hash)
                    wrong << path + " changed";
            // A JPEG beside its PNG only when it is whole.
            for (const auto& [path, hash] : after) {
                if (!path.endsWith(QStringLiteral(".jpg")))
                    continue;
                QImageReader reader(root + u'/' + path);
                if (reader.format() != "jpeg" || reader.read().size() != QSize(320, 240))
                    wrong << path + " is no whole JPEG";
            }
            return wrong;
        },
    };
}

// --- Batch upright (Ctrl+A, Shift+Down): pictures stored turned. ---

constexpr int kTurned = 300;

KillCase Upright()
{
    return {
        "Upright",
        &Interim,
        [](OrvantaSession&, const QString& root) {
            for (int i = 1; i <= kTurned; ++i)
                EXPECT_TRUE(WriteFile(root + u'/' + Numbered("t%1.jpg", i),
                                      Picture("orientation6.jpg", i)));
            return root + QStringLiteral("/t0001.jpg");
        },
        [](OrvantaSession& s) {
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+a")));
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Down")));
            ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty()) << "no question before the run";
            ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
        },
        [](const Hashes& before, const QString& path) { return before.count(path) > 0; },
        [](const QString& root, const Hashes& before, const Hashes& after) {
            QStringList wrong = SameCount(before, after);
            // Its own bytes, or turned upright: stored 48 wide and 64 high.
            for (const auto& [path, hash] : before)
                if (!after.count(path) ||
                    (after.at(path) != hash &&
                     OrvantaSession::StoredSize(root + u'/' + path) != QSize(48, 64)))
                    wrong << path;
            return wrong;
        },
    };
}

// --- Copy over the pictures of another folder (Ctrl+M, 总是 覆盖). ---

constexpr int kCopied = 250;

KillCase CopyOver()
{
    return {
        "CopyOver",
        &Interim,
        [](OrvantaSession& s, const QString& root) {
            EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/src")));
            EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/dst")));
            for (int i = 1; i <= kCopied; ++i) {
                const QString name = Numbered("c%1.jpg", i);
                EXPECT_TRUE(WriteFile(root + "/src/" + name, Picture("JVC2.jpg", i)));
                EXPECT_TRUE(WriteFile(root + "/dst/" + name, Picture("JVC2.jpg", -i)));
            }
            s.SetProfileValue(QStringLiteral("CopyPhotoDir"),
                              QString(root + QStringLiteral("/dst")));
            return root + QStringLiteral("/src/c0001.jpg");
        },
        [](OrvantaSession& s) {
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+a")));
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+m")));
            ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty());
            ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("ctrl+k Return")));
            AnswerConflict(s, {}, ConflictButton::Overwrite, true);
        },
        [](const Hashes& before, const QString& path) { return before.count(path) > 0; },
        [](const QString&, const Hashes& before, const Hashes& after) {
            QStringList wrong = SameCount(before, after);
            for (int i = 1; i <= kCopied; ++i) {
                const QString source = Numbered("src/c%1.jpg", i);
                const QString target = Numbered("dst/c%1.jpg", i);
                if (!after.count(source) || after.at(source) != before.at(source))
                    wrong << source;
                // The target's old bytes, or the source's.
                if (!after.count(target) || (after.at(target) != before.at(target) &&
                                             after.at(target) != before.at(source)))
                    wrong << target;
            }
            return wrong;
        },
    };
}

bool IsPicture(const QString& path)
{
    return path.endsWith(QStringLiteral(".jpg")) || path.endsWith(QStringLiteral(".png"));
}

// Every file under root, hidden ones too, by its path relative to root.
QStringList FilesUnder(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    return paths;
}

QStringList InterimNames(const QString& root, const KillCase& kind, const Hashes& before)
{
    QStringList names;
    for (const QString& path : FilesUnder(root))
        if (!kind.endName(before, path))
            names << path;
    return names;
}

bool MidRun(const QString& root, const KillCase& kind, const Hashes& before)
{
    return kind.midRun(kind, before, FilesUnder(root));
}

// Whether every thread of the process has stopped.
bool Stopped(pid_t pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (ids.isEmpty())
        return false;
    for (const QString& id : ids) {
        const QByteArray stat = ReadFile(tasks.filePath(id + QStringLiteral("/stat")));
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0 || close + 2 >= stat.size() ||
            (stat[close + 2] != 'T' && stat[close + 2] != 't'))
            return false;
    }
    return true;
}

// Kills the program in the middle of its run (MidRun): stopped as soon as
// the files show it, looked at while stopped, killed if they still do, else
// let go on. False when the run ended (or the deadline passed) first.
bool KillMidRun(QProcess& program, const QString& root, const KillCase& kind, const Hashes& before)
{
    const pid_t pid = pid_t(program.processId());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000 && program.state() == QProcess::Running) {
        if (!MidRun(root, kind, before)) {
            QThread::usleep(500);
            continue;
        }
        ::kill(pid, SIGSTOP);
        OrvantaSession::WaitFor([&] { return Stopped(pid); });
        if (MidRun(root, kind, before)) {
            ::kill(pid, SIGKILL);
            program.waitForFinished(OrvantaSession::kDeadlineMs);
            return true;
        }
        ::kill(pid, SIGCONT);
    }
    return false;
}

// What a killed process of that id left in a folder, by name.
QStringList LeftBy(const QString& folder, qint64 pid)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot))
        if (name.contains(QString::number(pid)))
            names << name;
    return names;
}

class EndToEndKill : public testing::TestWithParam<KillCase>
{
};

} // namespace

TEST_P(EndToEndKill, TheNextStartPutsEveryNameRightBeforeItShowsAnything)
{
    const KillCase& kind = GetParam();
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(root));
    const QString first = kind.prepare(s, root);
    const Hashes before = FileHashes(root);

    QProcess& program = s.Start({first});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    kind.start(s);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const qint64 killed = program.processId();
    ASSERT_TRUE(KillMidRun(program, root, kind, before))
        << "the run ended before a file was seen under an interim name";
    const QStringList left = InterimNames(root, kind, before);
    ASSERT_FALSE(left.isEmpty());
    std::cout << kind.name << ": killed with " << left.size()
              << " files under interim or temporary names, e.g. " << left.front().toStdString()
              << std::endl;

    // Started again on a picture of the folder that kept its name: by the
    // time the viewer lists the folder, every name is right, and the
    // viewer's count is the folder's pictures, no interim name among them.
    QString picture;
    for (const QString& path : FilesUnder(root))
        if (kind.endName(before, path) && IsPicture(path) && (picture.isEmpty() || path < picture))
            picture = path;
    ASSERT_FALSE(picture.isEmpty());
    QProcess& again = s.Start({root + u'/' + picture});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    s.Shot(QStringLiteral("started-again"));
    const QString folder = QFileInfo(root + u'/' + picture).path();
    const QStringList files = FilesUnder(folder);
    const auto pictures = std::count_if(files.cbegin(), files.cend(), [](const QString& path) {
        return !path.contains(u'/') && IsPicture(path);
    });
    EXPECT_TRUE(s.LastBand().contains(QStringLiteral("/%1").arg(pictures)))
        << s.LastBand().toStdString() << " in a folder of " << pictures << " pictures";
    const auto shown = [](const QStringList& names) {
        return names.mid(0, 10).join(u' ').toStdString();
    };
    EXPECT_EQ(shown(InterimNames(root, kind, before)), "");
    EXPECT_EQ(shown(LeftBy(s.HomeFile(QStringLiteral("tmp/orvanta-%1").arg(::getuid())), killed)),
              "")
        << "the private temporary folder";
    EXPECT_EQ(shown(LeftBy(s.HomeFile(QStringLiteral("state/Orvanta/journal")), killed)), "")
        << "the killed run's journal";
    EXPECT_EQ(shown(kind.check(root, before, FileHashes(root))), "");

    const qint64 restarted = again.processId();
    program_windows::LeaveViewerAndQuit(s, again);
    EXPECT_EQ(shown(LeftBy(s.HomeFile(QStringLiteral("state/Orvanta/journal")), restarted)), "")
        << "a journal outlives its process's normal end";
}

INSTANTIATE_TEST_SUITE_P(EveryRunKind, EndToEndKill,
                         testing::Values(NamingByDate(), Numbering(), Conversion(), Upright(),
                                         CopyOver()),
                         [](const testing::TestParamInfo<KillCase>& info) {
                             return std::string(info.param.name);
                         });

// The command-line metadata viewer killed while it downloads the picture
// of an address (a server that never answers): the next start removes the
// download from the private temporary folder.
TEST(EndToEndKilledDownload, TheNextStartRemovesItFromThePrivateFolder)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::LoopbackHttpServer server;
    testing_support::HttpReply silent;
    silent.mode = testing_support::HttpReply::Mode::Silent;
    server.SetDefaultReply(silent);
    const QString privateFolder = s.HomeFile(QStringLiteral("tmp/orvanta-%1").arg(::getuid()));
    const auto downloads = [&] {
        return QDir(privateFolder).entryList({QStringLiteral("~web*")}, QDir::Files | QDir::Hidden);
    };

    QProcess& viewer = s.Start({server.Url(QStringLiteral("/big.jpg"))});
    ASSERT_TRUE(server.WaitForRequests(1, OrvantaSession::kDeadlineMs));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return !downloads().isEmpty(); }));
    viewer.kill();
    viewer.waitForFinished(OrvantaSession::kDeadlineMs);
    ASSERT_FALSE(downloads().isEmpty());

    QProcess& again = s.Start({});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    EXPECT_EQ(downloads(), QStringList());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(again), 0);
}
