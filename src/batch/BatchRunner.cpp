/*
 * Runs one function over many files on several threads and sums up what became of them. Run and
 * RunPaths build a file list and pass it to RunFiles, where workers draw indexes from a shared
 * counter, check the file's stamp, stage an undo copy if asked, call the item function and count
 * its answer. Progress calls from the extra threads are queued to the calling thread. The setters
 * must be called before a run starts, because the workers read those fields without a lock. The
 * rest puts results into words and keeps the host source and the processor count.
 */
#include "batch/BatchRunner.h"

#include "batch/BatchProgress.h"
#include "batch/FolderNames.h"
#include "browser/PhotoList.h"
#include "picture/EditSnapshot.h"
#include "picture/UndoManager.h"
#include "platform/SafeWrite.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// 0 means not read yet; ProcessorCount then reads it on first use.
std::atomic<int> g_processorCount{0};

constexpr char kUnsyncedWhy[] = "已完成，但未能同步到磁盘，断电可能使更改丢失";
constexpr char kDisplacedWhy[] = "已完成，但其他程序同时写入的文件已另存为 %1";

QString DisplacedWhy(const QString& kept)
{
    // Only the part after the last slash is shown: "/a/b.jpg" gives "b.jpg".
    return QString::fromUtf8(kDisplacedWhy).arg(kept.section(u'/', -1));
}

// Guards g_hostSource. GetBatchHost calls the source while holding this lock, so a source must not
// call GetBatchHost or SetBatchHost itself: the mutex is not recursive and the thread would wait
// for itself.
std::mutex g_hostMutex;
std::function<BatchHost()> g_hostSource;

// The calling thread is the one whose events keep the windows alive.
bool OnEventThread()
{
    // Without an application object the answer is false, and RunFiles then waits for its workers
    // by joining them, with no event loop.
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void SetBatchHost(std::function<BatchHost()> source)
{
    std::lock_guard lock(g_hostMutex);
    g_hostSource = std::move(source);
}

BatchHost GetBatchHost()
{
    std::lock_guard lock(g_hostMutex);
    return g_hostSource ? g_hostSource() : BatchHost{};
}

void InitProcessorCount()
{
    // At least 1, because 0 is kept for "not read yet".
    g_processorCount = std::max(1, QThread::idealThreadCount());
}

int ProcessorCount()
{
    if (g_processorCount.load() == 0)
        InitProcessorCount();
    return g_processorCount.load();
}

int BatchThreadCount(int items, int processors)
{
    if (items < 4)
        return 1;
    // With 8 processors, 5 items give 1 thread, 10 give 3 and 30 give 8. The outer max keeps one
    // thread even for a processor count of 0.
    return std::max(1, std::min(processors, items / 3));
}

void CBatchResult::Add(const CBatchResult& other)
{
    done += other.done;
    failed += other.failed;
    skipped += other.skipped;
    cancelled += other.cancelled;
    renamed += other.renamed;
    // The other run's problems go after those already here, so the order of ending holds within a
    // run and not across runs.
    problems.insert(problems.end(), other.problems.begin(), other.problems.end());
}

QString BatchResultText(const CBatchResult& result, int maxLines, const QString& skippedWhy)
{
    // Each arg fills the lowest place still open, so the calls must stay in the order done,
    // failed, skipped.
    QString text = QStringLiteral("完成 %1 张，失败 %2 张，跳过 %3 张")
                       .arg(result.done)
                       .arg(result.failed)
                       .arg(result.skipped);
    if (!skippedWhy.isEmpty())
        text += QStringLiteral("（%1）").arg(skippedWhy);
    if (result.renamed > 0)
        text += QStringLiteral("，%1 张因目标文件夹已有同名文件另取新名").arg(result.renamed);
    if (result.cancelled > 0)
        text += QStringLiteral("，取消 %1 张").arg(result.cancelled);
    int lines = 0;
    for (const CBatchProblem& problem : result.problems) {
        // With maxLines 10, ten problems are listed in full and an eleventh becomes the dots. 0
        // gives the dots at the first problem, and a negative number lifts the limit.
        if (lines++ == maxLines) {
            text += QStringLiteral("\n……");
            break;
        }
        if (problem.result == BatchItemResult::Displaced) {
            text += DoneWithWarningLine(problem);
            continue;
        }
        const char* why = "处理失败，图片未改动";
        if (problem.result == BatchItemResult::Changed)
            why = "已被其他程序改动，未处理";
        else if (problem.result == BatchItemResult::LimitNotMet)
            why = "无法达到指定的文件大小，图片未改动";
        else if (problem.result == BatchItemResult::Unsynced)
            why = kUnsyncedWhy;
        // Both places are filled in a single call, so a file name that itself contains "%2" is
        // left as it is; two calls in a row would put the reason into the name.
        text += QStringLiteral("\n“%1”：%2")
                    .arg(problem.path.section(u'/', -1), QString::fromUtf8(why));
    }
    return text;
}

QString UnsyncedLine(const QString& path)
{
    return QStringLiteral("\n“%1”：%2")
        .arg(path.section(u'/', -1), QString::fromUtf8(kUnsyncedWhy));
}

QString DoneWithWarningLine(const CBatchProblem& problem)
{
    // Any other result gets the unsynced wording, so a caller should pass only problems for which
    // DoneWithWarning is true.
    if (problem.result != BatchItemResult::Displaced)
        return UnsyncedLine(problem.path);
    return QStringLiteral("\n“%1”：%2")
        .arg(problem.path.section(u'/', -1), DisplacedWhy(problem.kept));
}

CBatchRunner::CBatchRunner(CBatchProgress* progress) : m_progress(progress) {}

// Defined here because destroying m_outputs needs the full CFolderNames type, which the header
// only declares.
CBatchRunner::~CBatchRunner() = default;

QString CBatchRunner::ClaimOutput(const QString& folder, const QString& name, bool* renamed) const
{
    // Held from the lookup to the claim, so that two workers asking for the same name cannot both
    // be given it.
    const std::lock_guard lock(m_outputLock);
    // The lookup inserts a null entry for a new folder; the names object is then made at the first
    // claim and reused by later ones.
    std::unique_ptr<CFolderNames>& names = m_outputs[folder];
    if (!names)
        names = std::make_unique<CFolderNames>(folder);
    const QString taken = names->TakeFreeName(name);
    if (renamed)
        *renamed = taken != name;
    return names->PathOf(taken);
}

bool CBatchRunner::IsStartFile(int nThread, const platform::CFileStamp& stamp) const
{
    // With nothing to compare, as outside a run or with an output folder, the answer is yes. The
    // range test covers a thread number that has no slot.
    if (!m_checkStamps || nThread < 0 || nThread >= int(m_startStamps.size()))
        return true;
    return m_startStamps[std::size_t(nThread)] == stamp;
}

platform::CFileStamp CBatchRunner::StartFile(int nThread) const
{
    if (!m_checkStamps || nThread < 0 || nThread >= int(m_startStamps.size()))
        return {};
    return m_startStamps[std::size_t(nThread)];
}

bool CBatchRunner::IsCancelled() const
{
    // Either source is enough to stop the run, and both may be null. Workers ask this too, so the
    // progress object must answer from any thread.
    return (m_cancel && m_cancel->load()) || (m_progress && m_progress->IsCancelled());
}

QStringList CBatchRunner::CollectPaths(int scope, const CPhotoList* list)
{
    QStringList paths;
    if (!list)
        return paths;
    const int count = list->GetCount();
    const int current = list->GetCurrent();
    // Entries are numbered from 1, and so is the current one; a current number outside 1 to count
    // selects nothing in scope 1.
    for (int i = 1; i <= count; ++i) {
        const bool inScope = scope == 0   ? true
                             : scope == 1 ? i == current
                             : scope == 2 ? list->GetMark(i) != 0
                                          : false;
        if (inScope)
            paths.append(list->GetFilePath(i));
    }
    return paths;
}

std::vector<platform::CKnownFile> CBatchRunner::CollectFiles(int scope, const CPhotoList* list,
                                                             const platform::CKnownFile& shown)
{
    std::vector<platform::CKnownFile> files;
    if (!list)
        return files;
    const int count = list->GetCount();
    const int current = list->GetCurrent();
    for (int i = 1; i <= count; ++i) {
        if (scope == 2 && list->GetMark(i) != 0) {
            // The stamp kept here dates from the marking. A picture marked and then replaced by
            // another program therefore comes out of an in-place run as Changed, where a stamp
            // taken now would let the new file be overwritten.
            files.push_back(list->GetMarkedFile(i));
        } else if ((scope == 1 && i == current) || scope == 0) {
            const QString path = list->GetFilePath(i);
            files.push_back(
                !shown.IsEmpty() && shown.path == path ? shown : platform::CKnownFile::Of(path));
        }
    }
    return files;
}

CBatchResult CBatchRunner::Run(int scope, CPhotoList* list)
{
    if (m_progress)
        m_progress->SetStatus(QStringLiteral("分配待处理图片……"));
    const BatchHost host = GetBatchHost();
    // Copies in an output folder and temporary lists (mail, combined
    // processing) leave the shown pictures alone: nothing to undo.
    CUndoManager* undo =
        m_outputFolder.isEmpty() && list && list == host.mainList ? host.undo : nullptr;
    // m_shown matters for the current or all pictures; for the selected ones the marks decide.
    return RunFiles(CollectFiles(scope, list, m_shown), undo, list);
}

CBatchResult CBatchRunner::RunPaths(const QStringList& paths, CUndoManager* undo)
{
    std::vector<platform::CKnownFile> files;
    files.reserve(std::size_t(paths.size()));
    // Only a run that writes over the pictures looks at them first.
    for (const QString& path : paths)
        files.push_back(m_outputFolder.isEmpty() ? platform::CKnownFile::Of(path)
                                                 : platform::CKnownFile{path, {}});
    return RunFiles(files, undo);
}

CBatchResult CBatchRunner::RunFiles(const std::vector<platform::CKnownFile>& files,
                                    CUndoManager* undo, CPhotoList* marks)
{
    // The undo store, the renamed count and the start stamps belong to the run in progress, so a
    // runner can be used again but must not do two runs at once.
    m_undo = undo;
    m_renamed = 0;
    CBatchResult result;
    const int n = int(files.size());
    if (n == 0 || !m_func)
        return result;
    QStringList paths;
    paths.reserve(n);
    for (const platform::CKnownFile& file : files)
        paths << file.path;

    // A run that writes over the pictures works on the files as the user
    // chose them: a file another program replaced since is left alone.
    m_checkStamps = m_outputFolder.isEmpty();
    std::vector<platform::CFileStamp> stamps;
    if (m_checkStamps) {
        stamps.reserve(std::size_t(n));
        for (const platform::CKnownFile& file : files)
            stamps.push_back(file.stamp);
    }

    // Queued calls from the workers land on this object, in the calling thread.
    QObject relay;
    const bool eventThread = OnEventThread();
    // Each fetch_add hands out a different index, so no two workers get the same item and a slow
    // picture holds up only its own worker.
    std::atomic<int> next{0};
    std::atomic<int> done{0}, failed{0}, skipped{0};
    std::atomic<int> running{0};
    std::mutex problemsLock;
    // Made before the workers start, since the last of them posts a call that uses it. It exists
    // only on the event thread, the one that runs it.
    std::optional<QEventLoop> waitLoop;
    if (eventThread)
        waitLoop.emplace();

    auto report = [&](auto call, bool onCaller) {
        if (!m_progress)
            return;
        if (onCaller)
            call();
        else
            QMetaObject::invokeMethod(&relay, call, Qt::QueuedConnection);
    };
    // A case that returns is counted and nothing more; one that breaks goes on to the problem
    // list. The counters are atomic, so only the list needs the lock.
    auto count = [&](const QString& path, BatchItemResult r, const QString& kept) {
        switch (r) {
        case BatchItemResult::Done:
            ++done;
            return;
        case BatchItemResult::Skipped:
            ++skipped;
            return;
        case BatchItemResult::Changed:
            ++skipped;
            break;
        case BatchItemResult::Unsynced:
        case BatchItemResult::Displaced:
            ++done;
            break;
        case BatchItemResult::Failed:
        case BatchItemResult::LimitNotMet:
            ++failed;
            break;
        }
        const std::lock_guard lock(problemsLock);
        result.problems.push_back({path, r, kept});
    };
    // One item: the file must still be the one the run started on, its undo
    // copy (in place in the main list) comes first, and a job that wrote the
    // file keeps that copy whatever it reports.
    auto runItem = [&](int index, int thread, QString& kept) {
        const QString& path = paths[index];
        const platform::CFileStamp start =
            m_checkStamps ? stamps[std::size_t(index)] : platform::CFileStamp{};
        if (m_checkStamps) {
            // A worker writes and reads just its own slot, so no lock is needed. The item function
            // reaches this stamp through IsStartFile and StartFile with its thread number.
            m_startStamps[std::size_t(thread)] = start;
            if (!(platform::CFileStamp::Of(path) == start))
                return BatchItemResult::Changed;
        }
        std::optional<CEditSnapshot> snapshot;
        if (m_undo) {
            snapshot.emplace(m_undo, path);
            if (snapshot->Failed())
                return BatchItemResult::Failed;
            // The copy must be of the file the job is about to change.
            if (!(platform::CFileStamp::Of(path) == start)) {
                snapshot->Drop();
                return BatchItemResult::Changed;
            }
        }
        // Whether the item's own writes synced their folders is asked on the
        // thread that wrote, right after it: an earlier item's answer is not its.
        platform::TakeUnsyncedWrite();
        platform::TakeDisplacedFile();
        BatchItemResult r = m_func(path, *this, thread);
        // Only a plain Done becomes Unsynced; a failure keeps its own reason.
        if (platform::TakeUnsyncedWrite() && r == BatchItemResult::Done)
            r = BatchItemResult::Unsynced;
        kept = platform::TakeDisplacedFile();
        // Displaced replaces Done, Unsynced and even Skipped, because the user has to learn where
        // the other program's file went.
        if (!kept.isEmpty() && r != BatchItemResult::Failed && r != BatchItemResult::Changed &&
            r != BatchItemResult::LimitNotMet)
            r = BatchItemResult::Displaced;
        const bool wrote = r == BatchItemResult::Done || r == BatchItemResult::Unsynced ||
                           r == BatchItemResult::Displaced;
        // The result alone does not settle it: a job may report Failed after it has already
        // changed the file, and then the undo copy is still needed.
        if (snapshot && !wrote && platform::CFileStamp::Of(path) == start)
            snapshot->Drop();
        // The user's choice now stands for the file this run made of it.
        if (marks && m_checkStamps && wrote)
            marks->FollowOwnWrite(path, start, platform::CFileStamp::Of(path));
        return r;
    };

    auto work = [&](int thread) {
        const bool onCaller = thread == 0;
        for (;;) {
            const int index = next.fetch_add(1);
            if (index >= n)
                break;
            // The index just drawn is given up and lands in no counter, which is how it becomes
            // cancelled. An item already begun is finished.
            if (IsCancelled())
                break;
            const QString path = paths[index];
            CBatchProgress* progress = m_progress;
            // A string of its own: the call may run after this item's path is gone.
            const QString status = m_statusPrefix + path;
            report([progress, status] { progress->SetStatus(status); }, onCaller);
            QString kept;
            const BatchItemResult r = runItem(index, thread, kept);
            count(path, r, kept);
            report([progress] { progress->Step(); }, onCaller);
            // Delivers the other workers' queued progress calls and lets a press of Cancel be seen
            // before the next item. Other handlers can run here too, in the middle of the run.
            if (onCaller && eventThread)
                QCoreApplication::processEvents();
        }
    };

    int threads = BatchThreadCount(n, ProcessorCount());
    if (m_threadLimit > 0)
        threads = std::min(threads, m_threadLimit);
    // Sized before a thread starts and left at that size during the run, since the workers use
    // their slots without a lock.
    m_startStamps.assign(std::size_t(threads), platform::CFileStamp{});
    std::vector<std::thread> extra;
    // Set to the full number before the first thread starts. Counted up one by one instead, an
    // early finisher could reach 0 and end the wait while others still had to start.
    running = threads - 1;
    for (int t = 1; t < threads; ++t) {
        extra.emplace_back([&, t] {
            work(t);
            if (--running == 0 && eventThread)
                QMetaObject::invokeMethod(
                    &relay, [&waitLoop] { waitLoop->quit(); }, Qt::QueuedConnection);
        });
    }
    work(0);
    // Wait for the others while still handling this thread's events.
    if (eventThread && running.load() > 0)
        waitLoop->exec();
    for (std::thread& t : extra)
        t.join();
    // Deliver what the workers posted last, before the relay goes.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(&relay, QEvent::MetaCall);

    // Read after the joins, so the counters are final.
    result.done = done;
    result.failed = failed;
    result.skipped = skipped;
    // Whatever reached no counter was not started: of 10 files with 6 done, 1 failed and 1
    // skipped, 2 were cancelled.
    result.cancelled = n - (result.done + result.failed + result.skipped);
    result.renamed = m_renamed;
    m_undo = nullptr;
    // The old stamps stay in m_startStamps, but with this off IsStartFile and StartFile no longer
    // look at them.
    m_checkStamps = false;
    return result;
}
