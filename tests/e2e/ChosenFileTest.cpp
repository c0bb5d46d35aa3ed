// What the user chose is what is acted on: pictures marked with Space, and
// the current picture a dialog names, are acted on only while their names
// still hold the files as the user saw them. Another program that puts its
// own file under such a name meanwhile keeps it, and is told of; and the
// reports count only what happened on disk.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

namespace {

using program_windows::kViewer;
using testing_support::FileHashes;
using testing_support::ReadFile;
using testing_support::WriteFile;

const QString kBox = QStringLiteral("Orvanta");
const QString kDeleteDialog = QStringLiteral("Orvanta 图片删除");
const QString kCopyMove = QStringLiteral("Orvanta 文件操作");
const QString kCombine = QStringLiteral("Orvanta 综合处理");
const QString kResize = QStringLiteral("Orvanta 批量缩放");

// A picture whose pixels carry its width: the band's ":<width>×64" tells
// which file is on screen.
QByteArray Picture(int width)
{
    return testing_support::NoisyJpeg(width, 64, quint32(width));
}

// Another program puts its own file under path, in one rename.
void PutInItsPlace(const QString& path, const QByteArray& bytes)
{
    const QString theirs = path + QStringLiteral(".theirs");
    ASSERT_TRUE(WriteFile(theirs, bytes));
    ASSERT_TRUE(
        ::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()) == 0);
}

bool TraceHas(const OrvantaSession& s, int from, const QString& text)
{
    return OrvantaSession::WaitFor([&] {
        const QStringList lines = s.Trace().mid(from);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& line) { return line.contains(text); });
    });
}

// Answers the message box that the trace shows after from, saying text.
void AnswerBox(OrvantaSession& s, int from, const QString& text)
{
    ASSERT_TRUE(TraceHas(s, from, QStringLiteral("消息框：")))
        << "no message box: " << s.Trace().mid(from).join(u'|').toStdString();
    EXPECT_TRUE(TraceHas(s, from, text)) << s.Trace().mid(from).join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kBox, QStringLiteral("Return")));
    ASSERT_TRUE(s.WaitUntilGone(kBox));
}

QString Refusal(const char* name)
{
    return QStringLiteral("%1 已被其他程序更改，未执行任何操作").arg(QLatin1String(name));
}

} // namespace

// auto-2, auto-3 and auto-4 are marked, auto-4 on screen; another program
// then writes its own file over auto-2 and moves auto-3 away, putting a new
// file under its name. Shift+Del deletes auto-4 alone and says why not the
// others; Ctrl+M on the marked pictures left moves neither. The two files
// stay as the other program left them.
TEST(EndToEndChosenFile, MarkedPicturesReplacedByAnotherProgramAreLeftAlone)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.HomeFile(QStringLiteral("photos/w"));
    const QString target = s.HomeFile(QStringLiteral("photos/kept"));
    QDir().mkpath(folder);
    QDir().mkpath(target);
    const auto at = [&](const char* name) -> QString {
        return folder + u'/' + QLatin1String(name);
    };
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(WriteFile(folder + QStringLiteral("/auto-%1.jpg").arg(i), Picture(88 + 8 * i)));
    s.SetProfileValue(QStringLiteral("CopyPhotoDir"), target);
    QProcess& program = s.Start({at("auto-2.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s))
        << program_windows::WhatTheStartShows(s, program);
    // The last marked picture stays on screen: Shift+Del then acts on the marked ones.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("space Next space Next space")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[4/5"); }))
        << s.LastBand().toStdString();

    PutInItsPlace(at("auto-2.jpg"), Picture(300));
    ASSERT_TRUE(QFile::rename(at("auto-3.jpg"), at("moved-3.jpg")));
    ASSERT_TRUE(WriteFile(at("auto-3.jpg"), Picture(308)));
    auto before = FileHashes(folder);

    int from = int(s.Trace().size());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    ASSERT_TRUE(TraceHas(s, from, QStringLiteral("当前目录下共有3张选中图片")))
        << s.Trace().mid(from).join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kBox, QStringLiteral("Return")));
    ASSERT_TRUE(s.WaitUntilGone(kBox));
    from = int(s.Trace().size());
    AnswerBox(s, from, Refusal("auto-2.jpg"));
    EXPECT_TRUE(TraceHas(s, from, Refusal("auto-3.jpg")));
    ASSERT_TRUE(s.WaitUntilGone(kDeleteDialog));
    before.erase(QStringLiteral("auto-4.jpg"));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return FileHashes(folder) == before; }));
    EXPECT_EQ(FileHashes(folder), before);
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[4/5"); }))
        << s.LastBand().toStdString();

    // The marks stay on the two; Ctrl+M over the marked pictures moves neither.
    from = int(s.Trace().size());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+m")));
    ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty()) << "Ctrl+M opened no dialog";
    ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("ctrl+s ctrl+m Return")));
    AnswerBox(s, from, Refusal("auto-2.jpg"));
    EXPECT_TRUE(TraceHas(s, from, Refusal("auto-3.jpg")));
    ASSERT_TRUE(s.WaitUntilGone(kCopyMove));
    EXPECT_EQ(FileHashes(folder), before);
    EXPECT_TRUE(QDir(target).entryList(QDir::Files).isEmpty());
    s.Shot(QStringLiteral("after"));
}

// auto-1, auto-2 and auto-3 are marked; another program then writes its own
// file over auto-2. Alt+S over the marked pictures filters auto-1 and auto-3
// and names auto-2, left as the other program wrote it. The marks now hold
// the files the filter wrote: Ctrl+Z over them takes back auto-3's filter,
// and names auto-1, which another program replaced after the filter, and
// auto-2, both left as that program put them.
TEST(EndToEndChosenFile, ABatchFilterAndItsUndoLeaveMarkedPicturesAnotherProgramReplaced)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.HomeFile(QStringLiteral("photos/w"));
    QDir().mkpath(folder);
    const auto at = [&](const char* name) -> QString {
        return folder + u'/' + QLatin1String(name);
    };
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(WriteFile(folder + QStringLiteral("/auto-%1.jpg").arg(i), Picture(88 + 8 * i)));
    const auto original = FileHashes(folder);
    QProcess& program = s.Start({at("auto-1.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s))
        << program_windows::WhatTheStartShows(s, program);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("space Next space Next space")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[3/4"); }))
        << s.LastBand().toStdString();

    PutInItsPlace(at("auto-2.jpg"), Picture(300));
    const QByteArray theirs = ReadFile(at("auto-2.jpg"));
    int from = int(s.Trace().size());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+s")));
    ASSERT_TRUE(TraceHas(s, from, QStringLiteral("当前目录下共有3张选中图片")))
        << s.Trace().mid(from).join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kBox, QStringLiteral("Return")));
    ASSERT_TRUE(s.WaitUntilGone(kBox));
    from = int(s.Trace().size());
    AnswerBox(s, from, QStringLiteral("“auto-2.jpg”：已被其他程序改动，未处理"));
    EXPECT_TRUE(
        TraceHas(s, from, QStringLiteral("部分图片操作失败：完成 2 张，失败 0 张，跳过 1 张")))
        << s.Trace().mid(from).join(u'|').toStdString();
    EXPECT_EQ(ReadFile(at("auto-2.jpg")), theirs);
    const auto filtered = FileHashes(folder);
    EXPECT_NE(filtered.at(QStringLiteral("auto-1.jpg")), original.at(QStringLiteral("auto-1.jpg")));
    EXPECT_NE(filtered.at(QStringLiteral("auto-3.jpg")), original.at(QStringLiteral("auto-3.jpg")));
    EXPECT_EQ(filtered.at(QStringLiteral("auto-4.jpg")), original.at(QStringLiteral("auto-4.jpg")));

    PutInItsPlace(at("auto-1.jpg"), Picture(316));
    const QByteArray theirsToo = ReadFile(at("auto-1.jpg"));
    from = int(s.Trace().size());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    ASSERT_TRUE(TraceHas(s, from, QStringLiteral("当前目录下共有3张选中图片")))
        << s.Trace().mid(from).join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kBox, QStringLiteral("Return")));
    ASSERT_TRUE(s.WaitUntilGone(kBox));
    from = int(s.Trace().size());
    AnswerBox(s, from, QStringLiteral("“auto-1.jpg”：已被其他程序改动，未处理"));
    EXPECT_TRUE(TraceHas(s, from, QStringLiteral("“auto-2.jpg”：已被其他程序改动，未处理")));
    EXPECT_TRUE(
        TraceHas(s, from, QStringLiteral("部分图片操作失败：完成 1 张，失败 0 张，跳过 2 张")))
        << s.Trace().mid(from).join(u'|').toStdString();
    EXPECT_EQ(ReadFile(at("auto-1.jpg")), theirsToo);
    EXPECT_EQ(ReadFile(at("auto-2.jpg")), theirs);
    const auto undone = FileHashes(folder);
    EXPECT_EQ(undone.at(QStringLiteral("auto-3.jpg")), original.at(QStringLiteral("auto-3.jpg")));
    s.Shot(QStringLiteral("after"));
}

// Ctrl+E (the shooting time, "当前图片") and Ctrl+R (resized over the
// original) while another program replaces the shown picture: the dialog's
// run leaves that program's file as it is and does not say it succeeded.
TEST(EndToEndChosenFile, ADialogsCurrentPictureReplacedWhileItIsOpenIsLeftAlone)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("WorkFunc"), 3);
    const QString folder = s.HomeFile(QStringLiteral("photos/trip"));
    QDir().mkpath(folder);
    const QString shown = folder + QStringLiteral("/b.jpg");
    const QString camera = testing_support::DataPath(QStringLiteral("canon-ixus.jpg"));
    ASSERT_TRUE(QFile::copy(camera, folder + QStringLiteral("/a.jpg")));
    ASSERT_TRUE(QFile::copy(camera, shown));
    s.Start({shown});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/2"); }))
        << s.LastBand().toStdString();

    // Ctrl+E: the same camera picture, written anew by another program.
    int from = int(s.Trace().size());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+e")));
    ASSERT_FALSE(s.WaitForWindow(kCombine).isEmpty()) << "Ctrl+E opened no dialog";
    PutInItsPlace(shown, ReadFile(camera));
    QByteArray theirs = ReadFile(shown);
    ASSERT_TRUE(s.Key(kCombine, QStringLiteral("ctrl+c 1 Return")));
    AnswerBox(s, from, QStringLiteral("待处理 1 张图片，0 张图片已成功调整EXIF时间"));
    EXPECT_FALSE(s.Trace().mid(from).join(u'|').contains(QStringLiteral("操作成功")));
    ASSERT_TRUE(s.WaitUntilGone(kCombine));
    EXPECT_EQ(ReadFile(shown), theirs);

    // Ctrl+R over the original: the shown picture replaced again meanwhile.
    from = int(s.Trace().size());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+r")));
    ASSERT_FALSE(s.WaitForWindow(kResize).isEmpty()) << "Ctrl+R opened no dialog";
    PutInItsPlace(shown, ReadFile(camera));
    theirs = ReadFile(shown);
    ASSERT_TRUE(s.Key(kResize, QStringLiteral("ctrl+c ctrl+o Return")));
    AnswerBox(s, from, QStringLiteral("完成 0 张，失败 0 张，跳过 1 张"));
    EXPECT_TRUE(TraceHas(s, from, QStringLiteral("“b.jpg”：已被其他程序改动，未处理")));
    ASSERT_TRUE(s.WaitUntilGone(kResize));
    EXPECT_EQ(ReadFile(shown), theirs);
    // Neither left a step to undo: Ctrl+Z must not write over that file.
    from = int(s.Trace().size());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(TraceHas(s, from, QStringLiteral("没有可以撤销的操作！")))
        << s.Trace().mid(from).join(u'|').toStdString();
    EXPECT_EQ(ReadFile(shown), theirs);
    s.Shot(QStringLiteral("after"));
}

// The delete dialog's "删除EXIF信息" on a picture without EXIF, and
// "删除XMP信息" on a PNG: the file stays as it was, and the viewer says why
// instead of "已删除，正在刷新……".
TEST(EndToEndChosenFile, TheDeleteDialogsBoxesOnFilesWithNothingToRemoveSaySo)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.HomeFile(QStringLiteral("photos/w"));
    QDir().mkpath(folder);
    const QString plain = folder + QStringLiteral("/a.jpg");
    const QString png = folder + QStringLiteral("/b.png");
    ASSERT_TRUE(WriteFile(plain, Picture(120)));
    ASSERT_TRUE(QImage::fromData(Picture(128)).save(png, "PNG"));
    const auto before = FileHashes(folder);
    s.Start({plain});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));

    const struct
    {
        const char* keys; // in the delete dialog
        const char* says;
    } runs[] = {
        {"ctrl+e Return", "a.jpg 没有需要删除的信息，未修改"},
        {"ctrl+x Return", "b.png 不是JPEG图片，无法删除XMP信息，未修改"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.keys);
        const int from = int(s.Trace().size());
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Delete")));
        ASSERT_FALSE(s.WaitForWindow(kDeleteDialog).isEmpty()) << "Del opened no dialog";
        ASSERT_TRUE(s.Key(kDeleteDialog, QString::fromLatin1(run.keys)));
        AnswerBox(s, from, QString::fromUtf8(run.says));
        ASSERT_TRUE(s.WaitUntilGone(kDeleteDialog));
        EXPECT_TRUE(TraceHas(s, from, QString::fromUtf8(run.says)));
        EXPECT_FALSE(s.Trace().mid(from).contains(QStringLiteral("已删除，正在刷新……")))
            << s.Trace().mid(from).join(u'|').toStdString();
        EXPECT_EQ(FileHashes(folder), before);
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
        ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/2"); }))
            << s.LastBand().toStdString();
    }
}
