// The desktop wallpaper against a recording gsettings: a small script, alone
// on PATH, that writes each call's arguments to a log and fails when told.
#include "options/Wallpaper.h"
#include "base/MessageBoxCodes.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

namespace {

using testing_support::TempDir;

// One recorded gsettings call: its arguments.
using Call = QStringList;

// Gives each test its own folder with the gsettings script, a desktop of fixed size and prompts
// that record what they are asked and answer from members. A test sets m_answer, m_chosen or the
// profile values, calls the wallpaper functions, and reads the outcome from the script's log and
// the recorded prompts.
class WallpaperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment belongs to the whole process, so both values are kept here and put back
        // in TearDown for the tests that follow.
        m_oldPath = qgetenv("PATH");
        m_oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        QDir().mkpath(m_dir.File(QStringLiteral("bin")));
        qputenv("PATH", QFile::encodeName(m_dir.File(QStringLiteral("bin"))));
        // A list separated by colons, in which GNOME is one entry; the table further down uses the
        // bare name as well.
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        WriteStandIn();
        // The values a random run carries over to the next: the folder, the last picture and the
        // number of runs.
        for (const char* name : {"RandDeskDir", "RandDeskPhoto", "RandDeskCount"})
            CProfile::Remove(QString::fromLatin1(name));
        CWallpaperPrompts prompts;
        // Read at each call, so the size comes from m_desktop and not from the screen the test
        // runs on.
        prompts.desktopSize = [this] { return m_desktop; };
        prompts.askNewFolder = [this](const QString& question) {
            m_questions << question;
            return m_answer;
        };
        prompts.chooseFolder = [this](const QString& start) {
            m_chooserStarts << start;
            return m_chosen;
        };
        prompts.tellFailure = [this] { ++m_failuresTold; };
        // The callbacks hold a pointer to this fixture, so TearDown must take them away before it
        // is destroyed.
        SetWallpaperPrompts(std::move(prompts));
    }

    void TearDown() override
    {
        SetWallpaperPrompts({});
        qputenv("PATH", m_oldPath);
        qputenv("XDG_CURRENT_DESKTOP", m_oldDesktop);
    }

    // The stand-in; it exits 1 when its key (third argument) is failingKey,
    // and reads back what was set unless it does not keep values.
    void WriteStandIn(const QString& failingKey = {}, bool keeps = true) const
    {
        const QString script = m_dir.File(QStringLiteral("bin/gsettings"));
        const QString values = m_dir.File(QStringLiteral("values"));
        // Values kept by an earlier script are dropped, since a picture stored before could
        // otherwise read back as if it had just been set.
        QDir(values).removeRecursively();
        QDir().mkpath(values);
        // A failed ASSERT in a helper leaves the helper only; the calling test runs on, already
        // marked as failed.
        ASSERT_TRUE(testing_support::WriteFile(
            script, testing_support::GsettingsStandIn(Log(), values, failingKey, keeps)));
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    QString Log() const { return m_dir.File(QStringLiteral("calls.log")); }

    // Reads the log back, one call to a line, oldest first. With no log, as after ClearCalls, the
    // list is empty.
    QList<Call> Calls() const
    {
        QList<Call> calls;
        const QString text = QString::fromUtf8(testing_support::ReadFile(Log()));
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
            Call call = line.split(u'\t');
            // Each argument is followed by a tab, so a line with four arguments splits into five
            // parts, the last one empty.
            call.removeLast(); // after the last tab
            calls << call;
        }
        return calls;
    }
    void ClearCalls() const { QFile::remove(Log()); }

    // The picture and the style the desktop was last given, from the calls.
    // The value is a GVariant string: quoted, with \' and \\ inside.
    static QString Unquote(const QString& value)
    {
        EXPECT_TRUE(value.startsWith(u'\'') && value.endsWith(u'\'')) << value.toStdString();
        QString out;
        // Starts behind the opening quote and stops before the closing one. A backslash is skipped
        // and the character after it taken as it is, so 'it\'s' gives it's and a doubled backslash
        // gives one.
        for (qsizetype i = 1; i + 1 < value.size(); ++i) {
            if (value[i] == u'\\')
                ++i;
            out += value[i];
        }
        return out;
    }
    // The last matching call wins, so after several runs this is the picture now on the desktop.
    // Without such a call the text is empty, which the tests use as "nothing set".
    QString SetPicture() const
    {
        QString path;
        // value(2) gives an empty text for a call with fewer arguments, where an index would be
        // out of range.
        for (const Call& call : Calls())
            if (call.value(2) == QLatin1String("picture-uri"))
                path = QUrl(Unquote(call.value(3))).toLocalFile();
        return path;
    }
    QString SetStyle() const
    {
        QString style;
        for (const Call& call : Calls())
            if (call.value(2) == QLatin1String("picture-options"))
                style = Unquote(call.value(3));
        return style;
    }

    // The size is what matters, as the picture is one plain colour. The path is returned so that a
    // test can create and name the file in one step.
    static QString MakeJpeg(const QString& path, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        EXPECT_TRUE(image.save(path, "JPG")) << path.toStdString();
        return path;
    }
    QString Folder(const QString& name) const
    {
        const QString folder = m_dir.File(name);
        QDir().mkpath(folder);
        return folder;
    }

    TempDir m_dir;
    QByteArray m_oldPath;
    QByteArray m_oldDesktop;
    // Decides between stretched and centred: a picture of at least 400 by 300 covers it.
    QSize m_desktop{400, 300};
    // The answer to the question for a new folder. IDNO lets the runs go on and be counted as
    // before.
    int m_answer = IDNO;
    // Empty stands for a chooser that was cancelled.
    QString m_chosen;
    QStringList m_questions;
    QStringList m_chooserStarts;
    int m_failuresTold = 0;
};

TEST_F(WallpaperTest, EachStyleSetsThePictureForBothLooksAndItsPictureOption)
{
    // A name with a blank, a quote and a backslash stays one value that
    // leads back to the file.
    const QString picture = MakeJpeg(m_dir.File(QStringLiteral("it's a \\ 照片.jpg")), 8, 8);
    const struct
    {
        int style;
        const char* option;
    } rows[] = {{kWallpaperCentred, "centered"},
                {kWallpaperTiled, "wallpaper"},
                {kWallpaperStretched, "stretched"}};
    for (const auto& row : rows) {
        ClearCalls();
        EXPECT_TRUE(SetDesktopWallpaper(picture, row.style)) << row.option;
        const QList<Call> calls = Calls();
        // Must hold before the calls are indexed below. One wallpaper takes three logged calls:
        // the picture, the picture for the dark look, then the option.
        ASSERT_EQ(calls.size(), 3) << row.option;
        const char* keys[] = {"picture-uri", "picture-uri-dark", "picture-options"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(
                calls[i].mid(0, 3),
                (QStringList{QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                             QString::fromLatin1(keys[i])}));
        }
        // Undoes both layers of quoting, the GVariant string and then the file URL, and has to
        // arrive at the very same path.
        EXPECT_EQ(QUrl(Unquote(calls[0][3])).toLocalFile(), picture);
        EXPECT_EQ(calls[1][3], calls[0][3]);
        EXPECT_EQ(Unquote(calls[2][3]), QString::fromLatin1(row.option));
    }
}

TEST_F(WallpaperTest, FailsWhereTheDesktopCannotTakeIt)
{
    const QString picture = MakeJpeg(m_dir.File(QStringLiteral("p.jpg")), 8, 8);
    // The last column tells how far the sequence got. A refused picture ends it after one call. A
    // refused dark key is passed over, so all three are made and the result is still true. A
    // refused option comes last: three calls, but a failure. With the wrong desktop, no gsettings
    // or no file, no call is logged.
    const struct
    {
        const char* label;
        const char* desktop;
        const char* failingKey;
        bool removeStandIn;
        bool missingFile;
        bool ok;
        int calls;
    } rows[] = {
        {"GNOME", "GNOME", "", false, false, true, 3},
        {"other desktop", "KDE", "", false, false, false, 0},
        {"no desktop named", "", "", false, false, false, 0},
        {"no gsettings", "GNOME", "", true, false, false, 0},
        {"picture refused", "GNOME", "picture-uri", false, false, false, 1},
        // A desktop older than the dark look has no such key.
        {"no dark key", "GNOME", "picture-uri-dark", false, false, true, 3},
        {"options refused", "GNOME", "picture-options", false, false, false, 3},
        {"no such picture", "GNOME", "", false, true, false, 0},
    };
    for (const auto& row : rows) {
        ClearCalls();
        qputenv("XDG_CURRENT_DESKTOP", row.desktop);
        // Written anew for each row, which also brings back the script that the "no gsettings" row
        // deletes.
        WriteStandIn(QString::fromLatin1(row.failingKey));
        if (row.removeStandIn)
            QFile::remove(m_dir.File(QStringLiteral("bin/gsettings")));
        const QString path = row.missingFile ? m_dir.File(QStringLiteral("gone.jpg")) : picture;
        EXPECT_EQ(SetDesktopWallpaper(path, kWallpaperCentred), row.ok) << row.label;
        EXPECT_EQ(Calls().size(), row.calls) << row.label;
    }
}

TEST_F(WallpaperTest, AWallpaperThatDoesNotReadBackWasNotSet)
{
    // Without the desktop's settings service gsettings succeeds and keeps nothing.
    const QString picture = MakeJpeg(m_dir.File(QStringLiteral("p.jpg")), 8, 8);
    // Each call succeeds here, so the failure can come only from reading the value back.
    WriteStandIn({}, false);
    EXPECT_FALSE(SetDesktopWallpaper(picture, kWallpaperCentred));
    EXPECT_EQ(Calls().size(), 3);
    // The same picture with a script that keeps values: the one difference is the read-back, and
    // now the wallpaper counts as set.
    WriteStandIn();
    EXPECT_TRUE(SetDesktopWallpaper(picture, kWallpaperCentred));
}

TEST_F(WallpaperTest, RandomPictureIsLargeEnoughNotTheLastAndStretchedOnlyWhenItCovers)
{
    // Against a desktop of 400 by 300, both sides must reach it for stretched, so 399 by 300 is
    // centred. Each side must also be at least 200: 199 by 500 is passed over although it is
    // taller than the desktop. The last row would be stretched but is the picture set before.
    const struct
    {
        const char* label;
        int width;
        int height;
        bool isLast;
        const char* style; // empty: nothing set
    } rows[] = {
        {"as large as the desktop", 400, 300, false, "stretched"},
        {"larger", 1000, 800, false, "stretched"},
        {"a pixel narrower", 399, 300, false, "centered"},
        {"a pixel lower", 400, 299, false, "centered"},
        {"smallest allowed", 200, 200, false, "centered"},
        {"too narrow", 199, 500, false, ""},
        {"too low", 500, 199, false, ""},
        {"the last one", 400, 300, true, ""},
    };
    int run = 0;
    for (const auto& row : rows) {
        ClearCalls();
        // A fresh folder for each row holds one picture, so the random choice has a single
        // candidate and the result is certain.
        const QString folder = Folder(QStringLiteral("pictures%1").arg(++run));
        const QString picture = MakeJpeg(folder + QStringLiteral("/a.jpg"), row.width, row.height);
        // A path outside the folder rules out no candidate; the picture itself rules out the only
        // one.
        const QString before = row.isLast ? picture : QStringLiteral("/elsewhere/b.jpg");
        CProfile::WriteString(QStringLiteral("RandDeskDir"), folder);
        CProfile::WriteString(QStringLiteral("RandDeskPhoto"), before);

        SetRandomWallpaper(true);

        const bool set = *row.style != 0;
        EXPECT_EQ(SetPicture(), set ? picture : QString()) << row.label;
        EXPECT_EQ(SetStyle(), QString::fromLatin1(row.style)) << row.label;
        // The remembered picture changes together with the desktop. When nothing is set, the old
        // entry stays.
        EXPECT_EQ(CProfile::GetString(QStringLiteral("RandDeskPhoto")), set ? picture : before)
            << row.label;
    }
    // Finding no suitable picture is not a failure to report, even though these runs are
    // interactive.
    EXPECT_EQ(m_failuresTold, 0);
    EXPECT_TRUE(m_questions.isEmpty());
}

TEST_F(WallpaperTest, BrokenPicturesAndAnEmptyFolderSetNothing)
{
    const QString folder = Folder(QStringLiteral("broken"));
    // The name passes as a picture and the content does not, so the file has to be dropped when it
    // is read.
    ASSERT_TRUE(testing_support::WriteFile(folder + QStringLiteral("/x.jpg"), "not a picture"));
    CProfile::WriteString(QStringLiteral("RandDeskDir"), folder);
    SetRandomWallpaper(true);
    CProfile::WriteString(QStringLiteral("RandDeskDir"), Folder(QStringLiteral("empty")));
    SetRandomWallpaper(true);
    EXPECT_TRUE(Calls().isEmpty());
    // Two interactive runs leave 1 and not 2: such a run restarts the count instead of adding to
    // it.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RandDeskCount"), 0), 1);
}

TEST_F(WallpaperTest, OnlyAnInteractiveRunTellsThatTheDesktopRefused)
{
    const QString folder = Folder(QStringLiteral("pictures"));
    MakeJpeg(folder + QStringLiteral("/a.jpg"), 300, 300);
    CProfile::WriteString(QStringLiteral("RandDeskDir"), folder);
    // With the script gone the picture is found but cannot be set, which is the one case
    // tellFailure is for.
    QFile::remove(m_dir.File(QStringLiteral("bin/gsettings")));

    // A background run keeps quiet about the refusal; the interactive one below reports it once.
    SetRandomWallpaper(false);
    EXPECT_EQ(m_failuresTold, 0);
    SetRandomWallpaper(true);
    EXPECT_EQ(m_failuresTold, 1);
    // Not set, so not remembered as the last one.
    EXPECT_TRUE(CProfile::GetString(QStringLiteral("RandDeskPhoto")).isEmpty());
}

TEST_F(WallpaperTest, OnePictureAsksEveryRunUntilCancelled)
{
    const QString folder = Folder(QStringLiteral("one"));
    const QString picture = MakeJpeg(folder + QStringLiteral("/a.jpg"), 300, 300);
    CProfile::WriteString(QStringLiteral("RandDeskDir"), folder);

    m_answer = IDNO;
    // With a single picture in the folder each background run asks, the first included, and No
    // lets the count go on to 3.
    for (int i = 0; i < 3; ++i)
        SetRandomWallpaper(false);
    ASSERT_EQ(m_questions.size(), 3);
    EXPECT_EQ(m_questions[0], QStringLiteral("您指定目录的所有图片已经设置过桌面\r\n\t选择“是”"
                                             "重新指定图片目录\r\n\t选择“否”下次提醒\r\n\t"
                                             "选择“取消”今后不再提示"));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RandDeskCount"), 0), 3);
    // The first run set it; after that it is always the last one.
    EXPECT_EQ(SetPicture(), picture);
    // Three calls are one wallpaper, so the second and third runs set nothing.
    EXPECT_EQ(Calls().size(), 3);

    // Cancel stores -1 in place of the count. That value switches the question off, and later runs
    // must leave it alone instead of counting up from it.
    m_answer = IDCANCEL;
    SetRandomWallpaper(false);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RandDeskCount"), 0), -1);
    SetRandomWallpaper(false);
    SetRandomWallpaper(false);
    // The fourth question is the one that was cancelled; the two runs after it add none.
    EXPECT_EQ(m_questions.size(), 4) << "asked again after Cancel";
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RandDeskCount"), 0), -1);
    // An empty folder with the question switched off asks nothing either.
    CProfile::WriteString(QStringLiteral("RandDeskDir"), Folder(QStringLiteral("empty")));
    SetRandomWallpaper(false);
    EXPECT_EQ(m_questions.size(), 4);
    // The chooser belongs to the answer Yes, which this test does not give.
    EXPECT_TRUE(m_chooserStarts.isEmpty());
}

TEST_F(WallpaperTest, TenPicturesAskAtTheTwelfthRunAfterAnInteractiveOne)
{
    // Pictures too small to be set keep the runs quick; only the count matters.
    const QString folder = Folder(QStringLiteral("ten"));
    // 8 by 8 is below the minimum of 200, so no run gets as far as setting a picture.
    for (int i = 0; i < 10; ++i)
        MakeJpeg(folder + QStringLiteral("/p%1.jpg").arg(i), 8, 8);
    CProfile::WriteString(QStringLiteral("RandDeskDir"), folder);
    // High enough to ask at once if the next run went on counting from it; the interactive run
    // puts it back to 1.
    CProfile::WriteInt(QStringLiteral("RandDeskCount"), 40);

    SetRandomWallpaper(true);
    EXPECT_TRUE(m_questions.isEmpty()) << "an interactive run never asks";
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RandDeskCount"), 0), 1);
    // Takes the count from 1 to 12 without a question. The run after the loop brings it to 13 and
    // asks, and since the answer is No the count stays at 13.
    for (int run = 1; run <= 11; ++run)
        SetRandomWallpaper(false);
    EXPECT_TRUE(m_questions.isEmpty());
    SetRandomWallpaper(false);
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RandDeskCount"), 0), 13);
}

TEST_F(WallpaperTest, YesChoosesAnotherFolderAndTakesItsPicture)
{
    const QString old = Folder(QStringLiteral("old"));
    MakeJpeg(old + QStringLiteral("/a.jpg"), 300, 300);
    const QString other = Folder(QStringLiteral("other"));
    const QString picture = MakeJpeg(other + QStringLiteral("/b.jpg"), 500, 400);
    CProfile::WriteString(QStringLiteral("RandDeskDir"), old);
    // A starting value that tells a restart from plain counting: the run below would otherwise
    // leave 8.
    CProfile::WriteInt(QStringLiteral("RandDeskCount"), 7);
    m_answer = IDYES;

    // Cancelling the chooser keeps the folder but restarts the count.
    SetRandomWallpaper(false);
    // The chooser opens in the folder in use, which then stays because m_chosen is still empty.
    EXPECT_EQ(m_chooserStarts, QStringList{old});
    EXPECT_EQ(CProfile::GetString(QStringLiteral("RandDeskDir")), old);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RandDeskCount"), 0), 1);

    // Drops the calls made for the old folder's picture, so that what is read below comes from the
    // next run.
    ClearCalls();
    m_chosen = other;
    SetRandomWallpaper(false); // one picture: asked again
    EXPECT_EQ(CProfile::GetString(QStringLiteral("RandDeskDir")), other);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RandDeskCount"), 0), 1);
    // The new folder's picture is set in the same run that asked, not in the next one. At 500 by
    // 400 it covers the desktop of 400 by 300, hence stretched.
    EXPECT_EQ(SetPicture(), picture);
    EXPECT_EQ(SetStyle(), QStringLiteral("stretched"));
}

} // namespace
