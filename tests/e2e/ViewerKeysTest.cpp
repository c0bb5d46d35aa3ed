// The viewer's keys as a user presses them on the real program: what they
// may not change stays as it was, and what they did is said on the screen.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

using program_windows::kViewer;
using program_windows::StartViewer;
const QString kFileDialog = QStringLiteral("Orvanta 打开图片");

} // namespace

// "禁止编辑图片" (CanDel 0): Shift+Down does not turn a picture upright, nor
// does Alt+Space compress one; both say why.
TEST(EndToEndViewerKeys, NoEditingOptionHoldsForTheKeysToo)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("CanDel"), 0);
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    // One picture its orientation turns, one that its own compression would
    // make smaller.
    const QString upright = folder + QStringLiteral("/a-upright.jpg");
    ASSERT_TRUE(
        QFile::copy(testing_support::DataPath(QStringLiteral("orientation6.jpg")), upright));
    const QString large = folder + QStringLiteral("/b-large.jpg");
    ASSERT_TRUE(
        QImage(testing_support::DataPath(QStringLiteral("DSCN0010.jpg"))).save(large, "JPEG", 100));
    const QByteArray uprightBytes = testing_support::ReadFile(upright);
    const QByteArray largeBytes = testing_support::ReadFile(large);
    StartViewer(s, upright);

    const QString refusal = QStringLiteral("对不起，您不能修改图片");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Down")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().count(refusal) == 1; }))
        << s.Trace().join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/7"); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+space")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().count(refusal) == 2; }))
        << s.Trace().join(u'|').toStdString();
    s.Shot(QStringLiteral("refused"));
    EXPECT_EQ(testing_support::ReadFile(upright), uprightBytes);
    EXPECT_EQ(testing_support::ReadFile(large), largeBytes);
}

// Ctrl+W and Insert take only a picture: a text file chosen in the file
// dialog, even one named like a JPEG, neither replaces the shown picture nor
// joins the folder, and the viewer says why.
TEST(EndToEndViewerKeys, ReplaceAndInsertRefuseATextFile)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString elsewhere = QFileInfo(folder).path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(testing_support::WriteFile(elsewhere + QStringLiteral("/n.jpg"), "a note\n"));
    s.SetProfileValue(QStringLiteral("ViewCopyFromDir"), elsewhere);
    const QString shown = folder + QStringLiteral("/p1.jpg");
    const QByteArray original = testing_support::ReadFile(shown);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    StartViewer(s, shown);

    const QString refusal = QStringLiteral("不支持的格式或图片被破坏：n.jpg");
    int refusals = 0;
    for (const char* key : {"ctrl+w", "Insert"}) {
        ASSERT_TRUE(s.Key(kViewer, QString::fromLatin1(key)));
        ASSERT_FALSE(s.WaitForWindow(kFileDialog).isEmpty()) << "no file dialog for " << key;
        for (const char* letter : {"n", "period", "j", "p", "g", "Return"})
            ASSERT_TRUE(s.Key(kFileDialog, QString::fromLatin1(letter)));
        EXPECT_TRUE(s.WaitUntilGone(kFileDialog));
        ++refusals;
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().count(refusal) == refusals; }))
            << key << ": " << s.Trace().join(u'|').toStdString();
    }
    s.Shot(QStringLiteral("refused"));
    EXPECT_EQ(testing_support::ReadFile(shown), original);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), files);
}

// A sideways scroll (wheel buttons 6 and 7, as tilted wheels and touchpads
// send them) steps through no pictures; the wheel turned down steps on.
TEST(EndToEndViewerKeys, SidewaysScrollIsNoStep)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    StartViewer(s, folder + QStringLiteral("/p2.jpg"));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/5"); }))
        << s.LastBand().toStdString();
    const QRect window = s.WindowGeometry(kViewer);
    const QPoint middle(window.width() / 2, window.height() / 2);
    for (int button : {6, 7, 6, 7})
        ASSERT_TRUE(s.Click(kViewer, middle.x(), middle.y(), 1, button));
    // The wheel turned down afterwards: the one step it gives shows that the
    // sideways ones before it gave none.
    ASSERT_TRUE(s.Click(kViewer, middle.x(), middle.y(), 1, 5));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[3/5"); }))
        << s.Trace().join(u'|').toStdString();
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("第一张")));
    s.Shot(QStringLiteral("third"));
}

// Shift+Down turns a picture upright in its file: the band then shows it as
// it stands, no longer as turned on loading.
TEST(EndToEndViewerKeys, TheBandForgetsTheTurnAfterShiftDown)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    // A camera picture of whole JPEG blocks whose orientation turns it.
    QByteArray bytes =
        testing_support::ReadFile(testing_support::DataPath(QStringLiteral("canon-ixus.jpg")));
    const qsizetype at = bytes.indexOf(QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8));
    ASSERT_GE(at, 0);
    bytes[at + 8] = 6;
    const QString picture = folder + QStringLiteral("/a-turned.jpg");
    ASSERT_TRUE(testing_support::WriteFile(picture, bytes));
    StartViewer(s, picture);
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().contains(",自动翻转"); }))
        << s.LastBand().toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Down")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(picture) != bytes;
    })) << "not turned";
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.LastBand().contains("jpg:480×640") && !s.LastBand().contains(",自动翻转");
    })) << s.LastBand().toStdString();
    s.Shot(QStringLiteral("upright"));
}

// What Alt+Up, Alt+Z and Alt+R did, or why they did nothing, is said on the
// screen: no folder above with pictures, the companion files back, the new
// name.
TEST(EndToEndViewerKeys, AltKeysSayWhatTheyDid)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString picture = folder + QStringLiteral("/2008-05-01+0001（西湖：断桥）.jpg");
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("DSCN0010.jpg")), picture));
    ASSERT_TRUE(testing_support::WriteFile(
        folder + QStringLiteral("/2008-05-01+0001（西湖：断桥）.xmp"), "<x:xmpmeta/>"));
    s.SetProfileValue(QStringLiteral("RenameLastSummary"), QStringLiteral("黄山"));
    s.SetProfileValue(QStringLiteral("RenameLastDetail"), QStringLiteral("松"));
    StartViewer(s, picture);
    auto said = [&](const QString& text) {
        return OrvantaSession::WaitFor([&] { return s.Trace().contains(text); });
    };

    // The folder above holds no pictures: the viewer stays and says so.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+Up")));
    EXPECT_TRUE(said(QStringLiteral("没有发现上一级目录或其中没有图片！")))
        << s.Trace().join(u'|').toStdString();

    // Alt+Del, then Alt+Z: the companion comes back, by name.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+Delete")));
    ASSERT_TRUE(said(QStringLiteral("已删除原始图片类型：xmp")));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    EXPECT_TRUE(said(QStringLiteral("已恢复：2008-05-01+0001（西湖：断桥）.xmp")))
        << s.Trace().join(u'|').toStdString();

    // Alt+R: the new name.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+r")));
    EXPECT_TRUE(said(QStringLiteral("已重命名为：2008-05-01+0001（黄山：松）")))
        << s.Trace().join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/2008-05-01+0001（黄山：松）.jpg")));
    s.Shot(QStringLiteral("renamed"));
}

// F1 in the viewer: the page of its keys tells Insert beside Ctrl+W, as the
// other file commands are told (the text copied from the page).
TEST(EndToEndViewerKeys, TheHelpPageTellsInsertAmongTheFileCommands)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    QProcess& program = StartViewer(s, folder + QStringLiteral("/p1.jpg"));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F1")));
    ASSERT_FALSE(s.WaitForWindow(program_windows::kAbout).isEmpty()) << "no help after F1";
    ASSERT_TRUE(s.Key(program_windows::kAbout, QStringLiteral("End")));
    s.Shot(QStringLiteral("help-end"));
    ASSERT_TRUE(s.Key(program_windows::kAbout, QStringLiteral("ctrl+a ctrl+c")));
    QString copied;
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.RunTool(QStringLiteral(ORVANTA_CLIPBOARD_TEXT), {}, &copied) &&
               copied.contains(QStringLiteral("选择图片替换"));
    })) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("选择图片替换\tCtrl+W"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("选择图片插入\tIns"))) << copied.toStdString();
    ASSERT_TRUE(s.Key(program_windows::kAbout, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(program_windows::kAbout));
    program_windows::LeaveViewerAndQuit(s, program);
}
