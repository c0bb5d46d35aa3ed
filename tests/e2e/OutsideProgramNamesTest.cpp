// A picture whose name is Latin-1 bytes, not UTF-8, beside a look-alike
// whose name has U+FFFD where the Latin-1 byte stands: mail (F8, also packed
// as RAR), the external editor (Alt+1) and the wallpaper each get the
// picture's own name, byte for byte. Recording stand-ins take the outside
// programs' places on PATH.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/RawNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using namespace testing_support;

using program_windows::kMailDialog;
using program_windows::kMain;
using program_windows::kViewer;
using program_windows::MailAsArchive;
const QString kMessageBox = QStringLiteral("Orvanta");
const QString kPictureSize = QStringLiteral("jpg:640×480"); // DSCN0010.jpg
const QByteArray kDecoyName("caf\xef\xbf\xbd.jpg");         // "caf�.jpg"

bool ShowsSomething(const QImage& shot)
{
    return OrvantaSession::DistinctColours(shot) >= 64;
}

// Stand-ins in bin/: each run of <name> writes its arguments, NUL-terminated,
// into <name>-<n>.args. The archiver also writes its list file's bytes into
// the archive it is asked for, as the real one packs the files listed;
// gsettings is the tests' own, which keeps and gives back its values.
class StandIns
{
public:
    StandIns()
    {
        QDir().mkpath(Bin());
        for (const char* name : {"xdg-email", "rar", "editor"})
            Write(QString::fromLatin1(name));
        // gsettings keeps what it is set to, so that the program reads it back.
        QDir().mkpath(m_dir.File(QStringLiteral("values")));
        WriteFile(Program(QStringLiteral("gsettings")),
                  GsettingsStandIn(GsettingsLog(), m_dir.File(QStringLiteral("values"))));
        QFile::setPermissions(Program(QStringLiteral("gsettings")),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile rar(Bin() + QStringLiteral("/rar"));
        rar.open(QIODevice::Append);
        rar.write("eval list=\\${$#}\neval archive=\\${$(($# - 1))}\n"
                  "cat \"${list#@}\" > \"$archive\"\n");
    }
    QString Bin() const { return m_dir.File(QStringLiteral("bin")); }
    QString Program(const QString& name) const { return Bin() + u'/' + name; }
    QString Record(const QString& name, int n) const
    {
        return m_dir.File(QStringLiteral("%1-%2.args").arg(name).arg(n));
    }
    QList<QByteArray> Arguments(const QString& name, int n) const
    {
        QList<QByteArray> arguments = ReadFile(Record(name, n)).split('\0');
        arguments.removeLast();
        return arguments;
    }
    // The argument after option in the run's arguments.
    QByteArray After(const QString& name, int n, const QByteArray& option) const
    {
        const QList<QByteArray> arguments = Arguments(name, n);
        const qsizetype at = arguments.indexOf(option);
        return at >= 0 ? arguments.value(at + 1) : QByteArray();
    }
    // gsettings's calls but "get", one a line, the arguments apart by tabs.
    QString GsettingsLog() const { return m_dir.File(QStringLiteral("gsettings.log")); }
    bool Ran(const QString& name, int n) const
    {
        return OrvantaSession::WaitFor([&] { return QFile::exists(Record(name, n)); });
    }

private:
    void Write(const QString& name)
    {
        const QByteArray record = QFile::encodeName(m_dir.File(name));
        WriteFile(Program(name), "#!/bin/sh\n"
                                 "n=1; while [ -e '" +
                                     record +
                                     "'-$n.args ]; do n=$((n+1)); done\n"
                                     "printf '%s\\0' \"$@\" > '" +
                                     record + "'-$n.part\nmv '" + record + "'-$n.part '" + record +
                                     "'-$n.args\n");
        QFile::setPermissions(Program(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
    }
    TempDir m_dir;
};

// The folder with the Latin-1 picture and its look-alike; the picture's path
// as bytes.
QByteArray MakeFolder(const RawTempDir& dir)
{
    EXPECT_TRUE(
        WriteRawNamed(dir.Path(), kLatin1Name, ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")))));
    EXPECT_TRUE(WriteRawNamed(dir.Path(), kDecoyName,
                              ReadFile(DataPath(QStringLiteral("BlueSquare.jpg")))));
    return QFile::encodeName(dir.Path()) + '/' + kLatin1Name;
}

// Starts the program on the folder with the stand-ins first on PATH, opens
// the viewer and pages to the Latin-1 picture; null when it did not get there.
QProcess* StartOnTheLatin1Picture(OrvantaSession& s, const RawTempDir& dir,
                                  const StandIns& programs)
{
    s.PrependPath(programs.Bin());
    QProcess& program = s.Start({dir.Path()});
    if (s.WaitForWindow(kMain).isEmpty() || !s.Key(kMain, QStringLiteral("Return")) ||
        s.WaitForWindow(kViewer).isEmpty())
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        if (OrvantaSession::WaitFor([&] { return s.LastBand().contains(kPictureSize); }, 3000))
            return &program;
        if (!s.Key(kViewer, QStringLiteral("Next")))
            return nullptr;
    }
    return nullptr;
}

void Quit(OrvantaSession& s, QProcess& program)
{
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

} // namespace

TEST(EndToEndByteNames, MailAndItsArchiveGetThePicturesOwnName)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    RawTempDir dir;
    const QByteArray picture = MakeFolder(dir);
    StandIns programs;
    QProcess* program = StartOnTheLatin1Picture(s, dir, programs);
    ASSERT_TRUE(program) << s.Trace().join(u'|').toStdString();

    // F8, Enter: the picture itself is the attachment.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F8")));
    ASSERT_FALSE(s.WaitForWindow(kMailDialog).isEmpty()) << "F8 opened no dialog";
    ASSERT_TRUE(s.Key(kMailDialog, QStringLiteral("Return")));
    ASSERT_TRUE(programs.Ran(QStringLiteral("xdg-email"), 1)) << "no mail client";
    EXPECT_EQ(programs.After(QStringLiteral("xdg-email"), 1, "--attach"), picture);
    ASSERT_TRUE(s.WaitUntilGone(kMailDialog));

    // F8 with "压缩成RAR文件": the archiver's list names the picture.
    ASSERT_NO_FATAL_FAILURE(MailAsArchive(s));
    ASSERT_TRUE(programs.Ran(QStringLiteral("xdg-email"), 2)) << "no second mail";
    ASSERT_TRUE(programs.Ran(QStringLiteral("rar"), 1)) << "the archiver did not run";
    const QByteArray archive = programs.After(QStringLiteral("xdg-email"), 2, "--attach");
    ASSERT_TRUE(archive.endsWith(".rar")) << archive.constData();
    EXPECT_EQ(ReadFile(QFile::decodeName(archive)), picture + '\n');
    Quit(s, *program);
}

TEST(EndToEndByteNames, EditorAndWallpaperGetThePicturesOwnName)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    RawTempDir dir;
    const QByteArray picture = MakeFolder(dir);
    StandIns programs;
    s.SetEnvironment(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    s.SetProfileValue(QStringLiteral("file1"), programs.Program(QStringLiteral("editor")));
    QProcess* program = StartOnTheLatin1Picture(s, dir, programs);
    ASSERT_TRUE(program) << s.Trace().join(u'|').toStdString();

    // Alt+1 hands the picture to the first external editor.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+1")));
    ASSERT_TRUE(programs.Ran(QStringLiteral("editor"), 1)) << s.Trace().join(u'|').toStdString();
    EXPECT_EQ(programs.Arguments(QStringLiteral("editor"), 1), QList<QByteArray>{picture});

    // "设为桌面" > "居中", Yes: the address keeps the Latin-1 byte.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Menu Up Up Up Up Up Up Right Return")));
    const QString question = s.WaitForWindow(kMessageBox);
    ASSERT_FALSE(question.isEmpty()) << "no question";
    ASSERT_TRUE(s.Key(kMessageBox, QStringLiteral("Return")));
    // The desktop's answer comes once every key is set and read back.
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        const QString answer = s.VisibleWindow(kMessageBox);
        return !answer.isEmpty() && answer != question;
    })) << "no answer after the question";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("wallpaper-set"), ShowsSomething));
    EXPECT_FALSE(s.Trace().join(u'|').contains(QStringLiteral("更改桌面失败")))
        << s.Trace().join(u'|').toStdString();
    const QList<QByteArray> set = ReadFile(programs.GsettingsLog()).split('\n').first().split('\t');
    ASSERT_GE(set.size(), 4);
    EXPECT_EQ(set[2], "picture-uri");
    EXPECT_EQ(set[3], "'file://" + QByteArray(picture).replace("\xe9", "%E9") + "'");
    ASSERT_TRUE(s.Key(kMessageBox, QStringLiteral("Return")));
    ASSERT_TRUE(s.WaitUntilGone(kMessageBox));
    Quit(s, *program);
}
