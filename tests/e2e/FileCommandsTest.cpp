// The viewer's file commands as a user gives them: real keys on the real
// program, checked on the files of the folder afterwards.
#include "e2e/BatchDialogs.h"
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
using program_windows::StartViewer;
// The tests find windows by these titles, so each must match the title the program gives its
// window exactly.
const QString kDeleteDialog = QStringLiteral("Orvanta 图片删除");
const QString kChooser = QStringLiteral("Orvanta 打开图片");

using shot_checks::ShowsSomething;

// Asks the file system anew on every call, so it can be polled inside WaitFor while the program
// deletes or restores files in its own process. The name is read as UTF-8.
bool Exists(const QString& folder, const char* name)
{
    return QFileInfo::exists(folder + u'/' + QString::fromUtf8(name));
}

// What exiftool reads of a file, "[group] tag = value" by its family-0 group
// and the warnings of its validation, without what describes the file itself.
struct ExiftoolRead
{
    // Whole lines are kept, with the finer group and the value, so a tag that changes its value or
    // moves within its family shows up as a difference.
    QMap<QString, QStringList> tags; // family-0 group -> its lines
    QStringList warnings;
};

// Returns an empty result if exiftool does not start. The strip test notices that, since it first
// asserts that the groups it needs are there.
ExiftoolRead ReadWithExiftool(const QString& path)
{
    QProcess tool;
    // Duplicate and unknown tags are asked for too, and values come unformatted, so that a small
    // loss cannot hide behind exiftool's usual summary. The validation adds the warnings.
    tool.start(QStringLiteral("exiftool"),
               {QStringLiteral("-a"), QStringLiteral("-u"), QStringLiteral("-G0:1"),
                QStringLiteral("-s"), QStringLiteral("-n"), QStringLiteral("-validate"),
                QStringLiteral("-all"), QStringLiteral("-warning"), path});
    tool.waitForFinished(60000);
    ExiftoolRead read;
    // Splits "[EXIF:IFD0] Make : Canon" into the group "EXIF", the tag "Make" and the value
    // "Canon". The first capture stops at the colon, which leaves the family-1 name out of the
    // key.
    static const QRegularExpression line(
        QStringLiteral("^\\[([^\\]:]+)[^\\]]*\\]\\s+(\\S+)\\s*: ?(.*)$"));
    for (const QString& l : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        const auto m = line.match(l);
        if (!m.hasMatch())
            continue;
        // Warnings are picked by tag name before the groups are filtered, or those reported under
        // a dropped group would be lost. The dropped groups hold what any rewrite changes, such as
        // size and date, and values derived from other tags.
        if (m.captured(2) == QLatin1String("Warning"))
            read.warnings << m.captured(3);
        else if (m.captured(1) != QLatin1String("File") &&
                 m.captured(1) != QLatin1String("ExifTool") &&
                 m.captured(1) != QLatin1String("Composite"))
            read.tags[m.captured(1)] << l;
    }
    return read;
}

// The stored pixels, no orientation applied.
QImage StoredPixels(const QString& path)
{
    QImageReader reader(path);
    // The orientation is stored in the EXIF block. Applying it could turn the picture once that
    // block is stripped, and unchanged pixels would compare as different.
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(EndToEndFiles, DeleteWithTheDialogThenShiftDeleteWithout)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    QProcess& program = StartViewer(s, folder + QStringLiteral("/p1.jpg"));

    // Del opens the dialog; Ctrl+F chooses the picture file, Enter deletes.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Delete")));
    ASSERT_FALSE(s.WaitForWindow(kDeleteDialog).isEmpty()) << "no delete dialog";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("delete-dialog"), ShowsSomething));
    ASSERT_TRUE(s.Key(kDeleteDialog, QStringLiteral("ctrl+f")));
    ASSERT_TRUE(s.Key(kDeleteDialog, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kDeleteDialog));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return !Exists(folder, "p1.jpg"); }));
    // p1.jpg was the first of five pictures; with it gone the next one moves up to place 1 of 4.
    // The band is polled because the viewer refreshes after the file has gone.
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/4"); }))
        << s.LastBand().toStdString();
    // Shows that a real deletion does leave this text in the trace; the test of the check at OK
    // relies on its absence.
    EXPECT_TRUE(s.Trace().contains(QStringLiteral("已删除，正在刷新……")));
    EXPECT_TRUE(s.ShotShows(QStringLiteral("after-delete"), ShowsSomething));

    // Shift+Del deletes the shown picture at once.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return !Exists(folder, "p2.jpg"); }));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/3"); }))
        << s.LastBand().toStdString();
    // Looked for only after the file is gone and the band has moved on, when a dialog would
    // already have shown itself.
    EXPECT_TRUE(s.VisibleWindow(kDeleteDialog).isEmpty());
    // Five pictures less two. The count would also give away a visible file left behind by the
    // deletion.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);

    // Alt+Z brings the last one back.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return Exists(folder, "p2.jpg"); }));
    s.Shot(QStringLiteral("restored"));
    LeaveViewerAndQuit(s, program);
}

// "删除EXIF信息" and then "删除XMP信息" of the delete dialog, ticked with
// their keys: each takes its own block from the picture and nothing else,
// the picture stays, its pixels too, and no reader finds a new fault.
TEST(EndToEndFiles, TheDeleteDialogsStripBoxesTakeOnlyTheirBlock)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    // EXIF with GPS, a maker note and a thumbnail; a colour profile; XMP
    // with its extension segments.
    const QString path = folder + QStringLiteral("/p0.jpg");
    // QFile::copy does not overwrite, so this also proves that the name p0.jpg was free in the
    // folder.
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("strip-boxes.jpg")), path));
    // Each extended XMP segment of a JPEG opens with this name, so counting it in the raw bytes
    // counts the segments.
    const QByteArray kExtension = "http://ns.adobe.com/xmp/extension/";
    const QImage pixels = StoredPixels(path);
    const ExiftoolRead before = ReadWithExiftool(path);
    // Without these blocks at the start, their absence after stripping would prove nothing.
    for (const char* group : {"EXIF", "MakerNotes", "XMP", "ICC_Profile"})
        ASSERT_TRUE(before.tags.contains(QString::fromLatin1(group))) << group;
    ASSERT_TRUE(
        before.tags[QStringLiteral("EXIF")].join(u'\n').contains(QLatin1String("ThumbnailImage")));
    ASSERT_EQ(testing_support::ReadFile(path).count(kExtension), 2);
    QProcess& program = StartViewer(s, path);

    // The steps run in turn on the same file, so the second finds the picture without EXIF. The
    // two extension segments must outlast the first step and go with the second.
    const struct
    {
        const char* key;
        QStringList groups;   // what the box takes
        qsizetype extensions; // the extended XMP's segments left
    } steps[] = {{"ctrl+e", {"EXIF", "MakerNotes"}, 2}, {"ctrl+x", {"XMP"}, 0}};
    // Loses groups step by step: after ctrl+e it lacks EXIF and MakerNotes, after ctrl+x XMP as
    // well. What remains, the colour profile included, must still match.
    ExiftoolRead expected = before;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        // Taken before the dialog opens, so that any difference from it later means the program
        // has written the file.
        const QByteArray was = testing_support::ReadFile(path);
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Delete")));
        ASSERT_FALSE(s.WaitForWindow(kDeleteDialog).isEmpty()) << "no delete dialog";
        ASSERT_TRUE(s.Key(kDeleteDialog, QString::fromLatin1(step.key)));
        s.Shot(QStringLiteral("strip-%1").arg(step.groups.first().toLower()));
        ASSERT_TRUE(s.Key(kDeleteDialog, QStringLiteral("Return")));
        EXPECT_TRUE(s.WaitUntilGone(kDeleteDialog));
        // Fatal on purpose: the checks below would otherwise read the old file and report
        // misleading differences.
        ASSERT_TRUE(OrvantaSession::WaitFor([&] { return testing_support::ReadFile(path) != was; }))
            << "the picture was not written";

        for (const QString& group : step.groups)
            expected.tags.remove(group);
        const ExiftoolRead after = ReadWithExiftool(path);
        EXPECT_EQ(after.tags, expected.tags);
        // Compared one way only: a warning may vanish along with the block it was about, but a new
        // one is a fault the stripping caused.
        for (const QString& warning : after.warnings)
            EXPECT_TRUE(before.warnings.contains(warning)) << warning.toStdString();
        EXPECT_EQ(testing_support::ReadFile(path).count(kExtension), step.extensions);
        // Exact equality, so decoding the picture and compressing it again with loss would not
        // pass.
        EXPECT_EQ(StoredPixels(path), pixels);
    }
    EXPECT_TRUE(Exists(folder, "p0.jpg"));
    LeaveViewerAndQuit(s, program);
}

// The delete dialog checks the shown picture when OK is pressed, not when
// it opened: renamed by another program meanwhile, nothing is deleted and
// the viewer says so, never that it deleted; replaced meanwhile, the other
// program's file stays.
TEST(EndToEndFiles, TheDeleteDialogChecksTheShownPictureAtOk)
{
    struct Row
    {
        const char* what;
        // True puts a different file at the shown path; false moves the shown picture to another
        // name.
        bool replace;
    };
    // The session is declared inside the loop, so each row has its own program and folder, and the
    // first row's changes cannot reach the second.
    for (const Row row : {Row{"renamed", false}, Row{"replaced", true}}) {
        SCOPED_TRACE(row.what);
        ORVANTA_START_SESSION(s);
        s.SetUpReturningUser();
        const QString folder = s.MakePictureFolder();
        ASSERT_FALSE(folder.isEmpty());
        const QString shown = folder + QStringLiteral("/p1.jpg");
        const QString other = folder + QStringLiteral("/p2.jpg");
        QProcess& program = StartViewer(s, shown);
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Delete")));
        ASSERT_FALSE(s.WaitForWindow(kDeleteDialog).isEmpty()) << "no delete dialog";

        // Another program, while the dialog is open.
        const QString kept = row.replace ? shown : folder + QStringLiteral("/renamed.jpg");
        if (row.replace) {
            const QString fresh = folder + QStringLiteral("/fresh.tmp");
            ASSERT_TRUE(QFile::copy(other, fresh));
            // The C function replaces an existing target, which QFile::rename refuses to do. The
            // shown path then holds p2.jpg's bytes, and fresh.tmp is gone.
            ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(),
                               QFile::encodeName(shown).constData()),
                      0);
        } else {
            ASSERT_TRUE(QFile::rename(shown, kept));
        }
        // Read after the swap, so the replaced row holds the other program's bytes, not those of
        // the picture first shown.
        const QByteArray keptBytes = testing_support::ReadFile(kept);

        ASSERT_TRUE(s.Key(kDeleteDialog, QStringLiteral("ctrl+f Return")));
        ASSERT_TRUE(OrvantaSession::WaitFor([&] {
            return batch_dialogs::SaidSomething(s, QStringLiteral("未执行任何操作"));
        })) << batch_dialogs::Messages(s).join(u'|').toStdString();
        s.Shot(QStringLiteral("refused-%1").arg(QString::fromLatin1(row.what)));
        ASSERT_TRUE(s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
        EXPECT_TRUE(s.WaitUntilGone(kDeleteDialog));
        EXPECT_EQ(testing_support::ReadFile(kept), keptBytes);
        // Five in both rows: a rename keeps the count, and the replacement uses up the temporary
        // file.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5);
        // An absence cannot be waited for, so a late message gets half a second to arrive before
        // the trace is checked.
        QThread::msleep(500);
        EXPECT_FALSE(s.Trace().contains(QStringLiteral("已删除，正在刷新……")))
            << s.Trace().join(u'|').toStdString();
        LeaveViewerAndQuit(s, program);
    }
}

// Shift+Del of a picture with its RAW file, sidecar and sound note (RAW
// files not shown as pictures of their own) is one undo step: one Alt+Z
// brings all of them back, and says the picture itself came back.
TEST(EndToEndFiles, ShiftDeleteOfAPictureWithItsCompanionsIsOneUndoStep)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    // Clears one bit, 253 - 128 = 125, and is set before the viewer starts.
    s.SetProfileValue(QStringLiteral("FileTypeSupport"), 253 & ~0x80);
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("CanonRaw.cr2")),
                            folder + QStringLiteral("/p1.CR2")));
    ASSERT_TRUE(testing_support::WriteFile(folder + QStringLiteral("/p1.xmp"), "<x:xmpmeta/>"));
    ASSERT_TRUE(testing_support::WriteFile(folder + QStringLiteral("/p1.wav"), "RIFF"));
    // Taken once the companions are in place, so equality later covers the names and contents of
    // all of them along with the picture.
    const auto before = testing_support::FileHashes(folder);
    QProcess& program = StartViewer(s, folder + QStringLiteral("/p1.jpg"));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return !Exists(folder, "p1.jpg") && !Exists(folder, "p1.CR2") &&
               !Exists(folder, "p1.xmp") && !Exists(folder, "p1.wav");
    }));
    s.Shot(QStringLiteral("deleted"));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    // Alt+Z was pressed only once; the polling gives that single undo time to bring back the last
    // file, and does not press it again.
    EXPECT_TRUE(
        OrvantaSession::WaitFor([&] { return testing_support::FileHashes(folder) == before; }));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("已恢复删除的原始图片格式"));
    })) << s.Trace().join(u'|').toStdString();
    s.Shot(QStringLiteral("restored"));
    LeaveViewerAndQuit(s, program);
}

TEST(EndToEndFiles, AltDeleteTakesTheRawAndXmpAndAltZBringsThemBack)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("CanonRaw.cr2")),
                            folder + QStringLiteral("/p1.CR2")));
    ASSERT_TRUE(testing_support::WriteFile(folder + QStringLiteral("/p1.xmp"), "<x:xmpmeta/>"));
    const QByteArray raw = testing_support::ReadFile(folder + QStringLiteral("/p1.CR2"));
    QProcess& program = StartViewer(s, folder + QStringLiteral("/p1.jpg"));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+Delete")));
    EXPECT_TRUE(OrvantaSession::WaitFor(
        [&] { return !Exists(folder, "p1.CR2") && !Exists(folder, "p1.xmp"); }));
    // The message must name both types, in this order and letter case.
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("已删除原始图片类型：CR2, xmp"));
    })) << s.Trace().join(u'|').toStdString();
    EXPECT_TRUE(Exists(folder, "p1.jpg"));
    s.Shot(QStringLiteral("companions-deleted"));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor(
        [&] { return Exists(folder, "p1.CR2") && Exists(folder, "p1.xmp"); }));
    EXPECT_EQ(testing_support::ReadFile(folder + QStringLiteral("/p1.CR2")), raw);
    // Only companions came back, not the picture itself.
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("已恢复删除的原始图片格式")));
    LeaveViewerAndQuit(s, program);
}

TEST(EndToEndFiles, AltDDuplicatesAndInsertCopiesAChosenFile)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The file to insert, in the folder the chooser starts in.
    const QString elsewhere = QFileInfo(folder).path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("DSCN0010.jpg")),
                            elsewhere + QStringLiteral("/x.jpg")));
    s.SetProfileValue(QStringLiteral("ViewCopyFromDir"), elsewhere);
    QProcess& program = StartViewer(s, folder + QStringLiteral("/p1.jpg"));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+d")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return Exists(folder, "p1-1.jpg"); }));
    EXPECT_EQ(testing_support::ReadFile(folder + QStringLiteral("/p1-1.jpg")),
              testing_support::ReadFile(folder + QStringLiteral("/p1.jpg")));
    // The copy is shown: the second of six.
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/6"); }))
        << s.LastBand().toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Insert")));
    ASSERT_FALSE(s.WaitForWindow(kChooser).isEmpty()) << "no file chooser";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("chooser"), ShowsSomething));
    // The name x.jpg is typed key by key, with the dot sent by its key name "period"; Return then
    // confirms it.
    for (const char* key : {"x", "period", "j", "p", "g", "Return"})
        ASSERT_TRUE(s.Key(kChooser, QString::fromLatin1(key)));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return Exists(folder, "x.jpg"); }));
    EXPECT_EQ(testing_support::ReadFile(folder + QStringLiteral("/x.jpg")),
              testing_support::ReadFile(elsewhere + QStringLiteral("/x.jpg")));
    EXPECT_TRUE(s.WaitUntilGone(kChooser));
    // Six pictures after the duplicate and one more now; "x" sorts behind every "p" name, so the
    // inserted picture is the last.
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[7/7"); }))
        << s.LastBand().toStdString();
    EXPECT_TRUE(s.ShotShows(QStringLiteral("inserted"), ShowsSomething));
    LeaveViewerAndQuit(s, program);
}
