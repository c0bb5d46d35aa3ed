// Every run that gives files an interim or a temporary name, killed early
// in it, in its middle and late, as a power key or the system's
// out-of-memory killer would, and the program started again: before it
// shows anything, no interim or temporary name is left anywhere (the
// pictures' folders, the "PS" copies, the private temporary folder), every
// file has its old name or its new one with its caption, its bytes are
// whole, and companions stay with their picture. The run is started with
// the user's keys and killed at a moment when the files show it under way
// (the program is stopped as soon as they do and killed while they still
// do), so each row kills where it means to whatever the machine's load.
// The pictures are made at test time from a small fixture.
#include "e2e/BatchDialogs.h"
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include <sys/mount.h>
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
const QString kRename = QStringLiteral("Orvanta 重命名");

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
    // How far the run has come, from 0 to 1, by the files under root: the
    // early kill comes before a quarter of it, the late one after nine tenths.
    std::function<double(const QString& root, const Hashes& before, const QStringList& files)>
        progress;
};

// When in its run a kind is killed: early, in its middle (midRun), late.
enum class Moment
{
    Early,
    Middle,
    Late
};

const char* const kMomentNames[] = {"Early", "Middle", "Late"};

void PrintTo(Moment moment, std::ostream* out)
{
    *out << kMomentNames[int(moment)];
}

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

bool IsPicture(const QString& path)
{
    return path.endsWith(QStringLiteral(".jpg")) || path.endsWith(QStringLiteral(".png"));
}

// Some file is under an interim or temporary name.
bool Interim(const KillCase& kind, const Hashes& before, const QStringList& files)
{
    return std::any_of(files.begin(), files.end(),
                       [&](const QString& path) { return !kind.endName(before, path); });
}

// That, and another picture has its new name already (a companion may
// take its new name as a second name before its picture moves).
bool InterimAndRenamed(const KillCase& kind, const Hashes& before, const QStringList& files)
{
    return Interim(kind, before, files) &&
           std::any_of(files.begin(), files.end(), [&](const QString& path) {
               return !before.count(path) && kind.endName(before, path) && IsPicture(path);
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

// Empty when a picture's sidecar, and its "PS" copy where it had one, are
// beside it under its title, found by their bytes; else where the three are.
QString ApartFromItsCompanions(const Hashes& before, const Hashes& after, const QString& picture,
                               const QString& sidecar, const QString& backup = {})
{
    const QString now = FindByHash(after, before.at(picture));
    const QString sidecarNow = FindByHash(after, before.at(sidecar));
    const QString backupNow = backup.isEmpty() ? QString() : FindByHash(after, before.at(backup));
    const QString folder = now.left(now.lastIndexOf(u'/') + 1);
    if (!now.isEmpty() && sidecarNow == now.chopped(4) + ".xmp" &&
        (backup.isEmpty() || backupNow == folder + "PS/" + now.mid(folder.size())))
        return {};
    return QStringList{picture, now, sidecarNow, backupNow}.join(u' ');
}

// The share of count files under root that match name.
std::function<double(const QString&, const Hashes&, const QStringList&)>
ShareNamed(const QRegularExpression& name, int count)
{
    return [name, count](const QString&, const Hashes&, const QStringList& files) {
        const auto named = std::count_if(files.begin(), files.end(), [&](const QString& path) {
            return name.match(path).hasMatch();
        });
        return double(named) / count;
    };
}

// The share of the files of before under root, those below under, whose
// bytes changed.
std::function<double(const QString&, const Hashes&, const QStringList&)>
ShareChanged(const QString& under)
{
    return [under](const QString& root, const Hashes& before, const QStringList&) {
        const Hashes now = FileHashes(root);
        int files = 0;
        int changed = 0;
        for (const auto& [path, hash] : before) {
            if (!path.startsWith(under))
                continue;
            ++files;
            changed += now.count(path) && now.at(path) != hash ? 1 : 0;
        }
        return double(changed) / std::max(files, 1);
    };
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
        [](OrvantaSession&, const QString& root) -> QString {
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
        ShareNamed(kDatedName, kDated),
    };
}

// An old name, or a name of the numbering: the folder's name is the prefix
// of the new names (with "-n" after one whose name was taken).
bool NumberedOrOld(const Hashes& before, const QString& path)
{
    static const QRegularExpression numbered(
        QStringLiteral("^(PS/)?album-\\d+(-\\d+)?\\.(jpg|xmp)$"));
    return before.count(path) || numbered.match(path).hasMatch();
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
        [](OrvantaSession& s, const QString& root) -> QString {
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
        &NumberedOrOld,
        [](const QString&, const Hashes& before, const Hashes& after) {
            QStringList wrong = SameCount(before, after);
            for (int i = 1; i <= kNumbered; ++i) {
                const QString title = Numbered("img_%1", i);
                const QString apart =
                    ApartFromItsCompanions(before, after, title + ".jpg", title + ".xmp",
                                           i % 5 == 0 ? "PS/" + title + ".jpg" : QString());
                if (!apart.isEmpty())
                    wrong << apart;
            }
            return wrong;
        },
        ShareNamed(QRegularExpression(QStringLiteral("^album-\\d+(-\\d+)?\\.jpg$")), kNumbered),
    };
}

// --- Numbering (Ctrl+E) where old pictures hold the new names of others:
// 0001..0300 without companions become album-1..300, the names of the
// pictures album-1..300, each with its sidecar and its "PS" copy. Killed
// when about 90 of them have their new names: a picture whose old name was
// taken meanwhile gets a free one back, its companions with it. ---

constexpr int kCrossed = 300;

const QRegularExpression kAlbumPicture(QStringLiteral("^album-\\d+\\.jpg$"));

bool CrossedMidRun(const KillCase& kind, const Hashes& before, const QStringList& files)
{
    const auto named = std::count_if(files.begin(), files.end(), [](const QString& path) {
        return kAlbumPicture.match(path).hasMatch();
    });
    const bool oldLeft = std::any_of(files.begin(), files.end(), [](const QString& path) {
        return path.size() == 8 && path.endsWith(QStringLiteral(".jpg")) && path[0].isDigit();
    });
    return !oldLeft && named >= 90 && Interim(kind, before, files);
}

KillCase NumberingOverCompanions()
{
    return {
        "NumberingOverCompanions",
        &CrossedMidRun,
        [](OrvantaSession& s, const QString& root) -> QString {
            s.SetProfileValue(QStringLiteral("WorkFunc"), 0);
            EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/PS")));
            for (int i = 1; i <= kCrossed; ++i) {
                EXPECT_TRUE(WriteFile(root + u'/' + Numbered("%1.jpg", i), Picture("JVC2.jpg", i)));
                const QString title = QStringLiteral("album-%1").arg(i);
                EXPECT_TRUE(WriteFile(root + u'/' + title + ".jpg", Picture("JVC2.jpg", -i)));
                EXPECT_TRUE(
                    WriteFile(root + u'/' + title + ".xmp", "<x:xmpmeta>" + QByteArray::number(i)));
                EXPECT_TRUE(
                    WriteFile(root + "/PS/" + title + ".jpg", Picture("JVC2.jpg", -i) + "ps"));
            }
            return root + QStringLiteral("/0001.jpg");
        },
        &OpenCombined,
        &NumberedOrOld,
        [](const QString&, const Hashes& before, const Hashes& after) {
            QStringList wrong = SameCount(before, after);
            for (int i = 1; i <= kCrossed; ++i) {
                const QString title = QStringLiteral("album-%1").arg(i);
                const QString apart = ApartFromItsCompanions(
                    before, after, title + ".jpg", title + ".xmp", "PS/" + title + ".jpg");
                if (!apart.isEmpty())
                    wrong << apart;
            }
            return wrong;
        },
        ShareNamed(kAlbumPicture, 2 * kCrossed),
    };
}

// --- Move (Ctrl+M) of pictures with sidecars and "PS" copies, to a folder
// on the same disk and to one on a disk of its own (a tmpfs, where mounting
// is allowed): killed when some pictures have gone and others not, every
// picture is afterwards wholly at the source or wholly at the target, each
// with its own companions. ---

constexpr int kMoved = 400;

// Some files moved, some not: the run is under way.
bool MovedMidRun(const KillCase&, const Hashes&, const QStringList& files)
{
    const auto moved = std::count_if(files.begin(), files.end(), [](const QString& path) {
        return path.startsWith(QStringLiteral("dst/"));
    });
    // Pictures, their sidecars and every third one's backup copy.
    constexpr int kFiles = kMoved * 2 + kMoved / 3;
    return moved >= 30 && moved <= kFiles - 30;
}

// Ctrl+A marks every picture, Ctrl+M moves them to the folder offered.
void MoveAllMarked(OrvantaSession& s)
{
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+a")));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+m")));
    ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty());
    ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("Return")));
}

KillCase Move(const char* name, bool ownDisk)
{
    return {
        name,
        &MovedMidRun,
        [ownDisk](OrvantaSession& s, const QString& root) -> QString {
            EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/src/PS")));
            EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/dst")));
            // The disk goes with the test's folder (UnmountUnder).
            if (ownDisk) {
                EXPECT_EQ(::mount("orvanta-test", QFile::encodeName(root + "/dst").constData(),
                                  "tmpfs", MS_NOSUID | MS_NODEV, "size=64m"),
                          0);
            }
            for (int i = 1; i <= kMoved; ++i) {
                const QString title = Numbered("src/m%1", i);
                EXPECT_TRUE(WriteFile(root + u'/' + title + ".jpg", Picture("JVC2.jpg", i)));
                EXPECT_TRUE(
                    WriteFile(root + u'/' + title + ".xmp", "<x:xmpmeta>" + QByteArray::number(i)));
                if (i % 3 == 0) {
                    EXPECT_TRUE(WriteFile(root + Numbered("/src/PS/m%1.jpg", i),
                                          Picture("JVC2.jpg", i) + "ps"));
                }
            }
            s.SetProfileValue(QStringLiteral("CopyPhotoDir"),
                              QString(root + QStringLiteral("/dst")));
            return root + QStringLiteral("/src/m0001.jpg");
        },
        &MoveAllMarked,
        [](const Hashes& before, const QString& path) {
            return before.count(path) > 0 ||
                   (path.startsWith(QStringLiteral("dst/")) &&
                    before.count(QStringLiteral("src/") + path.mid(4)) > 0);
        },
        [](const QString&, const Hashes& before, const Hashes& after) {
            QStringList wrong = SameCount(before, after);
            for (int i = 1; i <= kMoved; ++i) {
                const QString title = Numbered("m%1", i);
                const QString picture = FindByHash(after, before.at("src/" + title + ".jpg"));
                const QString apart = ApartFromItsCompanions(
                    before, after, "src/" + title + ".jpg", "src/" + title + ".xmp",
                    i % 3 == 0 ? "src/PS/" + title + ".jpg" : QString());
                // Under its own name, in one folder or the other.
                if (!apart.isEmpty() || picture.mid(4) != title + ".jpg")
                    wrong << apart + u' ' + picture;
            }
            return wrong;
        },
        ShareNamed(QRegularExpression(QStringLiteral("^dst/m\\d+\\.jpg$")), kMoved),
    };
}

// --- Conversion to JPEG (Ctrl+E): PNG pictures get a JPEG beside them. ---

constexpr int kConverted = 120;

KillCase Conversion()
{
    return {
        "Conversion",
        &InterimAndRenamed,
        [](OrvantaSession& s, const QString& root) -> QString {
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
        ShareNamed(QRegularExpression(QStringLiteral("^p\\d+\\.jpg$")), kConverted),
    };
}

// --- Batch upright (Ctrl+A, Shift+Down): pictures stored turned. ---

constexpr int kTurned = 300;

KillCase Upright()
{
    return {
        "Upright",
        &Interim,
        [](OrvantaSession&, const QString& root) -> QString {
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
        ShareChanged({}),
    };
}

// --- Copy over the pictures of another folder (Ctrl+M, 总是 覆盖). ---

constexpr int kCopied = 250;

KillCase CopyOver()
{
    return {
        "CopyOver",
        &Interim,
        [](OrvantaSession& s, const QString& root) -> QString {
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
        ShareChanged(QStringLiteral("dst/")),
    };
}

// --- Pictures without sidecars of their own, and sidecars of no picture
// under the titles the run would give them: such a picture takes the next
// free title with its companions, and never comes to sit beside another's
// sidecar, which keeps its name and bytes. ---

// The pictures of a run, every bareEvery-th with a thumbnail and a sound note
// in place of its sidecar; the files of the unit of i, picture first.
QStringList UnitOf(const QString& title, int i, int bareEvery, bool copy)
{
    QStringList files{title + ".jpg"};
    if (i % bareEvery == 0)
        files << title + ".thm" << title + ".wav";
    else
        files << title + ".xmp";
    if (copy) {
        const qsizetype slash = title.lastIndexOf(u'/') + 1;
        files << title.left(slash) + "PS/" + title.mid(slash) + ".jpg";
    }
    return files;
}

void MakeUnit(const QString& root, const QStringList& unit, int i)
{
    for (const QString& file : unit) {
        QByteArray bytes = file.endsWith(QStringLiteral(".jpg"))
                               ? Picture("JVC2.jpg", i)
                               : "<x:xmpmeta>" + QByteArray::number(i);
        if (file.contains(QStringLiteral("PS/")))
            bytes += "ps";
        else if (!file.endsWith(QStringLiteral(".jpg")))
            bytes += file.toUtf8();
        EXPECT_TRUE(QDir().mkpath(QFileInfo(root + u'/' + file).path()));
        EXPECT_TRUE(WriteFile(root + u'/' + file, bytes));
    }
}

// What is wrong with a unit afterwards: its files apart (each beside the
// picture under its title, a "PS" copy in the "PS" folder beside it), a
// file beside the picture under its title that is not its own, or its
// picture under a name it may not have.
QString UnitWrong(const Hashes& before, const Hashes& after, const QStringList& unit,
                  const std::function<bool(const QString&)>& nameAllowed)
{
    const QString now = FindByHash(after, before.at(unit.front()));
    if (now.isEmpty() || !nameAllowed(now))
        return unit.front() + " → " + now;
    const qsizetype slash = now.lastIndexOf(u'/') + 1;
    const QString folder = now.left(slash);
    const QString title = now.mid(slash).chopped(4);
    std::set<QByteArray> own;
    for (const QString& file : unit) {
        own.insert(before.at(file));
        const QString at = FindByHash(after, before.at(file));
        const QString ext = file.mid(file.lastIndexOf(u'.'));
        const QString want = file.contains(QStringLiteral("PS/"))
                                 ? QString(folder + "PS/" + title + ext)
                                 : QString(folder + title + ext);
        if (at != want)
            return file + " → " + at + " (its picture " + now + ")";
    }
    for (const auto& [path, hash] : after)
        if ((path.startsWith(folder + title + '.') ||
             path.startsWith(folder + "PS/" + title + '.')) &&
            !own.count(hash))
            return now + " beside " + path;
    return {};
}

// The files made before the run that are no picture's: under their names, with their bytes.
QStringList LeftoversKept(const Hashes& before, const Hashes& after, const QStringList& leftovers)
{
    QStringList wrong;
    for (const QString& path : leftovers)
        if (!after.count(path) || after.at(path) != before.at(path))
            wrong << path + " (a leftover) changed";
    return wrong;
}

constexpr int kBesideLeftovers = 300;
constexpr int kBareEvery = 25;

KillCase NumberingBesideLeftovers()
{
    static const QRegularExpression named(
        QStringLiteral("^(PS/)?album-\\d+(-\\d+)?\\.(jpg|xmp|thm|wav)$"));
    const auto unit = [](int i) {
        return UnitOf(Numbered("img_%1", i), i, kBareEvery, i % 5 == 0);
    };
    const auto leftovers = [] {
        QStringList names;
        for (int i = kBareEvery; i <= kBesideLeftovers; i += kBareEvery)
            names << QStringLiteral("album-%1.xmp").arg(i);
        return names;
    };
    return {
        "NumberingBesideLeftovers",
        &InterimAndRenamed,
        [=](OrvantaSession& s, const QString& root) -> QString {
            s.SetProfileValue(QStringLiteral("WorkFunc"), 0);
            for (int i = 1; i <= kBesideLeftovers; ++i)
                MakeUnit(root, unit(i), i);
            for (const QString& leftover : leftovers())
                EXPECT_TRUE(WriteFile(root + u'/' + leftover, "left behind " + leftover.toUtf8()));
            return root + QStringLiteral("/img_0001.jpg");
        },
        &OpenCombined,
        [](const Hashes& before, const QString& path) {
            return before.count(path) || named.match(path).hasMatch();
        },
        [=](const QString&, const Hashes& before, const Hashes& after) {
            QStringList wrong = SameCount(before, after);
            wrong << LeftoversKept(before, after, leftovers());
            for (int i = 1; i <= kBesideLeftovers; ++i) {
                const QString problem = UnitWrong(before, after, unit(i), [&](const QString& now) {
                    return now == unit(i).front() || named.match(now).hasMatch();
                });
                if (!problem.isEmpty())
                    wrong << problem;
            }
            return wrong;
        },
        ShareNamed(QRegularExpression(QStringLiteral("^album-\\d+(-\\d+)?\\.jpg$")),
                   kBesideLeftovers),
    };
}

KillCase MoveBesideLeftovers()
{
    const auto unit = [](int i) {
        return UnitOf(Numbered("src/m%1", i), i, kBareEvery, i % 3 == 0);
    };
    const auto leftovers = [] {
        QStringList names;
        for (int i = kBareEvery; i <= kBesideLeftovers; i += kBareEvery)
            names << Numbered("dst/m%1.xmp", i);
        return names;
    };
    return {
        "MoveBesideLeftovers",
        &MovedMidRun,
        [=](OrvantaSession& s, const QString& root) -> QString {
            EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/dst")));
            for (int i = 1; i <= kBesideLeftovers; ++i)
                MakeUnit(root, unit(i), i);
            for (const QString& leftover : leftovers())
                EXPECT_TRUE(WriteFile(root + u'/' + leftover, "left behind " + leftover.toUtf8()));
            s.SetProfileValue(QStringLiteral("CopyPhotoDir"),
                              QString(root + QStringLiteral("/dst")));
            return root + QStringLiteral("/src/m0001.jpg");
        },
        &MoveAllMarked,
        [](const Hashes& before, const QString& path) {
            static const QRegularExpression moved(
                QStringLiteral("^dst/(PS/)?m\\d+(-\\d+)?\\.(jpg|xmp|thm|wav)$"));
            return before.count(path) > 0 || moved.match(path).hasMatch();
        },
        [=](const QString&, const Hashes& before, const Hashes& after) {
            QStringList wrong = SameCount(before, after);
            wrong << LeftoversKept(before, after, leftovers());
            for (int i = 1; i <= kBesideLeftovers; ++i) {
                const QString title = Numbered("m%1", i);
                const QString problem = UnitWrong(before, after, unit(i), [&](const QString& now) {
                    // At the source under its name, or moved under its name
                    // or the next free one where a leftover holds it.
                    return now == "src/" + title + ".jpg" || now == "dst/" + title + ".jpg" ||
                           (i % kBareEvery == 0 && now == "dst/" + title + "-1.jpg");
                });
                if (!problem.isEmpty())
                    wrong << problem;
            }
            return wrong;
        },
        ShareNamed(QRegularExpression(QStringLiteral("^dst/m\\d+(-\\d+)?\\.jpg$")),
                   kBesideLeftovers),
    };
}

// --- Delete (Ctrl+A, Shift+Del, 是): every picture with its sidecar and
// its "PS" copy, as one unit each: afterwards each unit is all there, every
// file under its name with its bytes, or all gone. ---

constexpr int kDeletedUnits = 400;

QStringList DeletedUnit(int i)
{
    const QString title = Numbered("d%1", i);
    QStringList files{title + ".jpg", title + ".xmp"};
    if (i % 3 == 0)
        files << "PS/" + title + ".jpg";
    return files;
}

KillCase Delete()
{
    const auto gone = [](const QString&, const Hashes&, const QStringList& files) {
        const auto left = std::count_if(files.begin(), files.end(), [](const QString& path) {
            return !path.contains(u'/') && path.startsWith(u'd') &&
                   path.endsWith(QStringLiteral(".jpg"));
        });
        return 1.0 - double(left) / kDeletedUnits;
    };
    return {
        "Delete",
        [=](const KillCase&, const Hashes& before, const QStringList& files) {
            const double done = gone({}, before, files);
            return done > 0.2 && done < 0.8;
        },
        [](OrvantaSession& s, const QString& root) -> QString {
            // Camera RAW files are no pictures of their own: Shift+Del takes
            // each picture's companions along.
            s.SetProfileValue(QStringLiteral("FileTypeSupport"), 253 & ~0x80);
            for (int i = 1; i <= kDeletedUnits; ++i)
                MakeUnit(root, DeletedUnit(i), i);
            return root + QStringLiteral("/d0001.jpg");
        },
        [](OrvantaSession& s) {
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+a")));
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
            // "当前目录下共有400张选中图片！你确认都将它们删除吗？": yes.
            ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty()) << "no question before the run";
            ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
        },
        [](const Hashes& before, const QString& path) { return before.count(path) > 0; },
        [](const QString&, const Hashes& before, const Hashes& after) {
            QStringList wrong;
            std::size_t goneFiles = 0;
            for (int i = 1; i <= kDeletedUnits; ++i) {
                const QStringList unit = DeletedUnit(i);
                const auto there = std::count_if(unit.begin(), unit.end(), [&](const QString& f) {
                    return after.count(f) && after.at(f) == before.at(f);
                });
                if (there == 0)
                    goneFiles += std::size_t(unit.size());
                else if (there != unit.size()) {
                    QStringList left;
                    for (const QString& f : unit)
                        if (after.count(f) && after.at(f) == before.at(f))
                            left << f;
                    wrong << unit.join(u' ') + QStringLiteral(": %1 left").arg(left.join(u','));
                }
            }
            if (after.size() != before.size() - goneFiles)
                wrong << QStringLiteral("%1 files where %2 were to be left")
                             .arg(after.size())
                             .arg(before.size() - goneFiles);
            return wrong;
        },
        gone,
    };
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

// Whether the run is at the moment to kill it: under way and not done (a
// file under an interim name, or some of the run done; the first such state
// seen, in its first quarter unless a loaded machine let the run get past it
// unseen), in its middle as the kind sees it, or past nine tenths of it. A
// late kill may come after the run's end, when a run is too fast to be seen
// in its last tenth: the journal is still there until the program ends.
bool MidRun(const QString& root, const KillCase& kind, const Hashes& before, Moment moment)
{
    const QStringList files = FilesUnder(root);
    if (moment == Moment::Middle)
        return kind.midRun(kind, before, files);
    const double done = kind.progress(root, before, files);
    if (moment == Moment::Late)
        return done >= 0.9;
    return done < 1 && (done > 0 || Interim(kind, before, files));
}

// The state letter of a stat line (the first field after the command's
// closing bracket); 0 for no line.
char StateIn(const QByteArray& stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// The state letters of the process's threads (0 for one gone meanwhile);
// empty when the process is gone.
QByteArray ThreadStates(pid_t pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    QByteArray states;
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        states += StateIn(ReadFile(tasks.filePath(id + QStringLiteral("/stat"))));
    return states;
}

// Whether every thread of the process has stopped.
bool Stopped(pid_t pid)
{
    const QByteArray states = ThreadStates(pid);
    return !states.isEmpty() &&
           std::all_of(states.begin(), states.end(), [](char c) { return c == 'T' || c == 't'; });
}

// Whether the process has wholly ended. Its main thread shows as a zombie
// while another thread still returns from a call (a rename, a flush of a
// loaded disk), and until then its files and its lock are still open.
bool Ended(pid_t pid)
{
    const QByteArray states = ThreadStates(pid);
    return std::all_of(states.begin(), states.end(),
                       [](char c) { return c == 0 || c == 'Z' || c == 'X'; });
}

// The state letter of a process's stat line; 0 when there is no such process.
char StateOf(pid_t pid)
{
    return StateIn(ReadFile(QStringLiteral("/proc/%1/stat").arg(pid)));
}

// Whether the process runs (not ended, not a zombie).
bool Runs(pid_t pid)
{
    const char state = StateOf(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

// Stops every thread of the process; false when it is gone first.
bool StopWhole(pid_t pid)
{
    ::kill(pid, SIGSTOP);
    QElapsedTimer waited;
    waited.start();
    while (!Stopped(pid)) {
        if (!Runs(pid))
            return false;
        if (waited.elapsed() > OrvantaSession::kDeadlineMs) {
            std::cout << "the program did not stop within " << OrvantaSession::kDeadlineMs
                      << " ms; the states of its threads: " << ThreadStates(pid).toStdString()
                      << std::endl;
            return false;
        }
        QThread::usleep(100);
    }
    return true;
}

// Kills the program in the middle of its run (MidRun). It runs in slices of
// a millisecond and stands still between them while its files are looked
// at: a run quicker than one look at its files, or a look that a loaded
// machine holds up, is still seen in its middle. False when the run ended
// (or the deadline passed) first. Once killed, the process is ended (a
// zombie when its parent does not wait for it).
bool KillMidRun(pid_t pid, const QString& root, const KillCase& kind, const Hashes& before,
                Moment moment)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000 && StopWhole(pid)) {
        if (MidRun(root, kind, before, moment)) {
            ::kill(pid, SIGKILL);
            // The next start must not meet the killed one still at work.
            EXPECT_TRUE(OrvantaSession::WaitFor([&] { return Ended(pid); }))
                << "the killed program did not end";
            return true;
        }
        ::kill(pid, SIGCONT);
        QThread::usleep(1000);
    }
    ::kill(pid, SIGCONT);
    return false;
}

// The program started so that its parent never waits for it (a shell that
// becomes a sleep): killed, it stays a zombie, its id taken, until the
// session ends. Its id; 0 when it did not start.
pid_t StartUnreaped(OrvantaSession& s, const QString& picture, const QString& pidFile)
{
    // An earlier attempt's id is not this start's.
    if (QFile::exists(pidFile) && !QFile::remove(pidFile))
        return 0;
    if (!s.StartHelper(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"),
                        QStringLiteral("\"$0\" \"$2\" & echo $! > \"$1\"; exec sleep 100000"),
                        QStringLiteral(ORVANTA_PROGRAM), pidFile, picture}))
        return 0;
    pid_t pid = 0;
    const bool started = OrvantaSession::WaitFor([&] {
        pid = pid_t(ReadFile(pidFile).trimmed().toInt());
        return pid > 0;
    });
    return started ? pid : 0;
}

// Where the program keeps its runs' journals, and its private temporary folder.
QString JournalFolder(const OrvantaSession& s)
{
    return s.HomeFile(QStringLiteral("state/Orvanta/journal"));
}

QString PrivateTemporaryFolder(const OrvantaSession& s)
{
    return s.HomeFile(QStringLiteral("tmp/orvanta-%1").arg(::getuid()));
}

// What a killed process of that id left in a folder, by name. Its files
// carry the id as their first number ("<id>-<start>.journal", "<id>.lock",
// ".~ov<id>-…"); the id's digits elsewhere (the start time in the next
// start's own journal, a longer id) name another process's file.
QStringList LeftBy(const QString& folder, qint64 pid)
{
    static const QRegularExpression firstNumber(QStringLiteral("^[^0-9]*([0-9]+)"));
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot))
        if (firstNumber.match(name).captured(1) == QString::number(pid))
            names << name;
    return names;
}

// Unmounts the disks a case mounted below root, once the program is gone.
void UnmountUnder(const QString& root)
{
    for (const QByteArray& line : ReadFile(QStringLiteral("/proc/self/mounts")).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 1 && fields[1].startsWith(QFile::encodeName(root + u'/')))
            ::umount2(fields[1].constData(), MNT_DETACH);
    }
}

// Makes the case's files under root, starts the program on them, starts the
// run with the user's keys and kills it in its middle. A loaded machine may
// still let a run go from its start to its end within one slice: the case
// is then made again and the run started again, a few times. before
// receives the files' hashes; returns the killed process's id, 0 (the
// failure reported) when a step failed.
qint64 StartAndKill(OrvantaSession& s, const KillCase& kind, const QString& root, Hashes& before,
                    Moment moment = Moment::Middle, bool unreaped = false)
{
    constexpr int kAttempts = 3;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        EXPECT_TRUE(QDir().mkpath(root));
        const QString first = kind.prepare(s, root);
        before = FileHashes(root);
        const pid_t killed = unreaped ? StartUnreaped(s, first, s.HomeFile(QStringLiteral("pid")))
                                      : pid_t(s.Start({first}).processId());
        if (killed == 0 || !program_windows::ViewerShowsAPicture(s)) {
            ADD_FAILURE() << "the viewer showed no picture";
            return 0;
        }
        kind.start(s);
        if (testing::Test::HasFatalFailure())
            return 0;
        if (KillMidRun(killed, root, kind, before, moment))
            return killed;
        // The program stays open after its run: one that ended is a fault,
        // never a run to start over.
        if (!Runs(killed)) {
            const char state = StateOf(killed);
            ADD_FAILURE() << "the program ended by itself during its run (state "
                          << (state ? state : '-') << ")";
            return 0;
        }
        std::cout << kind.name << ": the run ended before it was seen in its middle, attempt "
                  << attempt << std::endl;
        ::kill(killed, SIGKILL);
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return Ended(killed); }))
            << "the killed program did not end";
        UnmountUnder(root);
        QDir(root).removeRecursively();
        // The attempt's journal and temporary files go with its folder: the
        // folder made again in its place is another one, and every next start
        // would wait for the one the journal names, and say so.
        for (const QString& folder : {JournalFolder(s), PrivateTemporaryFolder(s)}) {
            for (const QString& name : LeftBy(folder, killed)) {
                const QString path = folder + u'/' + name;
                EXPECT_TRUE(QFileInfo(path).isDir() ? QDir(path).removeRecursively()
                                                    : QFile::remove(path))
                    << path.toStdString();
            }
        }
    }
    ADD_FAILURE() << "the run ended before it was seen in its middle, " << kAttempts << " times";
    return 0;
}

class EndToEndKill : public testing::TestWithParam<std::tuple<KillCase, Moment>>
{
};

std::string KillRowName(const testing::TestParamInfo<EndToEndKill::ParamType>& info)
{
    return std::string(std::get<0>(info.param).name) + kMomentNames[int(std::get<1>(info.param))];
}

} // namespace

// Starts the program again on a picture under root that kept its name: by
// the time the viewer lists its folder every name is right, and the
// viewer's count is the folder's pictures, no interim name among them; no
// file of the killed run is left in the private temporary folder or the
// journal folder, and check finds every file as it must be. The program
// ends normally and leaves no journal.
void CheckNextStart(OrvantaSession& s, const KillCase& kind, const QString& root,
                    const Hashes& before, qint64 killed,
                    const std::function<QStringList(const Hashes&)>& check,
                    const Hashes& strangers = {})
{
    QString picture;
    for (const QString& path : FilesUnder(root))
        if (!strangers.count(path) && kind.endName(before, path) && IsPicture(path) &&
            (picture.isEmpty() || path < picture))
            picture = path;
    ASSERT_FALSE(picture.isEmpty());
    QProcess& again = s.Start({root + u'/' + picture});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s))
        << program_windows::WhatTheStartShows(s, again);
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
    QStringList interim = InterimNames(root, kind, before);
    interim.removeIf([&](const QString& path) { return strangers.count(path) > 0; });
    EXPECT_EQ(shown(interim), "");
    EXPECT_EQ(shown(LeftBy(PrivateTemporaryFolder(s), killed)), "")
        << "the private temporary folder";
    EXPECT_EQ(shown(LeftBy(JournalFolder(s), killed)), "") << "the killed run's journal";
    EXPECT_EQ(shown(check(FileHashes(root))), "");

    const qint64 restarted = again.processId();
    program_windows::LeaveViewerAndQuit(s, again);
    EXPECT_EQ(shown(LeftBy(JournalFolder(s), restarted)), "")
        << "a journal outlives its process's normal end";
}

// Starts the program on no picture once the killed run's folder, now at
// root, can be reached and written: by the time the main dialog shows every
// name there is right and check finds every file as it must be, and the
// killed run's journal is gone. Escape ends the program normally.
void CheckStartPutsTheFolderRight(OrvantaSession& s, const KillCase& kind, const QString& root,
                                  const Hashes& before, qint64 killed)
{
    QProcess& program = s.Start({});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    const auto shown = [](const QStringList& names) {
        return names.mid(0, 10).join(u' ').toStdString();
    };
    EXPECT_EQ(shown(InterimNames(root, kind, before)), "");
    EXPECT_EQ(shown(kind.check(root, before, FileHashes(root))), "");
    EXPECT_EQ(shown(LeftBy(JournalFolder(s), killed)), "") << "the killed run's journal";
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

TEST_P(EndToEndKill, TheNextStartPutsEveryNameRightBeforeItShowsAnything)
{
    const KillCase& kind = std::get<0>(GetParam());
    const Moment moment = std::get<1>(GetParam());
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    Hashes before;
    const qint64 killed = StartAndKill(s, kind, root, before, moment);
    ASSERT_NE(killed, 0);
    // A move leaves no interim names: its files are halfway between two folders.
    const QStringList left = InterimNames(root, kind, before);
    std::cout << kind.name << ": killed with " << left.size()
              << " files under interim or temporary names, e.g. "
              << left.value(0, QStringLiteral("none")).toStdString() << std::endl;
    CheckNextStart(s, kind, root, before, killed,
                   [&](const Hashes& after) { return kind.check(root, before, after); });
    UnmountUnder(root);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRunKind, EndToEndKill,
    testing::Combine(testing::Values(NamingByDate(), Numbering(), NumberingOverCompanions(),
                                     Conversion(), Upright(), CopyOver(),
                                     Move("MoveOnOneDisk", false), Move("MoveToAnotherDisk", true),
                                     NumberingBesideLeftovers(), MoveBesideLeftovers(), Delete()),
                     testing::Values(Moment::Early, Moment::Middle, Moment::Late)),
    &KillRowName);

namespace {

// What another program does between the kill and the next start.
enum class Change
{
    TargetRenamed,
    SourceRenamed,
    // A file under every name of the target that a file still at the source
    // would take.
    TargetNamesTaken,
};

const char* const kChangeNames[] = {"TargetRenamed", "SourceRenamed", "TargetNamesTaken"};

class EndToEndKillThenChange : public testing::TestWithParam<Change>
{
};

} // namespace

// A move killed in its middle, and another program at work before the next
// start: the start finds each unit's files by what they are, wherever their
// folders went, and completes or takes back each unit halfway; no file of
// the other program is moved, replaced or taken into a unit.
TEST_P(EndToEndKillThenChange, TheNextStartFindsEachUnitAndPutsItRight)
{
    const Change change = GetParam();
    const KillCase kind = Move("MoveOnOneDisk", false);
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    Hashes before;
    const qint64 killed = StartAndKill(s, kind, root, before);
    ASSERT_NE(killed, 0);
    // The other program's files, by their paths under root.
    Hashes made;
    QString renamedFrom;
    QString renamedTo;
    if (change == Change::TargetNamesTaken) {
        for (const auto& [path, hash] : FileHashes(root + QStringLiteral("/src"))) {
            const QString at = root + QStringLiteral("/dst/") + path;
            if (QFileInfo::exists(at))
                continue;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(at).path()));
            ASSERT_TRUE(WriteFile(at, "another program's " + path.toUtf8()));
            made[QStringLiteral("dst/") + path] = testing_support::FileHash(at);
        }
        std::cout << "made " << made.size() << " files under names of the target" << std::endl;
    } else {
        renamedFrom =
            change == Change::TargetRenamed ? QStringLiteral("dst") : QStringLiteral("src");
        renamedTo = renamedFrom + QStringLiteral(" 2019");
        ASSERT_TRUE(QDir().rename(root + u'/' + renamedFrom, root + u'/' + renamedTo));
    }
    // The paths the case knows: a renamed folder's by its old name; the
    // other program's files are none of its (no interim names either).
    const auto known = [=](const QString& path) {
        return !renamedTo.isEmpty() && path.startsWith(renamedTo + u'/')
                   ? QString(renamedFrom + path.mid(renamedTo.size()))
                   : path;
    };
    KillCase seen = kind;
    seen.endName = [=](const Hashes& was, const QString& path) {
        return kind.endName(was, known(path));
    };
    CheckNextStart(
        s, seen, root, before, killed,
        [&](const Hashes& found) {
            Hashes after;
            QStringList wrong;
            for (const auto& [path, hash] : found) {
                if (made.count(path)) {
                    if (made.at(path) != hash)
                        wrong << path + " (another program's) changed";
                    continue;
                }
                after[known(path)] = hash;
            }
            for (const auto& [path, hash] : made)
                if (!found.count(path))
                    wrong << path + " (another program's) gone";
            return wrong + kind.check(root, before, after);
        },
        made);
}

INSTANTIATE_TEST_SUITE_P(OtherPrograms, EndToEndKillThenChange,
                         testing::Values(Change::TargetRenamed, Change::SourceRenamed,
                                         Change::TargetNamesTaken),
                         [](const testing::TestParamInfo<Change>& info) {
                             return std::string(kChangeNames[int(info.param)]);
                         });

namespace {

// How the killed program's id stands at the next start.
enum class KilledId
{
    Zombie, // its parent has not waited for it
    Reused, // given again to another process (as after a restart)
};

class EndToEndKilledId : public testing::TestWithParam<KilledId>
{
};

} // namespace

// A numbering killed in its middle whose process id is still taken at the
// next start, by the killed program as a zombie or by another process
// given the id again: the start tells them from a program that still runs
// (its state, its start time) and puts every name right before it shows
// anything, never listing an interim name as a picture.
TEST_P(EndToEndKilledId, TheNextStartPutsEveryNameRightAtOnce)
{
    const KilledId id = GetParam();
    const KillCase kind = Numbering();
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    Hashes before;
    const qint64 killed =
        StartAndKill(s, kind, root, before, Moment::Middle, id == KilledId::Zombie);
    ASSERT_NE(killed, 0);
    ASSERT_FALSE(InterimNames(root, kind, before).isEmpty());
    pid_t taken = 0;
    if (id == KilledId::Zombie) {
        ASSERT_EQ(StateOf(pid_t(killed)), 'Z') << "the killed program is no zombie";
    } else {
        // The killed program's id is free once the session has waited for it.
        ASSERT_TRUE(OrvantaSession::WaitFor([&] {
            s.ReapEnded();
            return StateOf(pid_t(killed)) == 0;
        })) << "the killed program was never waited for";
        taken = testing_support::TakeProcessId(pid_t(killed));
        if (taken == 0)
            GTEST_SKIP() << "the test may not give a process a chosen id: " << std::strerror(errno);
        ASSERT_TRUE(Runs(taken));
    }
    CheckNextStart(s, kind, root, before, killed,
                   [&](const Hashes& after) { return kind.check(root, before, after); });
    if (taken != 0)
        testing_support::EndTakenProcess(taken);
}

INSTANTIATE_TEST_SUITE_P(StillTaken, EndToEndKilledId,
                         testing::Values(KilledId::Zombie, KilledId::Reused),
                         [](const testing::TestParamInfo<KilledId>& info) {
                             return std::string(info.param == KilledId::Zombie ? "Zombie"
                                                                               : "Reused");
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
    const QString privateFolder = PrivateTemporaryFolder(s);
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

// Numbering where sidecars left behind hold two of the new names: the two
// pictures whose sidecars would take them keep their units whole under a
// free name and are reported under it; no sidecar is left hidden, by
// the run or after the next start, and the report never says success.
TEST(EndToEndCompanions, NumberingChecksEverySidecarsNewNameFirst)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("WorkFunc"), 0);
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(root));
    for (int i = 1; i <= 60; ++i) {
        const QString title = Numbered("img_%1", i);
        ASSERT_TRUE(WriteFile(root + u'/' + title + ".jpg", Picture("JVC2.jpg", i)));
        ASSERT_TRUE(WriteFile(root + u'/' + title + ".xmp", "<x:xmpmeta>" + QByteArray::number(i)));
    }
    for (const char* leftover : {"album-3.xmp", "album-7.xmp"})
        ASSERT_TRUE(WriteFile(root + u'/' + QString::fromLatin1(leftover), leftover));
    const Hashes before = FileHashes(root);
    const auto check = [&] {
        const Hashes after = FileHashes(root);
        QStringList wrong = SameCount(before, after);
        for (const QString& path : FilesUnder(root))
            if (path.startsWith(u'.'))
                wrong << path;
        for (const char* leftover : {"album-3.xmp", "album-7.xmp"})
            if (!after.count(QString::fromLatin1(leftover)) ||
                after.at(QString::fromLatin1(leftover)) != before.at(QString::fromLatin1(leftover)))
                wrong << leftover;
        for (int i = 1; i <= 60; ++i) {
            const QString title = Numbered("img_%1", i);
            const QString apart =
                ApartFromItsCompanions(before, after, title + ".jpg", title + ".xmp");
            if (!apart.isEmpty())
                wrong << apart;
        }
        return wrong.join(u' ').toStdString();
    };

    QProcess& program = s.Start({root + QStringLiteral("/img_0001.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    OpenCombined(s);
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return SaidSomething(s, QStringLiteral("待处理")); }))
        << batch_dialogs::Messages(s).join(u'|').toStdString();
    s.Shot(QStringLiteral("report"));
    EXPECT_TRUE(SaidSomething(
        s, QStringLiteral("待处理 60 张图片，58 张图片已顺序命名，0 张图片未能重命名，"
                          "2 张图片已改用其他名称")))
        << batch_dialogs::Messages(s).join(u'|').toStdString();
    EXPECT_FALSE(SaidSomething(s, QStringLiteral("操作成功")));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    ASSERT_TRUE(s.WaitUntilGone(kCombine));
    EXPECT_EQ(check(), "");
    program_windows::LeaveViewerAndQuit(s, program);

    QProcess& again = s.Start({root + QStringLiteral("/album-1.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    EXPECT_EQ(check(), "") << "after the next start";
    program_windows::LeaveViewerAndQuit(s, again);
}

namespace {

// Puts the program's state folder, where its journals go, on the disk, filled up.
bool StateOnAFullDisk(OrvantaSession& s, const testing_support::ScratchMount& disk)
{
    return QDir().mkpath(s.HomeFile(QStringLiteral("state"))) &&
           QFile::link(disk.Path(), s.HomeFile(QStringLiteral("state/Orvanta"))) && disk.Fill();
}

} // namespace

// The state folder on a full disk: a numbering could not journal its
// interim names, so it does not start; the user reads why, and every file
// keeps its name and its bytes.
TEST(EndToEndCompanions, ANumberingThatCannotJournalDoesNotStart)
{
    testing_support::ScratchMount disk(64 << 10);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason().toStdString();
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("WorkFunc"), 0);
    ASSERT_TRUE(StateOnAFullDisk(s, disk));
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(root));
    for (int i = 1; i <= 5; ++i) {
        const QString title = Numbered("img_%1", i);
        ASSERT_TRUE(WriteFile(root + u'/' + title + ".jpg", Picture("JVC2.jpg", i)));
        ASSERT_TRUE(WriteFile(root + u'/' + title + ".xmp", "<x:xmpmeta>" + QByteArray::number(i)));
    }
    const Hashes before = FileHashes(root);

    QProcess& program = s.Start({root + QStringLiteral("/img_0001.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    OpenCombined(s);
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return SaidSomething(s, QStringLiteral("操作未进行"));
    })) << batch_dialogs::Messages(s).join(u'|').toStdString();
    s.Shot(QStringLiteral("refused"));
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("操作失败")));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    ASSERT_TRUE(s.WaitUntilGone(kCombine));
    EXPECT_EQ(FileHashes(root), before);
    EXPECT_EQ(FilesUnder(root).filter(QStringLiteral(".~ov")), QStringList());
    program_windows::LeaveViewerAndQuit(s, program);
}

// F2 on a picture with a sidecar while the state folder is on a full disk:
// the unit's rename cannot be journalled, so nothing moves, the user reads
// why, and the rename dialog stays for another try.
TEST(EndToEndCompanions, AnF2RenameThatCannotJournalMovesNothing)
{
    testing_support::ScratchMount disk(64 << 10);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason().toStdString();
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    ASSERT_TRUE(StateOnAFullDisk(s, disk));
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/DSCN0010.jpg"),
                          ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")))));
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/DSCN0010.xmp"), "<x:xmpmeta>"));
    // A picture without a shooting time keeps the automatic naming from being offered.
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/sky.jpg"),
                          ReadFile(DataPath(QStringLiteral("BlueSquare.jpg")))));
    const Hashes before = FileHashes(root);

    QProcess& program = s.Start({root + QStringLiteral("/DSCN0010.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
    ASSERT_FALSE(s.WaitForWindow(kRename).isEmpty()) << "F2 opened no rename dialog";
    ASSERT_TRUE(s.Key(kRename, QStringLiteral("Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return SaidSomething(s, QStringLiteral("重命名失败"));
    })) << batch_dialogs::Messages(s).join(u'|').toStdString();
    s.Shot(QStringLiteral("refused"));
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("Orvanta/journal"))) << "the journal is named";
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_EQ(FileHashes(root), before);
    ASSERT_TRUE(s.Key(kRename, QStringLiteral("Escape")));
    ASSERT_TRUE(s.WaitUntilGone(kRename));
    EXPECT_EQ(FileHashes(root), before);
    program_windows::LeaveViewerAndQuit(s, program);
}

// A numbering killed on a card that is read-only at the next start: no name
// can be put right, so the start says so and keeps the journal; with the
// card writable again, the start after puts every name right, each sidecar
// and copy beside its own picture, and the journal goes.
TEST(EndToEndCompanions, ARecoveryThatCannotWriteKeepsItsJournalAndSaysSo)
{
    testing_support::ScratchMount card(64 << 20);
    if (!card.Mounted())
        GTEST_SKIP() << card.SkipReason().toStdString();
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const KillCase kind = Numbering();
    const QString root = card.File(QStringLiteral("album"));
    const QString journals = JournalFolder(s);
    Hashes before;
    const qint64 killed = StartAndKill(s, kind, root, before);
    ASSERT_NE(killed, 0);
    const QStringList left = InterimNames(root, kind, before);
    ASSERT_FALSE(left.isEmpty());
    ASSERT_TRUE(card.SetReadOnly(true));

    QProcess& locked = s.Start({});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return SaidSomething(s, QStringLiteral("未能恢复"));
    })) << batch_dialogs::Messages(s).join(u'|').toStdString();
    EXPECT_TRUE(SaidSomething(s, root)) << "the folder is named";
    s.Shot(QStringLiteral("read-only"));
    EXPECT_EQ(InterimNames(root, kind, before), left);
    EXPECT_FALSE(LeftBy(journals, killed).isEmpty()) << "the journal is kept";
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(locked), 0);

    ASSERT_TRUE(card.SetReadOnly(false));
    CheckStartPutsTheFolderRight(s, kind, root, before, killed);
}

// A numbering killed, and its folder renamed before the next start: the
// start finds the folder by what it is, not by its old name, and puts every
// name right there, each sidecar and copy beside its own picture; the
// journal goes.
TEST(EndToEndCompanions, AFolderRenamedAfterAKillIsPutRightWhereItIsNow)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const KillCase kind = Numbering();
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    Hashes before;
    const qint64 killed = StartAndKill(s, kind, root, before);
    ASSERT_NE(killed, 0);
    ASSERT_FALSE(InterimNames(root, kind, before).isEmpty());
    const QString renamed = dir.File(QStringLiteral("album 2019"));
    ASSERT_TRUE(QDir().rename(root, renamed));

    CheckStartPutsTheFolderRight(s, kind, renamed, before, killed);
}

// A numbering killed, and its folder moved far away before the next start
// (a card out of its reader): that start cannot reach it, keeps the journal
// and says which folder waits and how many pictures; with the folder back in
// its place, the start after puts every name right and the journal goes.
TEST(EndToEndCompanions, AFolderOutOfReachAfterAKillWaitsForItsReturn)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const KillCase kind = Numbering();
    testing_support::TempDir dir;
    testing_support::TempDir away;
    const QString root = dir.File(QStringLiteral("album"));
    const QString journals = JournalFolder(s);
    Hashes before;
    const qint64 killed = StartAndKill(s, kind, root, before);
    ASSERT_NE(killed, 0);
    const QStringList left = InterimNames(root, kind, before);
    ASSERT_FALSE(left.isEmpty());
    const QString moved = away.File(QStringLiteral("a/b/c/album"));
    ASSERT_TRUE(QDir().mkpath(away.File(QStringLiteral("a/b/c"))));
    ASSERT_TRUE(QDir().rename(root, moved));

    QProcess& without = s.Start({});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return SaidSomething(s, QStringLiteral("无法访问"));
    })) << batch_dialogs::Messages(s).join(u'|').toStdString();
    EXPECT_TRUE(SaidSomething(s, root + QStringLiteral("（"))) << "the folder is named";
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("张图片）")));
    s.Shot(QStringLiteral("out of reach"));
    EXPECT_FALSE(LeftBy(journals, killed).isEmpty()) << "the journal is kept";
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(without), 0);
    EXPECT_FALSE(LeftBy(journals, killed).isEmpty()) << "a normal quit keeps it too";

    ASSERT_TRUE(QDir().rename(moved, root));
    CheckStartPutsTheFolderRight(s, kind, root, before, killed);
}

// A folder holding the interim names of a run whose writer has ended and
// whose journal is lost (a picture with its sidecar and copy, one whose
// title another file took meanwhile, a picture alone): the program, opening
// the folder, gives every unit a title back, the next free one where its own
// is taken, its sidecar and copy with it, and lists them.
TEST(EndToEndCompanions, AFolderOfAnEndedRunWithoutJournalIsPutRightWhenOpened)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/PS")));
    const int ended = testing_support::GonePid();
    const auto interim = [&](int n, const QString& name) -> QString {
        return QStringLiteral(".~ov%1-%2=").arg(ended).arg(n) + name;
    };
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/shown.jpg"), Picture("JVC2.jpg", 0)));
    ASSERT_TRUE(WriteFile(root + u'/' + interim(1, "img_0001.jpg"), Picture("JVC2.jpg", 1)));
    ASSERT_TRUE(WriteFile(root + u'/' + interim(1, "img_0001.xmp"), "<x:xmpmeta>1"));
    ASSERT_TRUE(
        WriteFile(root + "/PS/" + interim(1, "img_0001.jpg"), Picture("JVC2.jpg", 1) + "ps"));
    ASSERT_TRUE(WriteFile(root + u'/' + interim(2, "img_0002.jpg"), Picture("JVC2.jpg", 2)));
    ASSERT_TRUE(WriteFile(root + u'/' + interim(2, "img_0002.xmp"), "<x:xmpmeta>2"));
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/img_0002.jpg"), Picture("JVC2.jpg", 3)));
    ASSERT_TRUE(WriteFile(root + u'/' + interim(4, "img_0004.jpg"), Picture("JVC2.jpg", 4)));
    const Hashes before = FileHashes(root);
    const QStringList named = {"PS/img_0001.jpg", "img_0001.jpg", "img_0001.xmp", "img_0002-1.jpg",
                               "img_0002-1.xmp",  "img_0002.jpg", "img_0004.jpg", "shown.jpg"};
    const auto where = [&] {
        QStringList names = FilesUnder(root);
        names.sort();
        return names.join(u' ').toStdString();
    };

    QProcess& program = s.Start({root + QStringLiteral("/shown.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return where() == named.join(u' ').toStdString(); }))
        << where();
    const Hashes after = FileHashes(root);
    EXPECT_EQ(SameCount(before, after), QStringList());
    EXPECT_EQ(after.at(QStringLiteral("img_0002-1.jpg")),
              before.at(interim(2, QStringLiteral("img_0002.jpg"))));
    EXPECT_EQ(after.at(QStringLiteral("img_0002-1.xmp")),
              before.at(interim(2, QStringLiteral("img_0002.xmp"))));
    EXPECT_EQ(after.at(QStringLiteral("PS/img_0001.jpg")),
              before.at("PS/" + interim(1, QStringLiteral("img_0001.jpg"))));
    // The list counts them: End goes to the last of the five.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("End")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[5/5"); }))
        << s.LastBand().toStdString();
    program_windows::LeaveViewerAndQuit(s, program);
}

// A numbering killed, and its journal lost (the state folder gone): the
// program, opening the folder, finds the interim names of a writer that has
// ended and gives every picture a title back (its own, or its new one where
// it had left its interim title), its sidecar and copy with it.
TEST(EndToEndCompanions, AFolderOfAKilledRunWithoutJournalIsPutRightWhenOpened)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const KillCase kind = Numbering();
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    Hashes before;
    ASSERT_NE(StartAndKill(s, kind, root, before), 0);
    ASSERT_FALSE(InterimNames(root, kind, before).isEmpty());
    ASSERT_TRUE(QDir(JournalFolder(s)).removeRecursively());
    QString shown;
    for (const QString& path : FilesUnder(root))
        if (shown.isEmpty() && path.endsWith(QLatin1String(".jpg")) && !path.startsWith(u'.') &&
            !path.startsWith(QLatin1String("PS/")))
            shown = path;
    ASSERT_FALSE(shown.isEmpty());

    QProcess& program = s.Start({root + u'/' + shown});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return InterimNames(root, kind, before).isEmpty(); }))
        << InterimNames(root, kind, before).mid(0, 10).join(u' ').toStdString();
    EXPECT_EQ(kind.check(root, before, FileHashes(root)).mid(0, 10).join(u' ').toStdString(), "");
    program_windows::LeaveViewerAndQuit(s, program);
}

// The journal's disk fills in the middle of a numbering: the run stops, puts
// every picture it had given an interim name back under its own before it
// reports, and a normal quit after it leaves no picture hidden; the next
// start finds every file beside its companions.
TEST(EndToEndCompanions, ANumberingWhoseJournalFillsItsDiskPutsBackWhatItRenamed)
{
    testing_support::ScratchMount disk(64 << 10);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason().toStdString();
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("WorkFunc"), 0);
    ASSERT_TRUE(QDir().mkpath(s.HomeFile(QStringLiteral("state"))) &&
                QFile::link(disk.Path(), s.HomeFile(QStringLiteral("state/Orvanta"))));
    testing_support::TempDir dir;
    const QString root = dir.File(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/PS")));
    constexpr int kPictures = 400;
    for (int i = 1; i <= kPictures; ++i) {
        const QString title = Numbered("img_%1", i);
        ASSERT_TRUE(WriteFile(root + u'/' + title + ".jpg", Picture("JVC2.jpg", i)));
        ASSERT_TRUE(WriteFile(root + u'/' + title + ".xmp", "<x:xmpmeta>" + QByteArray::number(i)));
        if (i % 5 == 0) {
            ASSERT_TRUE(WriteFile(root + "/PS/" + title + ".jpg", Picture("JVC2.jpg", i) + "ps"));
        }
    }
    const Hashes before = FileHashes(root);
    const auto check = [&] {
        const Hashes after = FileHashes(root);
        QStringList wrong = SameCount(before, after);
        for (const QString& path : FilesUnder(root))
            if (path.startsWith(u'.') || path.contains(QLatin1String("/.")))
                wrong << path;
        for (int i = 1; i <= kPictures; ++i) {
            const QString title = Numbered("img_%1", i);
            const QString apart =
                ApartFromItsCompanions(before, after, title + ".jpg", title + ".xmp",
                                       i % 5 == 0 ? "PS/" + title + ".jpg" : QString());
            if (!apart.isEmpty())
                wrong << apart;
        }
        return wrong.mid(0, 10).join(u' ').toStdString();
    };

    QProcess& program = s.Start({root + QStringLiteral("/img_0001.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    OpenCombined(s);
    ASSERT_TRUE(
        OrvantaSession::WaitFor([&] { return SaidSomething(s, QStringLiteral("待处理")); }, 120000))
        << batch_dialogs::Messages(s).join(u'|').toStdString();
    s.Shot(QStringLiteral("report"));
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("张图片未能重命名")))
        << batch_dialogs::Messages(s).join(u'|').toStdString();
    EXPECT_EQ(check(), "") << "before the quit";
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    ASSERT_TRUE(s.WaitUntilGone(kCombine));
    program_windows::LeaveViewerAndQuit(s, program);
    EXPECT_EQ(check(), "") << "after a normal quit";

    QProcess& again = s.Start({});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    EXPECT_EQ(check(), "") << "after the next start";
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(again), 0);
}

// A move to another disk killed halfway; before the next start another
// program removes the sidecar of the unit in flight, not yet across, and
// writes its own file under that sidecar's new name. The start moves
// nothing of that program's (its file stays in the target, none comes into
// the source), names it, and every other unit is whole under its name.
TEST(EndToEndCompanions, AStrangersFileUnderAMovesNewNameIsNotTaken)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    KillCase kind = Move("MoveToAnotherDisk", true);
    // Killed while a unit is in flight with its sidecar still at the source:
    // a copy under way in the target, or a picture across whose sidecar is not.
    kind.midRun = [](const KillCase&, const Hashes&, const QStringList& files) {
        const QSet<QString> present(files.begin(), files.end());
        for (const QString& path : files) {
            if (path.startsWith(QLatin1String("dst/.~ov")))
                return true;
            if (path.startsWith(QLatin1String("dst/")) && path.endsWith(QLatin1String(".jpg")) &&
                present.contains("src/" + path.mid(4).chopped(4) + ".xmp"))
                return true;
        }
        return false;
    };
    testing_support::TempDir dir;
    const QString journals = JournalFolder(s);
    QString root;
    Hashes before;
    QString title;
    // The unit the kill left in flight, its sidecar still at the source (its
    // picture on either side): its lines in the killed run's journal with no
    // landed note.
    for (int attempt = 1; attempt <= 3 && title.isEmpty(); ++attempt) {
        root = dir.File(QStringLiteral("album%1").arg(attempt));
        const qint64 killed = StartAndKill(s, kind, root, before);
        ASSERT_NE(killed, 0);
        for (const QString& name : LeftBy(journals, killed)) {
            if (!name.endsWith(QLatin1String(".moves")))
                continue;
            QSet<QByteArray> landed;
            QByteArray last;
            for (const QByteArray& line : ReadFile(journals + u'/' + name).split('\n')) {
                if (line.startsWith("landed "))
                    landed.insert(line.mid(7));
                else if (line.startsWith("move ") &&
                         line.split(' ').value(1) != last.split(' ').value(1))
                    last = line;
            }
            const QList<QByteArray> parts = last.split(' ');
            if (parts.size() < 5 || landed.contains(parts[1]))
                continue;
            const QString picture =
                QFileInfo(QFile::decodeName(QByteArray::fromPercentEncoding(parts[3]))).baseName();
            if (QFileInfo::exists(root + "/src/" + picture + ".xmp") &&
                !QFileInfo::exists(root + "/dst/" + picture + ".xmp"))
                title = picture;
        }
        if (title.isEmpty())
            UnmountUnder(root);
    }
    ASSERT_FALSE(title.isEmpty()) << "no kill left a unit in flight before its sidecar crossed";
    ASSERT_TRUE(QFile::remove(root + "/src/" + title + ".xmp"));
    ASSERT_TRUE(WriteFile(root + "/dst/" + title + ".xmp", "another program's"));

    QProcess& again = s.Start({});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return SaidSomething(s, QStringLiteral("其他程序所写"));
    })) << batch_dialogs::Messages(s).join(u'|').toStdString();
    EXPECT_TRUE(SaidSomething(s, root + "/dst/" + title + ".xmp")) << "the file is named";
    s.Shot(QStringLiteral("stranger"));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_EQ(ReadFile(root + "/dst/" + title + ".xmp"), "another program's");
    EXPECT_FALSE(QFileInfo::exists(root + "/src/" + title + ".xmp"));
    const Hashes after = FileHashes(root);
    EXPECT_EQ(FindByHash(after, before.at("src/" + title + ".jpg")).mid(4), title + ".jpg");
    QStringList wrong = kind.check(root, before, after);
    wrong.removeIf([&](const QString& line) { return line.contains(title); });
    // The one file another program removed, and the one it wrote, are no loss.
    wrong.removeIf(
        [&](const QString& line) { return line.contains(QLatin1String(" files where ")); });
    EXPECT_EQ(wrong.mid(0, 10).join(u' ').toStdString(), "");
    EXPECT_EQ(InterimNames(root, kind, before).filter(QStringLiteral(".~ov")), QStringList());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(again), 0);
    UnmountUnder(root);
}

// A program killed as it made the profile's lock or the single instance's
// leaves it empty, naming no holder: the next start takes no notice of
// either and shows its picture (Qt alone would wait half a minute for the
// first and never take the second), also when it comes right after the kill.
TEST(EndToEndKilledLock, TheNextStartShowsItsPictureAtOnce)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QStringList locks = {s.ConfigHome() + QStringLiteral("/Orvanta/Orvanta.conf.lock"),
                               s.HomeFile(QStringLiteral("runtime/orvanta-COrvantaDlg.lock"))};
    for (const QString& lock : locks) {
        for (const int ageSeconds : {60, 0}) {
            SCOPED_TRACE(lock.toStdString() + ", made " + std::to_string(ageSeconds) + " s before");
            ASSERT_TRUE(WriteFile(lock, {}));
            ASSERT_TRUE(testing_support::AgeFile(lock, ageSeconds));
            QProcess& program = program_windows::StartViewer(s, folder + QStringLiteral("/p1.jpg"));
            // Gone, or made again by the program that runs now.
            EXPECT_FALSE(QFileInfo::exists(lock) && QFileInfo(lock).size() == 0);
            program_windows::LeaveViewerAndQuit(s, program);
        }
    }
}
