/*
 * Checks how CRarArchiver finds, starts and judges an external archiver, with a shell script in
 * place of the real one. The packing tests build a StandIn, hand its program path to CRarArchiver,
 * then read the script's log, the archive and the source folder to see what ran and what was left.
 * The search test goes through the RarPath setting and PATH, which other tests share, so it clears
 * the one and restores the other.
 */
#include "batch/RarArchiver.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace testing_support;

// It stands in the global namespace, where QString lives, so that Google Test finds it by argument
// lookup.
void PrintTo(const QString& text, std::ostream* out);

namespace {

// A recording stand-in for the archiver: it writes its arguments (one a
// line) and its working folder into the log, keeps a copy of the list file it
// was given, and unless told to fail leaves an archive that holds the names
// it was asked to pack.
struct StandIn
{
    TempDir dir;
    QString Bin() const { return dir.File(QStringLiteral("bin")); }
    QString Program() const { return dir.File(QStringLiteral("bin/rar")); }
    QString Log() const { return dir.File(QStringLiteral("args.log")); }
    QString ListCopy() const { return dir.File(QStringLiteral("list.copy")); }

    explicit StandIn(bool leavesArchive = true)
    {
        QDir().mkpath(Bin());
        // The script logs its folder, then its arguments, picks out the last argument and the last
        // one ending in .rar, and then packs. The failing variant exits with 3 just before
        // packing, so it leaves a log but never touches the archive. A last argument that starts
        // with @ names a list file, whose text becomes the archive; otherwise the names ls finds
        // in the folder do.
        const QByteArray script =
            "#!/bin/sh\n"
            "log='" +
            QFile::encodeName(Log()) +
            "'\n"
            "pwd > \"$log\"\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log\"; done\n"
            "last=\"\"; archive=\"\"\n"
            "for a in \"$@\"; do case \"$a\" in *.rar) archive=\"$a\";; esac; last=\"$a\"; done\n" +
            (leavesArchive ? QByteArray() : QByteArray("exit 3\n")) +
            "case \"$last\" in\n"
            "  @*) cp \"${last#@}\" '" +
            QFile::encodeName(ListCopy()) +
            "'; "
            "cat \"${last#@}\" > \"$archive\";;\n"
            "  *) ls \"$last\" > \"$archive\";;\n"
            "esac\n";
        WriteFile(Program(), script);
        QFile::setPermissions(Program(), QFile::permissions(Program()) | QFileDevice::ExeOwner);
    }
    QStringList Arguments() const
    {
        // The first line is the folder, not an argument. An argument with a line break would count
        // as two.
        QStringList lines = QString::fromUtf8(ReadFile(Log())).split(u'\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }
    QString WorkingFolder() const
    {
        return QString::fromUtf8(ReadFile(Log())).section(u'\n', 0, 0);
    }
};

// Puts a folder alone on PATH for the test's length.
class PathScope
{
public:
    explicit PathScope(const QString& folder) : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder));
    }
    ~PathScope() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

TEST(RarArchiver, FindsTheArchiverByTheSettingThenOnPath)
{
    StandIn onPath;
    StandIn chosen;
    TempDir empty;
    // The first case overwrites this value at once; the object is here to restore PATH at the end.
    const PathScope path(onPath.Bin());
    struct Case
    {
        const char* label;
        QString setting;
        QString pathFolder;
        QString expected;
    } cases[] = {
        {"the setting wins", chosen.Program(), onPath.Bin(), chosen.Program()},
        {"a setting naming no file falls back to PATH", chosen.dir.File(QStringLiteral("none")),
         onPath.Bin(), onPath.Program()},
        {"a folder is no archiver", chosen.Bin(), onPath.Bin(), onPath.Program()},
        {"nothing on PATH, no setting", QString(), empty.Path(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CProfile::WriteString(QStringLiteral("RarPath"), c.setting);
        qputenv("PATH", QFile::encodeName(c.pathFolder));
        EXPECT_EQ(CRarArchiver::GetArchiverPath(), c.expected);
        // A default-made archiver must agree with the static search: an empty path means not
        // installed.
        EXPECT_EQ(CRarArchiver().IsInstalled(), !c.expected.isEmpty());
    }
    CProfile::Remove(QStringLiteral("RarPath"));
}

TEST(RarArchiver, PacksAFolderAndRemovesIt)
{
    StandIn rar;
    TempDir work;
    const QString folder = work.File(QStringLiteral("批量缩放 20260101 120000"));
    QDir().mkpath(folder);
    WriteFile(folder + QStringLiteral("/a b.jpg"), "a");
    // A leading hyphen could pass for a switch if the name stood on the command line, but the
    // folder goes as one argument.
    WriteFile(folder + QStringLiteral("/-c.jpg"), "c");
    const QString archive = work.File(QStringLiteral("批量缩放 20260101 120000.rar"));

    ASSERT_TRUE(CRarArchiver(rar.Program()).ArchiveFolder(folder, archive, true));
    EXPECT_EQ(rar.Arguments(),
              QStringList({"a", "-ep1", "-r", "-o+", "-y", archive, folder + QStringLiteral("/")}));
    EXPECT_EQ(rar.WorkingFolder(), rar.Bin());
    EXPECT_EQ(ReadFile(archive), QByteArray("-c.jpg\na b.jpg\n"));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(RarArchiver, FailuresShowAsNoArchive)
{
    TempDir work;
    const QString folder = work.File(QStringLiteral("pics"));
    const QString archive = work.File(QStringLiteral("out.rar"));
    const auto makeFolder = [&] {
        QDir().mkpath(folder);
        WriteFile(folder + QStringLiteral("/a.jpg"), "a");
    };
    {
        SCOPED_TRACE("an archive left from before is not taken for the new one");
        StandIn failing(false);
        makeFolder();
        WriteFile(archive, "old");
        // The script exits before it writes, so the old file can be gone afterwards only if
        // ArchiveFolder removed it.
        EXPECT_FALSE(CRarArchiver(failing.Program()).ArchiveFolder(folder, archive, false));
        EXPECT_FALSE(QFileInfo::exists(archive));
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.jpg")));
        EXPECT_FALSE(CRarArchiver(failing.Program())
                         .ArchiveFiles({folder + QStringLiteral("/a.jpg")}, archive));
    }
    {
        SCOPED_TRACE("a missing folder never runs the archiver");
        StandIn rar;
        EXPECT_FALSE(CRarArchiver(rar.Program())
                         .ArchiveFolder(work.File(QStringLiteral("none")), archive, true));
        // Creating the log is the script's first act, so no log means it never ran.
        EXPECT_FALSE(QFileInfo::exists(rar.Log()));
    }
    {
        SCOPED_TRACE("no archiver, or one that cannot start");
        makeFolder();
        EXPECT_FALSE(CRarArchiver(QString()).ArchiveFolder(folder, archive, false));
        EXPECT_FALSE(
            CRarArchiver(work.File(QStringLiteral("missing-rar"))).ArchiveFiles({folder}, archive));
        EXPECT_FALSE(QFileInfo::exists(archive));
    }
}

TEST(RarArchiver, PacksTheListedFilesThatExist)
{
    StandIn rar;
    TempDir work;
    const QString a = work.File(QStringLiteral("图 1.jpg"));
    const QString gone = work.File(QStringLiteral("gone.jpg"));
    const QString b = work.File(QStringLiteral("b.jpg"));
    // The list holds one path a line, so this name would read as two paths. It is left out like
    // the missing file, and the call still succeeds.
    const QString broken = work.File(QStringLiteral("x\ny.jpg"));
    WriteFile(a, "a");
    WriteFile(b, "b");
    WriteFile(broken, "x");
    const QString archive = work.File(QStringLiteral("mail.rar"));

    ASSERT_TRUE(CRarArchiver(rar.Program()).ArchiveFiles({a, gone, broken, b}, archive));
    const QStringList args = rar.Arguments();
    ASSERT_EQ(args.size(), 6);
    EXPECT_EQ(args.mid(0, 5), QStringList({"a", "-ep1", "-o+", "-y", archive}));
    ASSERT_TRUE(args[5].startsWith(u'@'));
    // Read from the script's copy, as the list itself is gone by now. The remaining paths keep the
    // order they were given in.
    EXPECT_EQ(QString::fromUtf8(ReadFile(rar.ListCopy())), a + u'\n' + b + u'\n');
    // The list file is the program's own and goes when the archiver is done.
    EXPECT_FALSE(QFileInfo::exists(args[5].mid(1)));
}

} // namespace
