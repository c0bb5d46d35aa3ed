// The viewer's picture edits as a user reaches them: keys on the viewer over
// a real folder, real files, the real undo store and the program's own boxes.
#include "viewer/ui/PictureEditCommands.h"

#include "batch/BatchRunner.h"
#include "browser/PhotoList.h"
#include "metadata/JpegCodec.h"
#include "picture/Picture.h"
#include "platform/Beep.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"
#include "support/FakeViewerHost.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ui/PhotoView.h"
#include "viewer/ui/ViewerContext.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

using testing_support::DataPath;
using testing_support::FileHash;
using testing_support::LargestDifference;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

QImage StoredPixels(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// A photo-like picture: gradients with some texture.
QImage Photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, ((x ^ y) * 7) & 0xFF));
    return image;
}

QString ModalText(QWidget* modal)
{
    QStringList texts;
    for (const QLabel* label : modal->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'|');
}

// Answers the next box: Enter presses its default button (Yes), Escape its
// right-hand one (No); the box's texts are kept.
void AnswerNextBox(bool yes, QString* text)
{
    WhenModal(
        [yes, text](QWidget* modal) {
            *text = ModalText(modal);
            QTest::keyClick(modal, yes ? Qt::Key_Return : Qt::Key_Escape);
        },
        "a question");
}

// A folder with a space in its name holding three camera pictures, the
// viewer open on the first.
class EditFixture : public testing_support::ViewerFixture
{
public:
    explicit EditFixture(const std::function<void(const QString& folder)>& more = {})
        : ViewerFixture(testing_support::ViewerFolder().Name(QStringLiteral("my trip")).More(more))
    {}

    bool CanUndo(const char* name) { return AsContext(view).GetUndoManager().CanUndo(Path(name)); }
};

// Records what the desktop was asked to open.
class OpenRecorder : public QObject
{
    Q_OBJECT

public:
    QStringList opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url.toLocalFile(); }
};

} // namespace

// Shift+Right turns the shown JPEG by 90 degrees without re-encoding it;
// Ctrl+Z gives back the very bytes, Ctrl+Y the turned ones.
TEST(PictureEditCommands, RotationIsLosslessAndUndoRedoRestoreTheBytes)
{
    const QString jpegtran = QStandardPaths::findExecutable(QStringLiteral("jpegtran"));
    ASSERT_FALSE(jpegtran.isEmpty()) << "jpegtran is missing (libjpeg-turbo-progs)";
    EditFixture f;
    const QString path = f.Path("apple.jpg");
    const QByteArray original = FileHash(path);
    const QImage originalPixels = StoredPixels(path);
    const QString expected = f.dir.File(QStringLiteral("expected.jpg"));
    ASSERT_EQ(QProcess::execute(jpegtran, {QStringLiteral("-rotate"), QStringLiteral("90"),
                                           QStringLiteral("-perfect"), QStringLiteral("-outfile"),
                                           expected, path}),
              0);

    f.Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NE(FileHash(path), original);
    EXPECT_EQ(StoredPixels(path), StoredPixels(expected));
    EXPECT_EQ(CPicture(path).GetOrientation(), 1);
    EXPECT_EQ(f.view->GetPicture()->GetFullSize(), QSize(480, 640));
    EXPECT_NE(f.Message(), QStringLiteral("无法无损翻转，已重新压缩保存"));
    const QByteArray turned = FileHash(path);

    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(FileHash(path), original);
    EXPECT_EQ(f.view->GetPicture()->GetFullSize(), QSize(640, 480));
    f.Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(FileHash(path), turned);
    f.Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("没有可以重做的操作！"));
    EXPECT_EQ(FileHash(path), turned);

    // Shift+Left and Shift+Up turn by 270 and 180: the turns add up to whole
    // circles, and the pixels come back exactly, as nothing was re-encoded.
    f.Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(StoredPixels(path), originalPixels);
    f.Key(Qt::Key_Up, Qt::ShiftModifier);
    f.Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(StoredPixels(path), originalPixels);
}

// After Shift+Right the viewer shows the turned picture at the scale the
// screen needs: turned in memory while it still covers its place, decoded
// anew at that scale when it does not (a portrait picture decoded small for
// a landscape window, turned to landscape), never at its full size.
TEST(PictureEditCommands, RotationShowsTheTurnedPictureAtTheScreensScale)
{
    EditFixture f([](const QString& folder) {
        WriteFile(folder + QStringLiteral("/wide.jpg"), jpeg_codec::Encode(Photo(1600, 1200), 90));
        WriteFile(folder + QStringLiteral("/tall.jpg"), jpeg_codec::Encode(Photo(1200, 1600), 90));
    });
    f.view->setGeometry(QRect(0, 0, 512, 384));
    const struct
    {
        int key;
        const char* name;
        QSize before; // decoded to cover 512 x 384, then 384 x 288 or 288 x 384
        QSize after;
        int decodes;
    } cases[] = {{Qt::Key_W, "wide.jpg", QSize(600, 450), QSize(450, 600), 0},
                 {Qt::Key_T, "tall.jpg", QSize(300, 400), QSize(600, 450), 1}};
    for (const auto& c : cases) {
        f.Key(c.key);
        const QString path = f.Path(c.name);
        ASSERT_EQ(AsContext(f.view).GetFullPath(), path);
        ASSERT_TRUE(f.view->GetPicture()->IsReduced()) << c.name;
        ASSERT_EQ(f.view->GetPicture()->GetSize(), c.before) << c.name;
        const QSize full = f.view->GetPicture()->GetFullSize();
        const int decodes = CPicture::DecodeCount();

        f.Key(Qt::Key_Right, Qt::ShiftModifier);
        const CPicture* shown = f.view->GetPicture();
        EXPECT_EQ(shown->GetFullSize(), full.transposed()) << c.name;
        EXPECT_EQ(shown->GetSize(), c.after) << c.name;
        const QImage decoded = jpeg_codec::DecodeScaled(ReadFile(path), shown->GetSize());
        ASSERT_EQ(decoded.size(), shown->GetSize()) << c.name;
        // A scaled decode of turned DCT data and the turned scaled decode differ
        // by the rounding of the reduced inverse DCT: a few levels, where a
        // wrong turn differs by far more.
        EXPECT_LE(LargestDifference(*shown->GetImage(), decoded), 4) << c.name;
        // Painting it takes no other decode either.
        f.view->repaint();
        EXPECT_EQ(CPicture::DecodeCount() - decodes, c.decodes) << c.name;
        EXPECT_EQ(f.view->GetPicture()->GetSize(), c.after) << c.name;
        EXPECT_EQ(StoredPixels(path).size(), full.transposed()) << c.name;
        EXPECT_TRUE(f.CanUndo(c.name)) << c.name;
    }
}

// Shift+Down on a picture shown upright at the screen's scale: its DCT data
// turns from the bytes it was decoded from, and what is shown stays as it is.
TEST(PictureEditCommands, UprightOfAPictureShownSmallDecodesNothing)
{
    const QString jpegtran = QStandardPaths::findExecutable(QStringLiteral("jpegtran"));
    ASSERT_FALSE(jpegtran.isEmpty()) << "jpegtran is missing (libjpeg-turbo-progs)";
    EditFixture f([](const QString& folder) {
        const QString path = folder + QStringLiteral("/upright.jpg");
        WriteFile(path, jpeg_codec::Encode(Photo(1600, 1200), 90));
        QProcess::execute(QStringLiteral("exiftool"),
                          {QStringLiteral("-n"), QStringLiteral("-Orientation=6"),
                           QStringLiteral("-overwrite_original"), path});
    });
    f.view->setGeometry(QRect(0, 0, 512, 384));
    f.Key(Qt::Key_U);
    const QString path = f.Path("upright.jpg");
    ASSERT_EQ(AsContext(f.view).GetFullPath(), path);
    const CPicture* shown = f.view->GetPicture();
    ASSERT_EQ(shown->GetOrientation(), 6) << "exiftool is missing";
    ASSERT_TRUE(shown->IsReduced());
    ASSERT_TRUE(shown->IsRotated());
    const QSize size = shown->GetSize();
    const QString expected = f.dir.File(QStringLiteral("expected.jpg"));
    ASSERT_EQ(QProcess::execute(jpegtran, {QStringLiteral("-rotate"), QStringLiteral("90"),
                                           QStringLiteral("-perfect"), QStringLiteral("-outfile"),
                                           expected, path}),
              0);
    const int decodes = CPicture::DecodeCount();

    f.Key(Qt::Key_Down, Qt::ShiftModifier);
    f.view->repaint();
    EXPECT_EQ(CPicture::DecodeCount(), decodes);
    EXPECT_EQ(f.view->GetPicture(), shown);
    EXPECT_EQ(shown->GetSize(), size);
    EXPECT_EQ(shown->GetFullSize(), QSize(1200, 1600));
    EXPECT_EQ(StoredPixels(path), StoredPixels(expected));
    EXPECT_EQ(CPicture(path).GetOrientation(), 1);
    EXPECT_TRUE(f.CanUndo("upright.jpg"));
}

TEST(PictureEditCommands, RotationIsRefusedForRawAndForTheShownBackup)
{
    EditFixture f([](const QString& folder) {
        QFile::copy(DataPath(QStringLiteral("Nikon.nef")), folder + QStringLiteral("/dog.nef"));
        QDir(folder).mkdir(QStringLiteral("PS"));
        QFile::copy(DataPath(QStringLiteral("DSCN0010.jpg")),
                    folder + QStringLiteral("/PS/apple.jpg"));
    });
    const QString backup = f.folder + QStringLiteral("/PS/apple.jpg");
    const QByteArray backupBytes = ReadFile(backup);

    // Ctrl+Enter shows the unedited copy; nothing may change it.
    f.Key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(AsContext(f.view).IsShowingBackup());
    EXPECT_EQ(AsContext(f.view).GetFullPath(), backup);
    f.Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("对不起，您不能修改原始图片"));
    f.Key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("对不起，您不能修改原始图片"));
    f.Key(Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("对不起，您不能修改原始图片"));
    EXPECT_EQ(ReadFile(backup), backupBytes);
    // Enter goes back to the picture.
    f.Key(Qt::Key_Return);
    EXPECT_FALSE(AsContext(f.view).IsShowingBackup());
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("apple.jpg"));
    // A picture without a copy.
    f.Key(Qt::Key_B);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("banana.jpg"));
    f.Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("不存在原始图片！"));
    EXPECT_FALSE(AsContext(f.view).IsShowingBackup());

    f.Key(Qt::Key_D);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("dog.nef"));
    const QByteArray raw = ReadFile(f.Path("dog.nef"));
    f.Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("对不起，您不能修改RAW格式图片"));
    EXPECT_EQ(ReadFile(f.Path("dog.nef")), raw);
    EXPECT_FALSE(f.CanUndo("dog.nef"));
}

// Alt+S saturates the shown picture; with the shown picture and one more
// marked it asks for the two first.
TEST(PictureEditCommands, FilterChangesThePictureOrAsksForTheMarkedOnes)
{
    EditFixture f;
    const QString apple = f.Path("apple.jpg");
    const QString banana = f.Path("banana.jpg");
    const QByteArray appleBefore = ReadFile(apple);
    const QByteArray bananaBefore = ReadFile(banana);

    // Only the shown picture marked: no batch, no question.
    f.Key(Qt::Key_Space);
    f.Key(Qt::Key_S, Qt::AltModifier);
    const QByteArray filtered = ReadFile(apple);
    EXPECT_NE(filtered, appleBefore);
    EXPECT_TRUE(f.CanUndo("apple.jpg"));
    const QImage before = QImage::fromData(appleBefore).convertToFormat(QImage::Format_RGB32);
    const QImage after = QImage::fromData(filtered).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(before.size(), after.size());
    auto saturation = [](const QImage& image) {
        qint64 sum = 0;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                sum += QColor(image.pixel(x, y)).hsvSaturation();
        return sum;
    };
    EXPECT_GT(saturation(after), saturation(before));

    // The shown picture and one more marked: the question counts 2; No does nothing.
    f.List().SetMark(2, 1);
    QString question;
    AnswerNextBox(false, &question);
    f.Key(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(question.contains(QStringLiteral("当前目录下共有2张选中图片！")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("你确认将它们全部进行滤镜处理吗？")));
    EXPECT_EQ(ReadFile(apple), filtered);
    EXPECT_EQ(ReadFile(banana), bananaBefore);

    // Yes runs the job over both, each with its undo copy.
    AnswerNextBox(true, &question);
    f.Key(Qt::Key_W, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(banana) != bananaBefore; }, 5000));
    EXPECT_NE(ReadFile(apple), filtered);
    EXPECT_TRUE(f.CanUndo("banana.jpg"));
    // Ctrl+Z over the marked pictures asks too, then undoes each.
    AnswerNextBox(true, &question);
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(question.contains(QStringLiteral("你确认将它们的操作都撤消吗？")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(banana) == bananaBefore; }, 5000));
    EXPECT_EQ(ReadFile(apple), filtered);
}

// A failed edit leaves the file and the undo history as they were and says so.
TEST(PictureEditCommands, EditsThatFailLeaveTheFileAndNothingToUndo)
{
    EditFixture f([](const QString& folder) {
        QFile::copy(DataPath(QStringLiteral("GIF.gif")), folder + QStringLiteral("/dog.gif"));
    });
    const QString apple = f.Path("apple.jpg");
    const QByteArray before = ReadFile(apple);
    // No undo copy, no edit.
    platform::FailNextWriteStep(platform::WriteStep::Write, ENOSPC);
    f.Key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("无法保存撤销备份，图片未修改"));
    EXPECT_EQ(ReadFile(apple), before);
    EXPECT_FALSE(f.CanUndo("apple.jpg"));
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("没有可以撤销的操作！"));

    // A format the effects cannot write back.
    f.Key(Qt::Key_D);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("dog.gif"));
    const QByteArray gif = ReadFile(f.Path("dog.gif"));
    f.Key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("本图片编码格式暂不支持滤镜处理"));
    EXPECT_EQ(ReadFile(f.Path("dog.gif")), gif);
    EXPECT_FALSE(f.CanUndo("dog.gif"));
}

// Another program puts its file under the picture's name as the filter's
// file takes it, and that file can get its name back neither by the
// exchange back nor by a rename: the filter's file keeps the name, so the
// filter is done, keeps its undo and names where the other file went.
TEST(PictureEditCommands, AnEditOverAFileThatCannotGetItsNameBackIsDoneAndNamesIt)
{
    EditFixture f;
    const QString apple = f.Path("apple.jpg");
    const QByteArray before = ReadFile(apple);
    platform::ActBeforeNextWriteStep(platform::WriteStep::Exchange, [apple] {
        const QString theirs = apple + QStringLiteral(".theirs");
        ASSERT_TRUE(WriteFile(theirs, "another program's"));
        ASSERT_EQ(
            ::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(apple).constData()),
            0);
        platform::FailNextWriteStep(platform::WriteStep::SwapBack, EIO);
        platform::ActBeforeNextWriteStep(platform::WriteStep::RenameBack, [] {
            platform::FailNextWriteStep(platform::WriteStep::RenameBack, EIO);
        });
    });
    f.Key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("已完成，但其他程序同时写入的文件已另存为 apple-1.jpg"));
    EXPECT_EQ(ReadFile(f.Path("apple-1.jpg")), QByteArray("another program's"));
    const QByteArray filtered = ReadFile(apple);
    EXPECT_NE(filtered, before);
    EXPECT_FALSE(QImage::fromData(filtered).isNull());
    ASSERT_TRUE(f.CanUndo("apple.jpg"));
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(apple), before);
    EXPECT_EQ(ReadFile(f.Path("apple-1.jpg")), QByteArray("another program's"));
}

TEST(PictureEditCommands, MinimizeShrinksOrSaysTheFileIsMinimal)
{
    QImage photo(DataPath(QStringLiteral("DSCN0010.jpg")));
    EditFixture f([&](const QString& folder) {
        WriteFile(folder + QStringLiteral("/dog.jpg"), jpeg_codec::Encode(photo, 10));
        WriteFile(folder + QStringLiteral("/eel.jpg"), jpeg_codec::Encode(photo, 100));
    });
    f.Key(Qt::Key_D);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("dog.jpg"));
    const QByteArray minimal = ReadFile(f.Path("dog.jpg"));
    f.Key(Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("本图片尺寸已经最小"));
    EXPECT_EQ(ReadFile(f.Path("dog.jpg")), minimal);
    EXPECT_FALSE(f.CanUndo("dog.jpg"));

    f.Key(Qt::Key_E);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("eel.jpg"));
    const qint64 large = QFile(f.Path("eel.jpg")).size();
    f.Key(Qt::Key_Space, Qt::AltModifier);
    const qint64 small = QFile(f.Path("eel.jpg")).size();
    EXPECT_LT(small, large);
    EXPECT_EQ(f.Message(), QString::asprintf("%.2fK -> %.2fK", large / 1024.0, small / 1024.0));
    EXPECT_TRUE(f.CanUndo("eel.jpg"));
}

// Alt+Space over marked pictures that include one that cannot be read: the
// report names it and does not say success.
TEST(PictureEditCommands, BatchMinimizeNamesThePictureItCouldNotDo)
{
    EditFixture f([](const QString& folder) {
        WriteFile(folder + QStringLiteral("/dog.jpg"), "not a picture");
    });
    f.Mark({QStringLiteral("apple.jpg"), QStringLiteral("dog.jpg")});
    QString report;
    WhenModalIs("CMessageDlg", [&](QWidget* question) {
        QTest::keyClick(question, Qt::Key_Return);
        WhenModalIs("CMessageDlg", [&](QWidget* box) {
            report = ModalText(box);
            QTest::keyClick(box, Qt::Key_Return);
        });
    });
    f.Key(Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(report.contains(QStringLiteral("待处理 1 张图片"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("“dog.jpg”：处理失败，图片未改动")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("部分图片操作失败"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("操作成功"))) << report.toStdString();
    EXPECT_EQ(ReadFile(f.Path("dog.jpg")), QByteArray("not a picture"));
}

// Ctrl+Alt+2 keeps the unedited picture in "PS" and starts editor 2 with the
// path as one argument; a second Ctrl+Alt+2 asks and puts the copy back
// first. Alt+2 leaves "PS" alone but still takes an undo copy.
TEST(PictureEditCommands, ExternalEditorGetsThePathAndThePsBackup)
{
    EditFixture f;
    const QString log = f.dir.File(QStringLiteral("editor.log"));
    const QString bin = f.dir.File(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString editor = bin + QStringLiteral("/stand-in-editor");
    ASSERT_TRUE(WriteFile(
        editor,
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '%1'\n").arg(log).toUtf8()));
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CProfile::WriteString(QStringLiteral("file2"), editor);
    const QString apple = f.Path("apple.jpg");
    const QString backup = f.folder + QStringLiteral("/PS/apple.jpg");
    const QByteArray original = ReadFile(apple);
    auto logLines = [&] {
        return QString::fromUtf8(ReadFile(log)).split(u'\n', Qt::SkipEmptyParts);
    };

    f.Key(Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(ReadFile(backup), original);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLines().size() >= 2; }, 5000));
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("1"), apple}));
    EXPECT_TRUE(f.CanUndo("apple.jpg"));

    // The editor changed the picture, which the viewer shows anew; the
    // second run asks and starts again from the copy.
    ASSERT_TRUE(WriteFile(apple, ReadFile(f.Path("banana.jpg"))));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return SeenFile(AsContext(f.view)).stamp == platform::CFileStamp::Of(apple); }, 5000))
        << "the viewer never showed the editor's picture";
    QString question;
    AnswerNextBox(true, &question);
    f.Key(Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(question.contains(
        QStringLiteral("此图片已经备份，本命令将使用备份图片编辑并覆盖当前图片，确认吗？")));
    EXPECT_EQ(ReadFile(apple), original);
    EXPECT_TRUE(QTest::qWaitFor([&] { return logLines().size() >= 4; }, 5000));
    // No: nothing is put back and no editor starts.
    ASSERT_TRUE(WriteFile(apple, ReadFile(f.Path("banana.jpg"))));
    AnswerNextBox(false, &question);
    f.Key(Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(ReadFile(apple), ReadFile(f.Path("banana.jpg")));

    // Alt+2 on another picture: no "PS" copy of it, but an undo copy.
    f.Key(Qt::Key_C);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("cherry.jpg"));
    f.Key(Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return logLines().size() >= 6; }, 5000));
    EXPECT_EQ(logLines().mid(4), (QStringList{QStringLiteral("1"), f.Path("cherry.jpg")}));
    EXPECT_FALSE(QFile::exists(f.folder + QStringLiteral("/PS/cherry.jpg")));
    EXPECT_TRUE(f.CanUndo("cherry.jpg"));

    // A program that is gone beeps and names itself.
    CProfile::WriteString(QStringLiteral("file3"), QStringLiteral("/nowhere/paint-it"));
    platform::ResetBeepCount();
    f.Key(Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(platform::BeepCount(), 1);
    EXPECT_EQ(f.Message(), QStringLiteral("错误：未找到可执行程序 paint-it"));
    // A number no editor can have asks whether to set one; No ends it.
    AnswerNextBox(false, &question);
    f.Key(Qt::Key_7, Qt::AltModifier);
    EXPECT_TRUE(question.contains(QStringLiteral("该快捷键尚未关联，需要现在就关联吗？")));
}

TEST(PictureEditCommands, RawOriginalOpensWithTheDesktop)
{
    EditFixture f(
        [](const QString& folder) { WriteFile(folder + QStringLiteral("/apple.NEF"), "raw"); });
    OpenRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    // The RAW file is in the list too.
    if (AsContext(f.view).GetFullPath() != f.Path("apple.jpg"))
        f.Key(Qt::Key_PageDown);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("apple.jpg"));
    f.Key(Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(recorder.opened, QStringList{f.Path("apple.NEF")});
    EXPECT_TRUE(f.CanUndo("apple.jpg"));
    f.Key(Qt::Key_B);
    f.Key(Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(f.Message(), QStringLiteral("没有发现图片的原始数据格式"));
    EXPECT_EQ(recorder.opened.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

#include "PictureEditCommandsTest.moc"
