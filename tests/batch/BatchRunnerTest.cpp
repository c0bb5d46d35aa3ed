#include "batch/BatchRunner.h"
#include "batch/BatchJobs.h"
#include "batch/BatchProgress.h"
#include "browser/PhotoList.h"
#include "picture/ImageFilter.h"
#include "picture/UndoManager.h"
#include "platform/SafeWrite.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Records what the runner reports and on which thread.
class RecordingProgress : public CBatchProgress
{
public:
    void SetRange(int count) override { range = count; }
    void Step() override
    {
        ++steps;
        offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    }
    void SetStatus(const QString& text) override
    {
        statuses << text;
        offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    }
    bool IsCancelled() const override { return cancel.load(); }

    int range = -1;
    int steps = 0;
    QStringList statuses;
    bool offThread = false;
    std::atomic<bool> cancel{false};
};

// Item calls seen by the test item functions.
struct Calls
{
    std::mutex mutex;
    std::multiset<QString> paths;
    std::set<int> threads;
    int maxThread = -1;
    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    std::atomic<bool>* cancelOnFirst = nullptr;
};

Calls* g_calls = nullptr;

// Done, except files named "fail*" fail and "skip*" are skipped; every call
// takes a little time so that the threads overlap.
BatchItemResult RecordItem(const QString& path, const CBatchRunner&, int thread)
{
    ++g_calls->running;
    {
        std::lock_guard lock(g_calls->mutex);
        g_calls->paths.insert(path);
        g_calls->threads.insert(thread);
        g_calls->maxThread = std::max(g_calls->maxThread, thread);
    }
    if (g_calls->cancelOnFirst)
        g_calls->cancelOnFirst->store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ++g_calls->finished;
    --g_calls->running;
    const QString name = path.section(QLatin1Char('/'), -1);
    if (name.startsWith(QLatin1String("fail")))
        return BatchItemResult::Failed;
    if (name.startsWith(QLatin1String("skip")))
        return BatchItemResult::Skipped;
    return BatchItemResult::Done;
}

// Overwrites the file, as an in-place edit does; "fail*" files fail after
// writing nothing.
BatchItemResult EditItem(const QString& path, const CBatchRunner&, int)
{
    if (path.section(QLatin1Char('/'), -1).startsWith(QLatin1String("fail")))
        return BatchItemResult::Failed;
    return WriteFile(path, "edited") ? BatchItemResult::Done : BatchItemResult::Failed;
}

QStringList Paths(const QString& folder, const QStringList& names)
{
    QStringList paths;
    for (const QString& n : names)
        paths << folder + QLatin1Char('/') + n;
    return paths;
}

struct HostGuard
{
    explicit HostGuard(BatchHost host)
    {
        SetBatchHost([host] { return host; });
    }
    ~HostGuard() { SetBatchHost({}); }
};

} // namespace

TEST(BatchRunner, ThreadCountFollowsItemsAndProcessors)
{
    struct Row
    {
        int items, processors, threads;
    };
    const Row rows[] = {{0, 8, 1},  {3, 8, 1},  {4, 4, 1},    {9, 2, 2},
                        {12, 4, 4}, {30, 4, 4}, {30, 64, 10}, {5, 1, 1}};
    for (const Row& r : rows)
        EXPECT_EQ(BatchThreadCount(r.items, r.processors), r.threads)
            << r.items << " items, " << r.processors << " processors";
}

TEST(BatchRunner, EveryItemRunsOnceAndIsCountedByItsOutcome)
{
    Calls calls;
    g_calls = &calls;
    QStringList names;
    for (int i = 0; i < 24; ++i)
        names << QStringLiteral("p%1.jpg").arg(i);
    names << QStringLiteral("fail1.jpg") << QStringLiteral("fail2.jpg")
          << QStringLiteral("skip1.jpg");
    const QStringList paths = Paths(QStringLiteral("/nowhere"), names);

    RecordingProgress progress;
    CBatchRunner runner(&progress);
    runner.SetItemFunc(&RecordItem, nullptr);
    const CBatchResult result = runner.RunPaths(paths, nullptr);

    EXPECT_EQ(result.done, 24);
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(result.cancelled, 0);
    EXPECT_FALSE(result.AllDone());
    EXPECT_EQ(calls.paths, std::multiset<QString>(paths.begin(), paths.end()));
    EXPECT_LT(calls.maxThread, ProcessorCount());
    if (ProcessorCount() > 1) {
        EXPECT_GT(calls.threads.size(), 1u) << "27 items should use several threads";
    }
    // Status and steps reached the progress object on the calling thread only.
    EXPECT_EQ(progress.steps, int(paths.size()));
    EXPECT_FALSE(progress.offThread);
    EXPECT_EQ(std::set<QString>(progress.statuses.begin(), progress.statuses.end()),
              std::set<QString>(paths.begin(), paths.end()));
    g_calls = nullptr;
}

TEST(BatchRunner, CancelLetsRunningItemsFinishAndStartsNoOther)
{
    Calls calls;
    g_calls = &calls;
    RecordingProgress progress;
    calls.cancelOnFirst = &progress.cancel;
    QStringList names;
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("p%1.jpg").arg(i);

    CBatchRunner runner(&progress);
    runner.SetItemFunc(&RecordItem, nullptr);
    const CBatchResult result = runner.RunPaths(Paths(QStringLiteral("/x"), names), nullptr);

    const int threads = BatchThreadCount(30, ProcessorCount());
    EXPECT_EQ(calls.running.load(), 0);
    // Each thread finished the item it had begun; nothing began after.
    EXPECT_EQ(result.done, calls.finished.load());
    EXPECT_GE(result.done, 1);
    EXPECT_LE(result.done, threads);
    EXPECT_EQ(result.cancelled, 30 - result.done);
    EXPECT_EQ(result.Total(), 30);
    g_calls = nullptr;
}

TEST(BatchRunner, ScopeChoosesEntriesAndEmptyScopeCallsNothing)
{
    TempDir dir;
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(n)), "x"));
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
    list.SetCurrent(3);

    EXPECT_EQ(CBatchRunner::CollectPaths(0, &list),
              Paths(dir.Path(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    EXPECT_EQ(CBatchRunner::CollectPaths(1, &list), Paths(dir.Path(), {"c.jpg"}));
    EXPECT_TRUE(CBatchRunner::CollectPaths(2, &list).isEmpty());

    Calls calls;
    g_calls = &calls;
    RecordingProgress progress;
    CBatchRunner runner(&progress);
    runner.SetItemFunc(&RecordItem, nullptr);
    const CBatchResult result = runner.Run(2, &list);
    EXPECT_EQ(result.Total(), 0);
    EXPECT_TRUE(calls.paths.empty());
    EXPECT_EQ(progress.statuses, QStringList{QStringLiteral("分配待处理图片……")});

    list.SetMark(2, 1);
    list.SetMark(4, 1);
    EXPECT_EQ(runner.Run(2, &list).done, 2);
    EXPECT_EQ(calls.paths.size(), 2u);
    g_calls = nullptr;
}

TEST(BatchRunner, UndoIsStagedOnlyForTheMainListWithoutOutputFolder)
{
    TempDir dir;
    TempDir undoDir;
    for (const char* n : {"a.jpg", "b.jpg", "fail.jpg"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(n)), "original"));
    CPhotoList main;
    main.SetPictureFilter();
    main.WatchFolder(dir.Path());
    ASSERT_TRUE(main.Load());
    CPhotoList other;
    other.SetPictureFilter();
    other.WatchFolder(dir.Path());
    ASSERT_TRUE(other.Load());
    CUndoManager undo(undoDir.Path());
    HostGuard host({&main, &undo});
    const QString a = dir.File(QStringLiteral("a.jpg"));
    const QString fail = dir.File(QStringLiteral("fail.jpg"));
    // fail.jpg has an earlier edit to undo.
    ASSERT_TRUE(WriteFile(fail, "v0"));
    ASSERT_EQ(undo.Push(fail), CUndoManager::kCopied);

    struct Case
    {
        const char* what;
        CPhotoList* list;
        QString output;
        bool staged;
    };
    const Case cases[] = {{"another list", &other, {}, false},
                          {"an output folder", &main, undoDir.Path(), false},
                          {"the main list in place", &main, {}, true}};
    for (const Case& c : cases) {
        for (const char* n : {"a.jpg", "b.jpg", "fail.jpg"})
            ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(n)), "original"));
        CBatchRunner runner;
        runner.SetItemFunc(&EditItem, nullptr);
        runner.SetOutputFolder(c.output);
        const CBatchResult result = runner.Run(0, c.list);
        EXPECT_EQ(result.done, 2) << c.what;
        EXPECT_EQ(result.failed, 1) << c.what;
        EXPECT_EQ(undo.CanUndo(a), c.staged) << c.what;
    }
    ASSERT_TRUE(undo.Undo(a));
    EXPECT_EQ(testing_support::ReadFile(a), QByteArray("original"));
    // The failed item's staged copy was dropped again: its one undo step is
    // still the earlier edit.
    ASSERT_TRUE(undo.Undo(fail));
    EXPECT_EQ(testing_support::ReadFile(fail), QByteArray("v0"));
}

namespace {

// Writes the file and then reports failure, as a job that found out too
// late (a size limit) would; "quiet*" files fail without writing.
BatchItemResult WriteThenFailItem(const QString& path, const CBatchRunner&, int)
{
    if (!path.section(QLatin1Char('/'), -1).startsWith(QLatin1String("quiet")))
        WriteFile(path, "half done");
    return BatchItemResult::Failed;
}

// The first item replaces the last file of the run, as another program
// would while the run goes on; every other item edits its file.
QString g_replaced;
BatchItemResult ReplaceLaterItem(const QString& path, const CBatchRunner&, int)
{
    if (!g_replaced.isEmpty()) {
        const QString fresh = g_replaced + QStringLiteral(".new");
        WriteFile(fresh, "the other program's");
        QFile::remove(g_replaced);
        QFile::rename(fresh, g_replaced);
        g_replaced.clear();
    }
    return WriteFile(path, "edited") ? BatchItemResult::Done : BatchItemResult::Failed;
}

} // namespace

// A job that wrote the file keeps its undo copy whatever it reports; only a
// file left as it was drops its copy.
TEST(BatchRunner, AJobThatWroteTheFileKeepsItsUndoCopy)
{
    TempDir dir;
    TempDir undoDir;
    for (const char* n : {"a.jpg", "quiet.jpg"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(n)), "original"));
    CPhotoList main;
    main.SetPictureFilter();
    main.WatchFolder(dir.Path());
    ASSERT_TRUE(main.Load());
    CUndoManager undo(undoDir.Path());
    HostGuard host({&main, &undo});
    CBatchRunner runner;
    runner.SetItemFunc(&WriteThenFailItem, nullptr);
    const CBatchResult result = runner.Run(0, &main);
    EXPECT_EQ(result.failed, 2);
    const QString a = dir.File(QStringLiteral("a.jpg"));
    ASSERT_TRUE(undo.CanUndo(a));
    ASSERT_TRUE(undo.Undo(a));
    EXPECT_EQ(testing_support::ReadFile(a), QByteArray("original"));
    EXPECT_FALSE(undo.CanUndo(dir.File(QStringLiteral("quiet.jpg"))));
}

// A run in place works on the files as they were when it started: a file
// another program replaced meanwhile is left with that program's bytes,
// counted as skipped and named.
TEST(BatchRunner, AFileReplacedDuringTheRunIsLeftAloneAndNamed)
{
    TempDir dir;
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        names << QStringLiteral("p%1.jpg").arg(i);
        ASSERT_TRUE(WriteFile(dir.File(names.back()), "original"));
    }
    const QStringList paths = Paths(dir.Path(), names);
    g_replaced = paths.back();
    CBatchRunner runner;
    runner.SetThreadLimit(1);
    runner.SetItemFunc(&ReplaceLaterItem, nullptr);
    const CBatchResult result = runner.RunPaths(paths, nullptr);
    EXPECT_EQ(result.done, 5);
    EXPECT_EQ(result.skipped, 1);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0], (CBatchProblem{paths.back(), BatchItemResult::Changed}));
    EXPECT_EQ(testing_support::ReadFile(paths.back()), QByteArray("the other program's"));
    EXPECT_NE(BatchResultText(result).indexOf(QStringLiteral("已被其他程序改动")), -1);
    EXPECT_TRUE(
        BatchResultText(result).startsWith(QStringLiteral("完成 5 张，失败 0 张，跳过 1 张")));

    // Into an output folder the originals are never written: no check.
    g_replaced = paths.back();
    runner.SetOutputFolder(dir.Path());
    EXPECT_EQ(runner.RunPaths(paths, nullptr).done, 6);
}

// A filter over a marked picture whose file takes its name over another
// program's file that can get its name back neither way: the filter is
// done there, keeps its undo, and the report names where that file went.
TEST(BatchRunner, AResultOverAFileThatCannotGetItsNameBackIsDoneAndNamed)
{
    TempDir dir;
    TempDir undoDir;
    for (const char* n : {"a.jpg", "b.jpg"})
        ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("canon-ixus.jpg")),
                                dir.File(QString::fromLatin1(n))));
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
    const QString b = dir.File(QStringLiteral("b.jpg"));
    list.SetMark(2, 1);
    const QByteArray before = testing_support::ReadFile(b);
    platform::ActBeforeNextWriteStep(platform::WriteStep::Exchange, [b] {
        ASSERT_TRUE(WriteFile(b + QStringLiteral(".theirs"), "another program's"));
        ASSERT_EQ(::rename(QFile::encodeName(b + QStringLiteral(".theirs")).constData(),
                           QFile::encodeName(b).constData()),
                  0);
        platform::FailNextWriteStep(platform::WriteStep::SwapBack, EIO);
        platform::ActBeforeNextWriteStep(platform::WriteStep::RenameBack, [] {
            platform::FailNextWriteStep(platform::WriteStep::RenameBack, EIO);
        });
    });
    CUndoManager undo(undoDir.Path());
    CFilterJobParams params;
    params.pList = &list;
    params.nEffect = CImageFilter::Grey;
    RecordingProgress progress;
    RunFilterJob(params, progress, &undo);
    // The progress tells the effect before each path.
    EXPECT_TRUE(progress.statuses.contains(CImageFilter::GetFilterName(CImageFilter::Grey) +
                                           QStringLiteral(": ") + b))
        << progress.statuses.join(u'|').toStdString();
    const QString kept = dir.File(QStringLiteral("b-1.jpg"));
    EXPECT_EQ(params.result.done, 1);
    ASSERT_EQ(params.result.problems.size(), 1u);
    EXPECT_EQ(params.result.problems[0], (CBatchProblem{b, BatchItemResult::Displaced, kept}));
    EXPECT_TRUE(params.result.NoneFailed());
    EXPECT_TRUE(
        BatchResultText(params.result)
            .contains(QStringLiteral("“b.jpg”：已完成，但其他程序同时写入的文件已另存为 b-1.jpg")))
        << BatchResultText(params.result).toStdString();
    EXPECT_EQ(testing_support::ReadFile(kept), QByteArray("another program's"));
    EXPECT_NE(testing_support::ReadFile(b), before);
    ASSERT_TRUE(undo.CanUndo(b));
    ASSERT_TRUE(undo.Undo(b));
    EXPECT_EQ(testing_support::ReadFile(b), before);
}
