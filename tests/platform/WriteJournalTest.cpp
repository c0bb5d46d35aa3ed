// The journal of the folders a process writes into, and the start that puts
// right what a killed process left there. The journals of ended processes
// are made as such a process leaves them: by this process's own notes,
// handed over to an id no process has.
#include "platform/WriteJournal.h"

#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"
#include "platform/TempFolder.h"

#include "support/ScratchMount.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testing_support::GonePid;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A state folder of the test's own, so that no other test's journal meets it.
class StateHome
{
public:
    StateHome() : m_saved(qgetenv("XDG_STATE_HOME"))
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.Path()));
    }
    ~StateHome() { qputenv("XDG_STATE_HOME", m_saved); }
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;

    // The journal files, without the writers' lock files.
    QStringList Journals() const
    {
        QStringList names = QDir(WriteJournalFolder()).entryList(QDir::Files);
        names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".lock")); });
        return names;
    }
    // The files of the journal of the process with that id: by the whole id
    // at the start of the name, not its digits anywhere (this process's own
    // journal, which stays, may hold them in its start time).
    QStringList JournalsOf(pid_t pid) const
    {
        const QString stem = QString::number(pid) + u'-';
        QStringList names = Journals();
        names.removeIf([&stem](const QString& name) { return !name.startsWith(stem); });
        return names;
    }

private:
    TempDir m_dir;
    QByteArray m_saved;
};

// A state folder of the test's own, a unit's two folders with their "PS"
// folders, and the id of the ended process whose journal it is to be.
struct MoveFolders
{
    StateHome state;
    TempDir dir;
    pid_t ended = GonePid();
    QString from = dir.File("from");
    QString to = dir.File("to");
    bool made = MakePath(from + "/PS") && MakePath(to + "/PS");
};

// This process's journal files (the journal and its titles), moved to the
// name and id of an ended process, as a kill of that process leaves them.
void HandOverJournal(pid_t ended)
{
    const QDir journals(WriteJournalFolder());
    const pid_t writer = WriterId();
    const QString own = QString::number(writer) + u'-';
    int handed = 0;
    for (const QString& name : journals.entryList(QDir::Files)) {
        if (!name.startsWith(own))
            continue;
        QByteArray bytes = ReadFile(journals.filePath(name));
        bytes.replace(QByteArray("pid " + QByteArray::number(writer) + '\n'),
                      QByteArray("pid " + QByteArray::number(ended) + '\n'));
        ASSERT_TRUE(WriteFile(
            journals.filePath(QString::number(ended) + u'-' + name.mid(own.size())), bytes));
        ++handed;
    }
    // A check after recovery that the ended journal is gone means nothing without one.
    ASSERT_GT(handed, 0) << "this process has no journal to hand over";
}

// Gives to the times from has, as a copy across file systems does.
bool CopyTimes(const QString& from, const QString& to)
{
    struct stat st
    {
    };
    if (::stat(EncodePath(from).constData(), &st) != 0)
        return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, EncodePath(to).constData(), times, 0) == 0;
}

// A file by its name's own bytes (which need not be UTF-8), written as a
// killed process left it: without the program's own write, which would
// sweep the folder first.
bool Put(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(EncodePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(fd) == 0 && written;
}

QByteArray Get(const QString& path)
{
    QFile file;
    return OpenFile(file, path, QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList EntriesOf(const QString& folder)
{
    QStringList names = FolderEntryNames(folder);
    names.sort();
    return names;
}

// A folder's journal line: its path, device and inode.
QByteArray FolderLine(const QString& folder)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(EncodePath(folder).constData(), &st), 0);
    return "folder " + QFile::encodeName(folder) + ' ' + QByteArray::number(quint64(st.st_dev)) +
           ' ' + QByteArray::number(quint64(st.st_ino)) + '\n';
}

// A process that runs for the test's length.
struct RunningProcess
{
    QProcess process;
    RunningProcess()
    {
        process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        process.waitForStarted();
    }
    ~RunningProcess()
    {
        process.kill();
        process.waitForFinished();
    }
    pid_t Pid() const { return pid_t(process.processId()); }
};

} // namespace

// The first temporary file in a folder, and the first interim name, come
// after the folder is in the journal on disk; each folder once.
TEST(WriteJournal, AFolderIsJournalledBeforeItsFirstTemporaryOrInterimName)
{
    StateHome state;
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.File("PS")));
    ASSERT_TRUE(WriteFile(dir.File("PS/a.jpg"), "backup"));

    CSafeFile file(dir.File("b.jpg"));
    ASSERT_TRUE(file.Open());
    ASSERT_EQ(state.Journals().size(), 1u);
    const QString journal = WriteJournalFolder() + u'/' + state.Journals().front();
    EXPECT_TRUE(state.Journals().front().startsWith(QString::number(::getpid()) + u'-'));
    const QByteArray first = "orvanta-write-journal 1\npid " + QByteArray::number(::getpid()) +
                             '\n' + FolderLine(dir.Path());
    EXPECT_EQ(ReadFile(journal), first);

    const QString interim = InterimTitle(QStringLiteral("a")) + QStringLiteral(".jpg");
    ASSERT_TRUE(MoveFile(dir.File("PS/a.jpg"), dir.File("PS/" + interim), false));
    ASSERT_TRUE(file.Write("x") && file.Commit(0644, true));
    EXPECT_EQ(ReadFile(journal), first + FolderLine(dir.File("PS")));
    EXPECT_EQ(state.Journals().size(), 1u) << "one journal, no temporary file beside it";
}

// A numbering killed half-way: one picture under its new name with its
// companions, one whose sidecar and backup had not followed it yet, one
// still under its interim name, one under an interim name too short for its
// long old one, and the temporary files of a conversion. The start puts
// every name right (the sidecar and the backup after their picture, the
// long name whole), removes the temporary files of the ended process in its
// folders and in the private temporary folder, and leaves a running
// process's.
TEST(WriteJournal, AHalfDoneRunIsPutRightAtTheNextStart)
{
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    RunningProcess running;
    // A folder whose name is not UTF-8 and holds a blank and a line break.
    const QString folder = DecodePath(QByteArray(EncodePath(dir.File("trip")) + " \xE9\n2"));
    const QString backups = folder + QStringLiteral("/PS");
    ASSERT_TRUE(MakePath(backups));
    const auto interim = [&](pid_t pid, int n, const char* name) -> QString {
        return QStringLiteral(".~ov%1-%2=").arg(pid).arg(n) + QString::fromLatin1(name);
    };
    const QString split = interim(ended, 2, "img_2");
    ASSERT_TRUE(Put(folder + "/trip-1.jpg", "picture 1"));
    ASSERT_TRUE(Put(folder + "/trip-1.xmp", "sidecar 1"));
    ASSERT_TRUE(Put(backups + "/trip-1.jpg", "backup 1"));
    ASSERT_TRUE(Put(folder + u'/' + split + ".jpg", "picture 2"));
    ASSERT_TRUE(Put(folder + u'/' + split + ".xmp", "sidecar 2"));
    ASSERT_TRUE(Put(backups + u'/' + split + ".jpg", "backup 2"));
    ASSERT_TRUE(Put(folder + u'/' + interim(ended, 3, "img_3.jpg"), "picture 3"));
    ASSERT_TRUE(Put(folder + u'/' + interim(ended, 3, "img_3.xmp"), "sidecar 3"));
    const QString longTitle = QStringLiteral("2019-01-01+0004（%1：note）").arg(QString(70, u'海'));
    const QString cut = interim(ended, 4, "2019-01-01+0004");
    ASSERT_TRUE(Put(folder + u'/' + cut + ".jpg", "picture 4"));
    ASSERT_TRUE(Put(folder + QStringLiteral("/.~ov%1-k2j4~img_9.jpg").arg(ended), "half"));
    ASSERT_TRUE(Put(folder + QStringLiteral("/.~ov%1-q7.tmp").arg(ended), "half"));
    const QString runningTemp = QStringLiteral(".~ov%1-z1.tmp").arg(running.Pid());
    ASSERT_TRUE(Put(folder + u'/' + runningTemp, "being written"));
    const QString privateFolder = PrivateTempFolder();
    const QString download = QStringLiteral("~web%1-a1.tmp").arg(running.Pid());
    for (const QString& name : {QStringLiteral("~web%1-a1.tmp"), QStringLiteral("~ex%1-b2.tmp"),
                                QStringLiteral("%1-c3.ovTmp"), QStringLiteral("ovrar%1-d4.lst")})
        ASSERT_TRUE(WriteFile(privateFolder + u'/' + name.arg(ended), "left"));
    const QString mail = privateFolder + QStringLiteral("/mail%1-1700000000000").arg(ended);
    ASSERT_TRUE(QDir().mkpath(mail) && WriteFile(mail + "/a.jpg", "attachment"));
    ASSERT_TRUE(WriteFile(privateFolder + u'/' + download, "a download going on"));

    // The ended process's journal: its two folders and its interim titles.
    ASSERT_TRUE(NoteWriteFolder(folder));
    ASSERT_TRUE(NoteWriteFolder(backups));
    NoteInterimTitle(split, QStringLiteral("img_2"));
    NoteInterimTitle(cut, longTitle);
    // The picture leaves its interim title ahead of its sidecar and copy.
    NoteInterimTitle(split, QStringLiteral("trip-2"),
                     {folder + u'/' + split + ".jpg", folder + u'/' + split + ".xmp",
                      backups + u'/' + split + ".jpg"});
    ASSERT_EQ(::rename(EncodePath(folder + u'/' + split + ".jpg").constData(),
                       EncodePath(folder + "/trip-2.jpg").constData()),
              0);
    HandOverJournal(ended);

    const WriteRecovery recovery = RecoverEndedWrites();
    EXPECT_EQ(recovery.journals, 1);
    EXPECT_EQ(recovery.folders, 2);
    EXPECT_EQ(EntriesOf(folder),
              QStringList({runningTemp, longTitle + ".jpg", "PS", "img_3.jpg", "img_3.xmp",
                           "trip-1.jpg", "trip-1.xmp", "trip-2.jpg", "trip-2.xmp"}))
        << EntriesOf(folder).join(u' ').toStdString();
    EXPECT_EQ(EntriesOf(backups), QStringList({"trip-1.jpg", "trip-2.jpg"}));
    EXPECT_EQ(Get(folder + "/trip-2.xmp"), "sidecar 2");
    EXPECT_EQ(Get(backups + "/trip-2.jpg"), "backup 2");
    EXPECT_EQ(Get(folder + "/img_3.jpg"), "picture 3");
    EXPECT_TRUE(EntriesOf(privateFolder).filter(QString::number(ended)).isEmpty())
        << EntriesOf(privateFolder).join(u' ').toStdString();
    EXPECT_TRUE(PathExists(privateFolder + u'/' + download));
    // The ended process's journal is gone; this process's own stays.
    EXPECT_TRUE(state.JournalsOf(ended).isEmpty());
    EXPECT_EQ(state.Journals(), state.JournalsOf(WriterId()));
    EXPECT_FALSE(state.JournalsOf(WriterId()).isEmpty());
    // A name the temporary folder's own removal can read.
    ::rename(EncodePath(folder).constData(), EncodePath(dir.File("trip")).constData());
}

namespace {

// A writer of a journal in a process of its own: this test program again,
// in the mode of WriteJournalWriter below, in a process-id namespace of its
// own where asked (where it has the id 1, as every such writer has). It
// gives a picture an interim title and runs, holding its journal, until it
// is killed.
class CJournalWriter
{
public:
    CJournalWriter(const QString& picture, bool ownNamespace)
    {
        QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
        QStringList args{QStringLiteral("--gtest_also_run_disabled_tests"),
                         QStringLiteral("--gtest_filter=WriteJournalWriter.*")};
        if (ownNamespace) {
            args = QStringList{"-p", "-f", "--kill-child", "--mount-proc", program} + args;
            program = QStringLiteral("unshare");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANTA_TEST_WRITER_PICTURE"), picture);
        // The test program's start gives it a state folder of its own: it is told this one.
        env.insert(QStringLiteral("ORVANTA_TEST_WRITER_STATE"),
                   qEnvironmentVariable("XDG_STATE_HOME"));
        m_process.setProcessEnvironment(env);
        m_process.start(program, args);
        // "writer <id> <interim name>" once the picture has its interim name.
        while (m_id == 0 && (m_process.canReadLine() || m_process.waitForReadyRead(30000))) {
            const QByteArray line = m_process.readLine().trimmed();
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "writer") {
                m_id = pid_t(parts[1].toInt());
                m_interim = QFile::decodeName(parts[2]);
            }
        }
    }
    ~CJournalWriter() { Kill(); }
    CJournalWriter(const CJournalWriter&) = delete;
    CJournalWriter& operator=(const CJournalWriter&) = delete;

    pid_t Id() const { return m_id; }
    QString Interim() const { return m_interim; }
    // Ends as a program quits normally, its interim name still there.
    bool Quit()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit;
    }
    // Killed, and ended: the system has dropped its lock.
    bool Kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        // The writer in a namespace of its own ends after the program that started it.
        for (int i = 0; i < 3000 && m_id != 0 && WriterRuns(m_id); ++i)
            ::usleep(1000);
        return m_id == 0 || !WriterRuns(m_id);
    }

private:
    QProcess m_process;
    pid_t m_id = 0;
    QString m_interim;
};

bool CanUnshare()
{
    return QProcess::execute(QStringLiteral("unshare"),
                             {"-p", "-f", "--kill-child", "--mount-proc", "true"}) == 0;
}

} // namespace

// The writer's side of CJournalWriter: nothing without its variable.
TEST(WriteJournalWriter, DISABLED_HoldsAnInterimName)
{
    const QString picture = qEnvironmentVariable("ORVANTA_TEST_WRITER_PICTURE");
    if (picture.isEmpty())
        GTEST_SKIP();
    qputenv("XDG_STATE_HOME", qgetenv("ORVANTA_TEST_WRITER_STATE"));
    const qsizetype slash = picture.lastIndexOf(u'/');
    const qsizetype dot = picture.lastIndexOf(u'.');
    const QString interim = InterimTitle(picture.mid(slash + 1, dot - slash - 1));
    ASSERT_TRUE(NoteInterimTitle(interim, picture.mid(slash + 1, dot - slash - 1), {picture}));
    ASSERT_TRUE(MoveFile(picture, picture.left(slash + 1) + interim + picture.mid(dot), false));
    std::printf("writer %d %s\n", int(WriterId()),
                QFile::encodeName(interim + picture.mid(dot)).constData());
    std::fflush(stdout);
    char c = 0;
    while (::read(0, &c, 1) > 0) {
    }
}

// A journal whose writer still runs (another start of the program, in the
// same process-id namespace or another) holds its lock: the start leaves
// the journal and every name of that writer, also on a folder read, and
// names its folders; once the writer is killed, the next start puts them
// right. Two writers of one process id in two namespaces each get an id of
// their own, and the end of one puts right only its own names.
TEST(WriteJournal, AJournalWaitsWhileItsWriterHoldsItsLock)
{
    StateHome state;
    TempDir dir;
    ASSERT_TRUE(MakePath(dir.File("a")) && MakePath(dir.File("b")));
    ASSERT_TRUE(Put(dir.File("a/one.jpg"), "one") && Put(dir.File("b/two.jpg"), "two"));
    const bool namespaces = CanUnshare();
    std::optional<CJournalWriter> first(std::in_place, dir.File("a/one.jpg"), namespaces);
    std::optional<CJournalWriter> second(std::in_place, dir.File("b/two.jpg"), namespaces);
    ASSERT_NE(first->Id(), 0);
    ASSERT_NE(second->Id(), 0);
    EXPECT_NE(first->Id(), second->Id());
    if (namespaces) {
        EXPECT_TRUE(first->Id() == 1 || second->Id() == 1) << "each is process 1 in its own";
    }
    EXPECT_TRUE(WriterRuns(first->Id()));

    const WriteRecovery running = RecoverEndedWrites();
    EXPECT_EQ(running.kept, 2);
    EXPECT_EQ(running.journals, 0);
    QStringList waiting = running.waiting;
    waiting.sort();
    EXPECT_EQ(waiting, QStringList({dir.File("a"), dir.File("b")}));
    EXPECT_FALSE(PutRightEndedWork(dir.File("a")));
    EXPECT_EQ(EntriesOf(dir.File("a")), QStringList{first->Interim()});

    ASSERT_TRUE(first->Kill());
    const WriteRecovery after = RecoverEndedWrites();
    EXPECT_EQ(after.journals, 1);
    EXPECT_EQ(after.waiting, QStringList{dir.File("b")});
    EXPECT_EQ(EntriesOf(dir.File("a")), QStringList{"one.jpg"});
    EXPECT_EQ(EntriesOf(dir.File("b")), QStringList{second->Interim()});
    EXPECT_TRUE(state.JournalsOf(first->Id()).isEmpty());
    EXPECT_FALSE(PathExists(WriteJournalFolder() + QStringLiteral("/%1.lock").arg(first->Id())));

    ASSERT_TRUE(second->Kill());
    EXPECT_EQ(RecoverEndedWrites().journals, 1);
    EXPECT_EQ(EntriesOf(dir.File("b")), QStringList{"two.jpg"});
    EXPECT_EQ(state.Journals(), QStringList());
}

// A writer that quits normally with a picture still under its interim name
// (its run stopped short) gives it its title back before its journal goes:
// no journal of a writer is removed while a name it covers is not right.
TEST(WriteJournal, ANormalQuitPutsRightWhatItsJournalCoversBeforeItGoes)
{
    StateHome state;
    TempDir dir;
    ASSERT_TRUE(Put(dir.File("one.jpg"), "one"));
    CJournalWriter writer(dir.File("one.jpg"), false);
    ASSERT_NE(writer.Id(), 0);
    ASSERT_EQ(EntriesOf(dir.Path()), QStringList{writer.Interim()});
    ASSERT_FALSE(state.JournalsOf(writer.Id()).isEmpty());

    ASSERT_TRUE(writer.Quit());
    EXPECT_EQ(EntriesOf(dir.Path()), QStringList{"one.jpg"});
    EXPECT_EQ(Get(dir.File("one.jpg")), "one");
    EXPECT_TRUE(state.JournalsOf(writer.Id()).isEmpty());
    EXPECT_FALSE(PathExists(WriteJournalFolder() + QStringLiteral("/%1.lock").arg(writer.Id())));
}

// Interim names whose writer has ended and whose journal is lost: a read of
// their folder puts each unit back under the title its name keeps, the
// next free one where another file holds it, the sidecar and copy with
// their picture; the temporary files go. Names of a writer that runs stay.
TEST(WriteJournal, AFolderReadPutsRightTheNamesOfAnEndedWriterWithoutJournal)
{
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    ASSERT_TRUE(MakePath(dir.File("PS")));
    const auto interim = [&](int n, const char* name) -> QString {
        return QStringLiteral(".~ov%1-%2=").arg(ended).arg(n) + QString::fromLatin1(name);
    };
    ASSERT_TRUE(Put(dir.File(interim(1, "a.jpg")), "picture a"));
    ASSERT_TRUE(Put(dir.File(interim(1, "a.xmp")), "sidecar a"));
    ASSERT_TRUE(Put(dir.File("PS/" + interim(1, "a.jpg")), "copy a"));
    ASSERT_TRUE(Put(dir.File("a.jpg"), "another picture a"));
    ASSERT_TRUE(Put(dir.File(interim(2, "b.jpg")), "picture b"));
    ASSERT_TRUE(Put(dir.File(QStringLiteral(".~ov%1-q7.tmp").arg(ended)), "half"));
    ASSERT_TRUE(state.Journals().isEmpty());

    EXPECT_TRUE(PutRightEndedWork(dir.Path()));
    EXPECT_EQ(EntriesOf(dir.Path()), QStringList({"PS", "a-1.jpg", "a-1.xmp", "a.jpg", "b.jpg"}));
    EXPECT_EQ(EntriesOf(dir.File("PS")), QStringList{"a-1.jpg"});
    EXPECT_EQ(Get(dir.File("a-1.xmp")), "sidecar a");
    EXPECT_EQ(Get(dir.File("PS/a-1.jpg")), "copy a");
    EXPECT_EQ(Get(dir.File("a.jpg")), "another picture a");
    EXPECT_FALSE(PutRightEndedWork(dir.Path())) << "nothing left to put right";
}

// A unit killed as it left its interim title for a new one: its sidecar and
// copy take their new names as second names before the picture moves, and
// lose their interim names after. Wherever the kill fell, the folder read
// (no journal) and the start (with it) leave the unit whole under one title,
// with no second name: without the journal the new one once the picture
// went, else the old one; with it the one it noted last (the new one).
TEST(WriteJournal, AUnitKilledAsItLeftItsInterimTitleStaysWhole)
{
    struct Row
    {
        const char* what;
        bool pictureWent;
        bool interimNamesGone; // of the sidecar (after the picture went)
    };
    const Row rows[] = {
        {"second names made, the picture not yet gone", false, false},
        {"the picture gone", true, false},
        {"the picture gone, the sidecar's interim name too", true, true},
    };
    for (const bool journal : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (journal ? ", with its journal" : ""));
            StateHome state;
            TempDir dir;
            const pid_t ended = GonePid();
            ASSERT_TRUE(MakePath(dir.File("PS")));
            const QString interim = QStringLiteral(".~ov%1-18=img_18").arg(ended);
            ASSERT_TRUE(Put(dir.File(interim + ".jpg"), "picture"));
            ASSERT_TRUE(Put(dir.File(interim + ".xmp"), "sidecar"));
            ASSERT_TRUE(Put(dir.File("PS/" + interim + ".jpg"), "copy"));
            const std::pair<QString, QString> seconds[] = {
                {interim + ".xmp", "album-18.xmp"}, {"PS/" + interim + ".jpg", "PS/album-18.jpg"}};
            for (const auto& [from, to] : seconds)
                ASSERT_EQ(::link(EncodePath(dir.File(from)).constData(),
                                 EncodePath(dir.File(to)).constData()),
                          0);
            if (journal) {
                ASSERT_TRUE(NoteWriteFolder(dir.Path()));
                ASSERT_TRUE(NoteInterimTitle(interim, "img_18", {dir.File(interim + ".jpg")}));
                ASSERT_TRUE(NoteInterimTitle(interim, "album-18", {dir.File(interim + ".jpg")}));
                HandOverJournal(ended);
            }
            if (row.pictureWent) {
                ASSERT_TRUE(QFile::rename(dir.File(interim + ".jpg"), dir.File("album-18.jpg")));
            }
            if (row.interimNamesGone) {
                ASSERT_TRUE(QFile::remove(dir.File(interim + ".xmp")));
            }

            if (journal) {
                EXPECT_EQ(RecoverEndedWrites().journals, 1);
            } else {
                EXPECT_TRUE(PutRightEndedWork(dir.Path()));
            }
            QStringList after = EntriesOf(dir.Path());
            for (const QString& name : EntriesOf(dir.File("PS")))
                after << "PS/" + name;
            after.sort();
            const QString title = row.pictureWent || journal ? "album-18" : "img_18";
            EXPECT_EQ(after,
                      QStringList({"PS", "PS/" + title + ".jpg", title + ".jpg", title + ".xmp"}));
            EXPECT_EQ(Get(dir.File(title + ".jpg")), "picture");
            EXPECT_EQ(Get(dir.File(title + ".xmp")), "sidecar");
            EXPECT_EQ(Get(dir.File("PS/" + title + ".jpg")), "copy");
        }
    }
}

// A folder a killed run named, out of reach at the next start (moved away,
// a card out of its reader): the journal stays, and the start says which
// folder and how many of the run's pictures wait there; the start that
// reaches it again puts every name right and the journal goes.
TEST(WriteJournal, AFolderOutOfReachKeepsItsJournalUntilItIsBack)
{
    // The folder comes back to its place; or it is read where it is now.
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "back in its place" : "read where it went");
        StateHome state;
        TempDir dir;
        TempDir away;
        const pid_t ended = GonePid();
        const QString folder = dir.File("album");
        ASSERT_TRUE(MakePath(folder));
        QStringList interims;
        for (const char* title : {"img_1", "img_2"}) {
            const QString interim = QStringLiteral(".~ov%1-%2=%3")
                                        .arg(ended)
                                        .arg(interims.size() + 1)
                                        .arg(QLatin1String(title));
            ASSERT_TRUE(Put(folder + u'/' + interim + ".jpg", title));
            ASSERT_TRUE(NoteWriteFolder(folder));
            ASSERT_TRUE(NoteInterimTitle(interim, QLatin1String(title),
                                         {folder + u'/' + interim + ".jpg"}));
            interims << interim + ".jpg";
        }
        HandOverJournal(ended);
        ASSERT_FALSE(state.JournalsOf(ended).isEmpty());
        const QString moved = away.File("elsewhere");
        ASSERT_TRUE(QDir().rename(folder, moved));

        const WriteRecovery out = RecoverEndedWrites();
        EXPECT_EQ(out.journals, 0);
        EXPECT_EQ(out.unreachable, QStringList{folder + QStringLiteral("（2 张图片）")});
        EXPECT_FALSE(state.JournalsOf(ended).isEmpty());
        EXPECT_EQ(EntriesOf(moved), interims);

        const QString now = back ? folder : moved;
        if (back) {
            ASSERT_TRUE(QDir().rename(moved, folder));
            const WriteRecovery again = RecoverEndedWrites();
            EXPECT_EQ(again.journals, 1);
            EXPECT_TRUE(again.unreachable.isEmpty());
        } else {
            EXPECT_TRUE(PutRightEndedWork(moved));
        }
        EXPECT_EQ(EntriesOf(now), QStringList({"img_1.jpg", "img_2.jpg"}));
        EXPECT_TRUE(state.JournalsOf(ended).isEmpty());
    }
}

// Journals that were not written whole, or not by this program, are read
// as far as they make sense: a folder named in full is put right, anything
// else (garbage, relative or cut paths, a file named as a folder, a title out
// of its folder, a journal that is a folder or a link) changes nothing, and
// no file outside the named folder is touched.
TEST(WriteJournal, ADamagedJournalIsHandledSafely)
{
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    const QString folder = dir.File("album");
    const QString outside = dir.File("outside");
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outside));
    const QString interim = QStringLiteral(".~ov%1-4=a").arg(ended);
    ASSERT_TRUE(WriteFile(folder + u'/' + interim + ".jpg", "picture a"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/.~ov%1-x.tmp").arg(ended), "half"));
    const QString stray = QStringLiteral(".~ov%1-5=b.jpg").arg(ended);
    ASSERT_TRUE(WriteFile(outside + u'/' + stray, "not named by any journal"));
    ASSERT_TRUE(WriteFile(dir.File("plain-file"), "a file, not a folder"));

    const QString journals = WriteJournalFolder();
    ASSERT_TRUE(QDir().mkpath(journals));
    const QByteArray garbage("\x00\xff\x01 folder \x00/etc\n\xfe", 15);
    const struct
    {
        const char* name;
        QByteArray bytes;
    } damaged[] = {
        {"%1-1.journal", garbage},
        {"%1-2.journal",
         "orvanta-write-journal 1\npid %1\nfolder " + QFile::encodeName(outside).chopped(3)},
        {"%1-3.journal", "folder ../outside\nfolder outside\nfolder " +
                             QFile::encodeName(dir.File("plain-file")) + "\nfolder \n"},
        // No header and no pid line: the id comes from the name; the one
        // folder named in full is put right, and a title out of it is refused.
        {"%1-4.journal", garbage + "\nfolder " + QFile::encodeName(folder) + "\n" + garbage},
        {"%1-4.titles", "title " + QFile::encodeName(interim) + " ../outside/stolen\ntitle x"},
        {"%1-5.journal", QByteArray(3 << 20, 'f')},
    };
    for (const auto& entry : damaged) {
        QByteArray bytes = entry.bytes;
        bytes.replace("%1", QByteArray::number(ended));
        ASSERT_TRUE(WriteFile(journals + u'/' + QString::fromLatin1(entry.name).arg(ended), bytes));
    }
    ASSERT_TRUE(QDir().mkpath(journals + QStringLiteral("/%1-6.journal").arg(ended)));
    ASSERT_EQ(
        ::symlink(
            QFile::encodeName(dir.File("plain-file")).constData(),
            QFile::encodeName(journals + QStringLiteral("/%1-7.journal").arg(ended)).constData()),
        0);

    const WriteRecovery recovery = RecoverEndedWrites();
    EXPECT_EQ(recovery.journals, 5);
    EXPECT_EQ(recovery.folders, 1);
    EXPECT_EQ(EntriesOf(folder), QStringList{"a.jpg"});
    EXPECT_EQ(ReadFile(folder + "/a.jpg"), "picture a");
    EXPECT_EQ(EntriesOf(outside), QStringList{stray});
    EXPECT_EQ(ReadFile(dir.File("plain-file")), "a file, not a folder");
    EXPECT_EQ(state.Journals(), QStringList{QStringLiteral("%1-7.journal").arg(ended)})
        << "the link is not read and not removed";
    EXPECT_TRUE(QFileInfo(journals + QStringLiteral("/%1-6.journal").arg(ended)).isDir());
}

// A picture killed under its interim name while another picture took its
// old name: the picture, its sidecar and its "PS" copy take the next free
// title together, never the sidecar the free old name and the picture
// another.
TEST(WriteJournal, APictureAndItsCompanionsGetOneTitleBack)
{
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    const QString folder = dir.File("album");
    ASSERT_TRUE(MakePath(folder + "/PS"));
    const QString interim = QStringLiteral(".~ov%1-301=album-1").arg(ended);
    ASSERT_TRUE(Put(folder + "/album-1.jpg", "the former 0001"));
    ASSERT_TRUE(Put(folder + u'/' + interim + ".jpg", "picture"));
    ASSERT_TRUE(Put(folder + u'/' + interim + ".xmp", "sidecar"));
    ASSERT_TRUE(Put(folder + "/PS/" + interim + ".jpg", "copy"));
    ASSERT_TRUE(NoteWriteFolder(folder));
    ASSERT_TRUE(NoteWriteFolder(folder + "/PS"));
    ASSERT_TRUE(NoteInterimTitle(interim, QStringLiteral("album-1")));
    HandOverJournal(ended);

    RecoverEndedWrites();
    EXPECT_EQ(EntriesOf(folder),
              QStringList({"PS", "album-1-1.jpg", "album-1-1.xmp", "album-1.jpg"}));
    EXPECT_EQ(EntriesOf(folder + "/PS"), QStringList({"album-1-1.jpg"}));
    EXPECT_EQ(Get(folder + "/album-1-1.xmp"), "sidecar");
    EXPECT_EQ(Get(folder + "/album-1.jpg"), "the former 0001");
}

// Only the program's own "PS" folder holds copies that follow a picture: a
// file of the user's folder "ps" is left as it is, whatever its name.
TEST(WriteJournal, AFolderPsInAnotherCaseIsNoFolderOfCopies)
{
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    const QString folder = dir.File("album");
    ASSERT_TRUE(MakePath(folder + "/ps"));
    const QString interim = QStringLiteral(".~ov%1-301=a").arg(ended);
    ASSERT_TRUE(Put(folder + u'/' + interim + ".jpg", "picture"));
    ASSERT_TRUE(Put(folder + "/ps/" + interim + ".jpg", "the user's own"));
    ASSERT_TRUE(NoteWriteFolder(folder));
    ASSERT_TRUE(NoteInterimTitle(interim, QStringLiteral("a")));
    HandOverJournal(ended);

    RecoverEndedWrites();
    EXPECT_EQ(EntriesOf(folder), QStringList({"a.jpg", "ps"}));
    EXPECT_EQ(EntriesOf(folder + "/ps"), QStringList({interim + ".jpg"}));
    EXPECT_EQ(Get(folder + "/ps/" + interim + ".jpg"), "the user's own");
}

// Interim names belong to the recovery of their writer's journal, which
// alone knows their titles: a sweep of the folder by a later write leaves
// them, and so does the recovery of another process's journal.
TEST(WriteJournal, InterimNamesAreLeftToTheirOwnJournal)
{
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    const QString interim = QStringLiteral(".~ov%1-7=img_7.xmp").arg(ended);
    ASSERT_TRUE(Put(dir.File(interim), "sidecar"));
    ASSERT_TRUE(Put(dir.File(QStringLiteral(".~ov%1-q7.tmp").arg(ended)), "half"));
    EXPECT_EQ(SweepStaleFiles(dir.Path()), 0);
    EXPECT_EQ(SweepStaleFiles(dir.Path(), ended + 1), 0);
    EXPECT_EQ(dir.Entries(), QStringList{interim});
}

// A folder renamed between the kill and the next start is found again by
// its device and inode, and its names are put right there.
TEST(WriteJournal, AFolderRenamedBeforeTheNextStartIsFoundAgain)
{
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    const QString folder = dir.File("trip");
    ASSERT_TRUE(MakePath(folder));
    const QString interim = QStringLiteral(".~ov%1-3=img_3").arg(ended);
    ASSERT_TRUE(Put(folder + u'/' + interim + ".jpg", "picture"));
    ASSERT_TRUE(Put(folder + u'/' + interim + ".xmp", "sidecar"));
    ASSERT_TRUE(NoteWriteFolder(folder));
    // The picture went ahead of its sidecar.
    ASSERT_TRUE(
        NoteInterimTitle(interim, QStringLiteral("trip-1"),
                         {folder + u'/' + interim + ".jpg", folder + u'/' + interim + ".xmp"}));
    ASSERT_TRUE(MoveFile(folder + u'/' + interim + ".jpg", folder + "/trip-1.jpg", false));
    HandOverJournal(ended);
    const QString renamed = dir.File("trip 2019");
    ASSERT_EQ(::rename(EncodePath(folder).constData(), EncodePath(renamed).constData()), 0);

    const WriteRecovery recovery = RecoverEndedWrites();
    EXPECT_EQ(recovery.folders, 1);
    EXPECT_EQ(EntriesOf(renamed), QStringList({"trip-1.jpg", "trip-1.xmp"}));
}

// A folder turned read-only before the next start: nothing can be put
// right, so the journal stays and the folder is named; once it is writable
// again the start after puts every name right and the journal goes.
TEST(WriteJournal, AJournalStaysUntilEveryNameIsPutRight)
{
    testing_support::ScratchMount card(1 << 20);
    if (!card.Mounted())
        GTEST_SKIP() << card.SkipReason().toStdString();
    StateHome state;
    const pid_t ended = GonePid();
    const QString folder = card.File("album");
    ASSERT_TRUE(MakePath(folder));
    const QString interim = QStringLiteral(".~ov%1-2=img_2").arg(ended);
    ASSERT_TRUE(Put(folder + u'/' + interim + ".jpg", "picture"));
    ASSERT_TRUE(Put(folder + u'/' + interim + ".xmp", "sidecar"));
    ASSERT_TRUE(NoteWriteFolder(folder));
    HandOverJournal(ended);
    const QStringList journals = state.Journals();
    ASSERT_FALSE(state.JournalsOf(ended).isEmpty());
    ASSERT_TRUE(card.SetReadOnly(true));

    const WriteRecovery locked = RecoverEndedWrites();
    EXPECT_EQ(locked.unresolved, QStringList{folder});
    EXPECT_EQ(state.Journals(), journals);
    EXPECT_EQ(EntriesOf(folder), QStringList({interim + ".jpg", interim + ".xmp"}));

    ASSERT_TRUE(card.SetReadOnly(false));
    const WriteRecovery again = RecoverEndedWrites();
    EXPECT_TRUE(again.unresolved.isEmpty());
    EXPECT_EQ(EntriesOf(folder), QStringList({"img_2.jpg", "img_2.xmp"}));
    EXPECT_TRUE(state.JournalsOf(ended).isEmpty()) << state.Journals().join(u' ').toStdString();
}

// A move killed with a unit halfway: the next start completes the unit when
// its picture has arrived (a copy across file systems whose source was not
// deleted yet counts as arrived), else takes back what went.
TEST(WriteJournal, AMoveKilledHalfwayIsCompletedOrTakenBack)
{
    struct Case
    {
        const char* name;
        QStringList atSource; // of a.jpg, a.xmp, PS/a.jpg
        QStringList atTarget;
        QStringList source; // afterwards
        QStringList target;
    };
    const Case cases[] = {
        {"picture arrived", {"a.xmp", "PS/a.jpg"}, {"a.jpg"}, {}, {"a.jpg", "a.xmp", "PS/a.jpg"}},
        {"picture copied, not yet deleted",
         {"a.jpg", "a.xmp", "PS/a.jpg"},
         {"a.jpg"},
         {},
         {"a.jpg", "a.xmp", "PS/a.jpg"}},
        {"sidecar went first",
         {"a.jpg", "PS/a.jpg"},
         {"a.xmp"},
         {"a.jpg", "a.xmp", "PS/a.jpg"},
         {}},
        {"sidecar copied, not yet deleted",
         {"a.jpg", "a.xmp", "PS/a.jpg"},
         {"a.xmp"},
         {"a.jpg", "a.xmp", "PS/a.jpg"},
         {}},
    };
    // A copy not yet deleted at its source is a move across file systems:
    // the target is a disk of its own.
    testing_support::ScratchMount disk(1 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason().toStdString();
    for (const Case& c : cases) {
        StateHome state;
        TempDir dir;
        const pid_t ended = GonePid();
        const QString from = dir.File("from");
        const QString to = disk.File("to");
        QDir(to).removeRecursively();
        ASSERT_TRUE(MakePath(from + "/PS") && MakePath(to + "/PS"));
        for (const QString& name : c.atSource)
            ASSERT_TRUE(Put(from + u'/' + name, name.toUtf8()));
        // A copy across keeps its source's times, as the move's copy does.
        for (const QString& name : c.atTarget)
            ASSERT_TRUE(
                Put(to + u'/' + name, name.toUtf8()) &&
                (!c.atSource.contains(name) || CopyTimes(from + u'/' + name, to + u'/' + name)));
        std::vector<UnitMove> unit;
        for (const char* name : {"a.jpg", "a.xmp", "PS/a.jpg"})
            unit.push_back({from + u'/' + name, to + u'/' + name, false, false, {}});
        ASSERT_TRUE(NoteUnitMove(unit));
        HandOverJournal(ended);

        RecoverEndedWrites();
        const auto files = [](const QString& root) {
            QStringList names = EntriesOf(root).filter(QStringLiteral("."));
            for (const QString& name : EntriesOf(root + "/PS"))
                names << "PS/" + name;
            return names;
        };
        EXPECT_EQ(files(from), c.source) << c.name;
        EXPECT_EQ(files(to), c.target) << c.name;
        for (const QString& name : files(from) + files(to))
            EXPECT_EQ(Get((files(from).contains(name) ? from : to) + u'/' + name), name.toUtf8())
                << c.name;
        EXPECT_TRUE(state.JournalsOf(ended).isEmpty()) << c.name;
    }
}

// A move across file systems killed before its picture crossed; another
// program then removed the sidecar at the source and wrote its own under the
// sidecar's new name (another size and time than the sidecar noted). The
// next start takes that file for no copy of the unit's: it stays where it
// is, is named, and the picture stays whole where it was.
TEST(WriteJournal, AnotherProgramsFileUnderANameAcrossDisksIsNotTaken)
{
    testing_support::ScratchMount disk(1 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason().toStdString();
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    const QString from = dir.File("from");
    const QString to = disk.File("to");
    ASSERT_TRUE(MakePath(from) && MakePath(to));
    ASSERT_TRUE(Put(from + "/a.jpg", "picture") && Put(from + "/a.xmp", "sidecar"));
    ASSERT_TRUE(NoteUnitMove({{from + "/a.jpg", to + "/a.jpg", false, false, {}},
                              {from + "/a.xmp", to + "/a.xmp", false, false, {}}}));
    HandOverJournal(ended);
    ASSERT_EQ(::unlink(EncodePath(from + "/a.xmp").constData()), 0);
    ASSERT_TRUE(Put(to + "/a.xmp", "another program's sidecar"));

    const WriteRecovery recovery = RecoverEndedWrites();
    EXPECT_EQ(EntriesOf(from), QStringList{"a.jpg"});
    EXPECT_EQ(EntriesOf(to), QStringList{"a.xmp"});
    EXPECT_EQ(Get(from + "/a.jpg"), "picture");
    EXPECT_EQ(Get(to + "/a.xmp"), "another program's sidecar");
    EXPECT_EQ(recovery.strangers, QStringList{to + "/a.xmp"});
    EXPECT_TRUE(state.JournalsOf(ended).isEmpty());
}

// A unit's paths are noted as their bytes percent-encoded: the characters
// that stand for themselves as they are, any other encoded, a name that is no
// UTF-8 by its own bytes. The next start reads them back to the same files.
TEST(WriteJournal, AMovedUnitsNamesComeBackWhateverTheyHold)
{
    const QString titles[] = {
        QStringLiteral("IMG_0001-a.b~c"),      QStringLiteral("two words"),
        QStringLiteral("100%+#?&=;'"),         QStringLiteral("海边（1）"),
        DecodePath(QByteArray("raw\xff\xfe")),
    };
    for (const QString& title : titles) {
        const MoveFolders folders;
        ASSERT_TRUE(folders.made);
        // The picture arrived; its sidecar and backup copy had not gone yet.
        ASSERT_TRUE(Put(folders.to + u'/' + title + ".jpg", "picture"));
        ASSERT_TRUE(Put(folders.from + u'/' + title + ".xmp", "sidecar"));
        ASSERT_TRUE(Put(folders.from + "/PS/" + title + ".jpg", "copy"));
        std::vector<UnitMove> unit;
        for (const QString& name :
             QStringList{title + ".jpg", title + ".xmp", "PS/" + title + ".jpg"})
            unit.push_back(
                {folders.from + u'/' + name, folders.to + u'/' + name, false, false, {}});
        ASSERT_TRUE(NoteUnitMove(unit));

        const QStringList moves =
            folders.state.JournalsOf(::getpid()).filter(QStringLiteral(".moves"));
        ASSERT_EQ(moves.size(), 1);
        const QByteArray lines = ReadFile(QDir(WriteJournalFolder()).filePath(moves[0]));
        for (const UnitMove& step : unit)
            EXPECT_TRUE(
                lines.contains(QByteArray(' ' + EncodePath(step.from).toPercentEncoding("/") + ' ' +
                                          EncodePath(step.to).toPercentEncoding("/"))))
                << lines.toStdString();
        HandOverJournal(folders.ended);

        RecoverEndedWrites();
        EXPECT_EQ(Get(folders.to + u'/' + title + ".jpg"), "picture") << title.toStdString();
        EXPECT_EQ(Get(folders.to + u'/' + title + ".xmp"), "sidecar") << title.toStdString();
        EXPECT_EQ(Get(folders.to + "/PS/" + title + ".jpg"), "copy") << title.toStdString();
        EXPECT_EQ(EntriesOf(folders.from), QStringList{QStringLiteral("PS")});
        EXPECT_TRUE(EntriesOf(folders.from + "/PS").isEmpty());
        EXPECT_TRUE(folders.state.JournalsOf(folders.ended).isEmpty()) << title.toStdString();
    }
}

// A move killed with its unit halfway, and another program at work before
// the next start: the start finds the unit's files by what they are, in
// their folders wherever those went, completes the unit or takes it back
// where another program's file holds a name one way needs, and where both
// ways are held keeps the journal and says where each file is. A file of
// another program is never moved, replaced or taken into the unit.
TEST(WriteJournal, AHalfMovedUnitIsPutRightAfterOtherProgramsChangedItsFolders)
{
    const QStringList all = {"a.jpg", "a.xmp", "PS/a.jpg"};
    struct Case
    {
        const char* name;
        // What the other program does after the kill (from, to: the folders).
        std::function<void(QString& from, QString& to)> meanwhile;
        QStringList source; // the unit's files afterwards
        QStringList target;
        bool resolved;
    };
    const auto stray = [](const QString& path) { ASSERT_TRUE(Put(path, "another program's")); };
    const auto renamed = [](QString& folder) {
        const QString now = folder + " 2019";
        ASSERT_EQ(::rename(EncodePath(folder).constData(), EncodePath(now).constData()), 0);
        folder = now;
    };
    const Case cases[] = {
        {"the target folder renamed", [&](QString&, QString& to) { renamed(to); }, {}, all, true},
        {"the source folder renamed",
         [&](QString& from, QString&) { renamed(from); },
         {},
         all,
         true},
        {"a file of the sidecar's name made in the target",
         [&](QString&, QString& to) { stray(to + "/a.xmp"); },
         all,
         {},
         true},
        {"the picture's old name taken at the source",
         [&](QString& from, QString&) { stray(from + "/a.jpg"); },
         {},
         all,
         true},
        {"names taken both ways",
         [&](QString& from, QString& to) {
             stray(from + "/a.jpg");
             stray(to + "/a.xmp");
         },
         {"a.xmp", "PS/a.jpg"},
         {"a.jpg"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateHome state;
        TempDir dir;
        const pid_t ended = GonePid();
        QString from = dir.File("from");
        QString to = dir.File("to");
        ASSERT_TRUE(MakePath(from + "/PS") && MakePath(to + "/PS"));
        for (const QString& name : all)
            ASSERT_TRUE(Put(from + u'/' + name, name.toUtf8()));
        std::vector<UnitMove> unit;
        for (const QString& name : all)
            unit.push_back({from + u'/' + name, to + u'/' + name, false, false, {}});
        ASSERT_TRUE(NoteUnitMove(unit));
        // Killed once the picture had moved.
        ASSERT_TRUE(MoveFile(from + "/a.jpg", to + "/a.jpg", false));
        HandOverJournal(ended);
        c.meanwhile(from, to);

        const WriteRecovery recovery = RecoverEndedWrites();
        // The unit's files by their bytes, wherever they are; the other
        // program's files where it put them.
        const auto unitFiles = [](const QString& root) {
            QStringList names;
            for (const QString& name : EntriesOf(root))
                if (Get(root + u'/' + name) == name.toUtf8())
                    names << name;
            for (const QString& name : EntriesOf(root + "/PS"))
                if (Get(root + "/PS/" + name) == "PS/" + name.toUtf8())
                    names << "PS/" + name;
            return names;
        };
        EXPECT_EQ(unitFiles(from), c.source);
        EXPECT_EQ(unitFiles(to), c.target);
        for (const QString& folder : {from, to})
            for (const QString& name : EntriesOf(folder))
                if (name != "PS" && Get(folder + u'/' + name) != name.toUtf8()) {
                    EXPECT_EQ(Get(folder + u'/' + name), "another program's") << name.toStdString();
                }
        EXPECT_EQ(state.JournalsOf(ended).isEmpty(), c.resolved);
        if (!c.resolved) {
            // Where each file is, for the user.
            EXPECT_EQ(recovery.apart, QStringList({from + "/a.jpg → " + to + "/a.jpg",
                                                   from + "/a.xmp → " + from + "/a.xmp",
                                                   from + "/PS/a.jpg → " + from + "/PS/a.jpg"}));
        }
    }
}

// The files of an interim title get their title back only where no other
// program's file has it meanwhile (a sidecar left by another picture would
// come to belong to them): else all of them take the next free title. A
// delete killed before its files were noted as gone gives them all back;
// after, the rest go.
TEST(WriteJournal, InterimFilesNeverComeBackBesideAnotherProgramsFile)
{
    struct Case
    {
        const char* name;
        bool stray;
        bool gone;
        QStringList after;
    };
    const Case cases[] = {
        {"title free", false, false, {"PS", "img_4.jpg", "img_4.wav"}},
        {"a sidecar of the title made meanwhile",
         true,
         false,
         {"PS", "img_4-1.jpg", "img_4-1.wav", "img_4.xmp"}},
        {"a delete noted as gone", false, true, {"PS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateHome state;
        TempDir dir;
        const pid_t ended = GonePid();
        const QString folder = dir.File("album");
        ASSERT_TRUE(MakePath(folder + "/PS"));
        const QString interim = QStringLiteral(".~ov%1-4=img_4").arg(ended);
        ASSERT_TRUE(Put(folder + u'/' + interim + ".jpg", "picture"));
        ASSERT_TRUE(Put(folder + u'/' + interim + ".wav", "note"));
        ASSERT_TRUE(NoteWriteFolder(folder));
        ASSERT_TRUE(NoteInterimTitle(interim, QStringLiteral("img_4")));
        if (c.gone) {
            ASSERT_TRUE(NoteInterimGone(interim));
        }
        HandOverJournal(ended);
        if (c.stray) {
            ASSERT_TRUE(Put(folder + "/img_4.xmp", "another picture's"));
        }

        RecoverEndedWrites();
        EXPECT_EQ(EntriesOf(folder), c.after);
    }
}

// A copy or move that replaces a unit, killed halfway: the files it replaces
// wait aside (the picture's first, removed last) until the whole unit has
// landed. The next start completes the unit when its picture has arrived and
// removes what waited aside, else puts the old unit back whole: either way
// the target holds one unit, all old or all new, and no interim name.
TEST(WriteJournal, AnOverwritingCopyOrMoveKilledHalfwayLeavesOneWholeUnit)
{
    const QStringList all = {"a.jpg", "a.xmp", "PS/a.jpg"};
    struct Case
    {
        const char* name;
        bool copy;
        QStringList atSource; // of the new unit
        QStringList landed;   // new files at the target
        QStringList aside;    // old files waiting aside
        QStringList old;      // old files still under their names
        bool whole;           // the new unit is there afterwards (else the old one)
    };
    const Case cases[] = {
        {"copy, nothing aside yet", true, all, {}, {}, all, false},
        {"copy, the picture aside", true, all, {}, {"a.jpg"}, {"a.xmp", "PS/a.jpg"}, false},
        {"copy, all aside", true, all, {}, all, {}, false},
        {"copy, the picture landed", true, all, {"a.jpg"}, all, {}, true},
        {"copy, all landed", true, all, all, all, {}, true},
        {"copy, cleaned up but the picture's", true, all, all, {"a.jpg"}, {}, true},
        {"copy, done", true, all, all, {}, {}, true},
        {"move, all aside", false, all, {}, all, {}, false},
        {"move, the picture landed", false, {"a.xmp", "PS/a.jpg"}, {"a.jpg"}, all, {}, true},
        {"move, the sidecar copied, not yet deleted",
         false,
         {"a.xmp", "PS/a.jpg"},
         {"a.jpg", "a.xmp"},
         all,
         {},
         true},
    };
    for (const Case& c : cases) {
        const MoveFolders folders;
        ASSERT_TRUE(folders.made);
        const pid_t ended = folders.ended;
        const QString& from = folders.from;
        const QString& to = folders.to;
        const auto keptOf = [&](const QString& name) -> QString {
            const qsizetype slash = name.lastIndexOf(u'/') + 1;
            return to + u'/' + name.left(slash) + QStringLiteral(".~ov%1-1=").arg(ended) +
                   name.mid(slash);
        };
        for (const QString& name : c.atSource)
            ASSERT_TRUE(Put(from + u'/' + name, "new " + name.toUtf8()));
        for (const QString& name : c.landed)
            ASSERT_TRUE(Put(to + u'/' + name, "new " + name.toUtf8()));
        for (const QString& name : c.aside)
            ASSERT_TRUE(Put(keptOf(name), "old " + name.toUtf8()));
        for (const QString& name : c.old)
            ASSERT_TRUE(Put(to + u'/' + name, "old " + name.toUtf8()));
        std::vector<UnitMove> unit;
        for (const QString& name : all)
            unit.push_back({from + u'/' + name, to + u'/' + name, false, c.copy, keptOf(name)});
        ASSERT_TRUE(NoteUnitMove(unit));
        HandOverJournal(ended);

        RecoverEndedWrites();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EntriesOf(to), (QStringList{"PS", "a.jpg", "a.xmp"}));
        EXPECT_EQ(EntriesOf(to + "/PS"), QStringList{"a.jpg"});
        for (const QString& name : all)
            EXPECT_EQ(Get(to + u'/' + name), (c.whole ? "new " : "old ") + name.toUtf8());
        // A copy leaves its source; a move leaves it only when taken back.
        const bool sourceStays = c.copy || !c.whole;
        const QStringList source =
            sourceStays ? QStringList{"PS", "a.jpg", "a.xmp"} : QStringList{"PS"};
        EXPECT_EQ(EntriesOf(from), source);
        EXPECT_TRUE(folders.state.JournalsOf(ended).isEmpty());
    }
}

// A unit that landed whole is left as it is by the next start, though
// another program put a file under its picture's old name since.
TEST(WriteJournal, ALandedUnitIsLeftAloneAtTheNextStart)
{
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    const QString folder = dir.File("album");
    ASSERT_TRUE(MakePath(folder));
    std::vector<UnitMove> unit;
    for (const char* ext : {".jpg", ".xmp"})
        unit.push_back({folder + "/a" + ext, folder + "/b" + ext, false, false, {}});
    quint64 number = 0;
    ASSERT_TRUE(NoteUnitMove(unit, &number));
    ASSERT_TRUE(Put(folder + "/b.jpg", "picture") && Put(folder + "/b.xmp", "sidecar"));
    NoteUnitLanded(number);
    ASSERT_TRUE(Put(folder + "/a.jpg", "another program's"));
    HandOverJournal(ended);

    RecoverEndedWrites();
    EXPECT_EQ(EntriesOf(folder), (QStringList{"a.jpg", "b.jpg", "b.xmp"}));
    EXPECT_EQ(Get(folder + "/b.xmp"), "sidecar");
    EXPECT_TRUE(state.JournalsOf(ended).isEmpty());
}

// A run that goes on at once with its next unit leaves a unit's landed note
// to go out with the next unit's lines, or with the notes it writes at its
// end. Killed before either, the unit is whole where it went, and the next
// start leaves it so.
TEST(WriteJournal, ALandedNoteLeftForLaterGoesOutWithTheNextUnit)
{
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    const QString folder = dir.File("album");
    ASSERT_TRUE(MakePath(folder));
    const auto unitOf = [&](const QString& from, const QString& to) {
        std::vector<UnitMove> unit;
        for (const char* ext : {".jpg", ".xmp"})
            unit.push_back(
                {folder + u'/' + from + ext, folder + u'/' + to + ext, false, false, {}});
        return unit;
    };
    const auto moves = [&] {
        const QStringList names = state.Journals().filter(
            QRegularExpression(QStringLiteral("^%1-.*\\.moves$").arg(::getpid())));
        return names.size() == 1 ? ReadFile(WriteJournalFolder() + u'/' + names.front())
                                 : QByteArray("no moves file");
    };
    quint64 first = 0;
    ASSERT_TRUE(NoteUnitMove(unitOf("a", "b"), &first));
    ASSERT_TRUE(Put(folder + "/b.jpg", "picture") && Put(folder + "/b.xmp", "sidecar"));
    NoteUnitLandedLater(first);
    EXPECT_TRUE(moves().startsWith(QByteArray("move " + QByteArray::number(first) + ' ')))
        << moves().toStdString();
    EXPECT_FALSE(moves().contains("landed")) << moves().toStdString();

    HandOverJournal(ended);
    RecoverEndedWrites();
    EXPECT_EQ(EntriesOf(folder), (QStringList{"b.jpg", "b.xmp"}));
    EXPECT_EQ(Get(folder + "/b.jpg"), "picture");
    EXPECT_TRUE(state.JournalsOf(ended).isEmpty());

    quint64 second = 0;
    ASSERT_TRUE(NoteUnitMove(unitOf("c", "d"), &second));
    EXPECT_TRUE(moves().contains(
        QByteArray("landed " + QByteArray::number(first) + "\nmove " + QByteArray::number(second))))
        << moves().toStdString();
    NoteUnitLandedLater(second);
    WriteLandedNotes();
    EXPECT_TRUE(moves().endsWith(QByteArray("landed " + QByteArray::number(second) + '\n')))
        << moves().toStdString();
}

// A copy over a unit killed with the picture landed and the old files aside,
// on a card turned read-only before the next start: the start names the
// card's folder and keeps the journal; once the card is writable the start
// after completes the unit and removes what waited aside.
TEST(WriteJournal, AnOverwritingCopyOnACardTurnedReadOnlyIsCompletedLater)
{
    testing_support::ScratchMount card(1 << 20);
    if (!card.Mounted())
        GTEST_SKIP() << card.SkipReason().toStdString();
    StateHome state;
    TempDir dir;
    const pid_t ended = GonePid();
    const QString from = dir.File("from");
    const QString to = card.File("to");
    ASSERT_TRUE(MakePath(from) && MakePath(to));
    std::vector<UnitMove> unit;
    for (const QString ext : {".jpg", ".xmp"}) {
        const QString kept = to + QStringLiteral("/.~ov%1-1=a").arg(ended) + ext;
        ASSERT_TRUE(Put(from + "/a" + ext, "new") && Put(kept, "old"));
        unit.push_back({from + "/a" + ext, to + "/a" + ext, false, true, kept});
    }
    ASSERT_TRUE(Put(to + "/a.jpg", "new"));
    ASSERT_TRUE(NoteUnitMove(unit));
    HandOverJournal(ended);
    const QStringList journals = state.Journals();
    ASSERT_FALSE(state.JournalsOf(ended).isEmpty());
    ASSERT_TRUE(card.SetReadOnly(true));

    const WriteRecovery locked = RecoverEndedWrites();
    EXPECT_TRUE(locked.unresolved.contains(to)) << locked.unresolved.join(u' ').toStdString();
    EXPECT_EQ(state.Journals(), journals);

    ASSERT_TRUE(card.SetReadOnly(false));
    const WriteRecovery again = RecoverEndedWrites();
    EXPECT_TRUE(again.unresolved.isEmpty());
    EXPECT_EQ(EntriesOf(to), QStringList({"a.jpg", "a.xmp"}));
    EXPECT_EQ(Get(to + "/a.xmp"), "new");
    EXPECT_TRUE(state.JournalsOf(ended).isEmpty());
}
