#include "batch/BatchRunner.h"

#include "batch/BatchProgress.h"
#include "browser/PhotoList.h"
#include "picture/UndoManager.h"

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

std::atomic<int> g_processorCount{0};

std::mutex g_hostMutex;
std::function<BatchHost()> g_hostSource;

// The calling thread is the one whose events keep the windows alive.
bool OnEventThread()
{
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
    return std::max(1, std::min(processors, items / 3));
}

CBatchRunner::CBatchRunner(CBatchProgress* progress) : m_progress(progress) {}

bool CBatchRunner::IsCancelled() const
{
    return (m_cancel && m_cancel->load()) || (m_progress && m_progress->IsCancelled());
}

QStringList CBatchRunner::CollectPaths(int scope, const CPhotoList* list)
{
    QStringList paths;
    if (!list)
        return paths;
    const int count = list->GetCount();
    const int current = list->GetCurrent();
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

CBatchResult CBatchRunner::Run(int scope, CPhotoList* list)
{
    if (m_progress)
        m_progress->SetStatus(QStringLiteral("分配待处理图片……"));
    const BatchHost host = GetBatchHost();
    // Copies in an output folder and temporary lists (mail, combined
    // processing) leave the shown pictures alone: nothing to undo.
    CUndoManager* undo =
        m_outputFolder.isEmpty() && list && list == host.mainList ? host.undo : nullptr;
    return RunPaths(CollectPaths(scope, list), undo);
}

CBatchResult CBatchRunner::RunPaths(const QStringList& paths, CUndoManager* undo)
{
    m_undo = undo;
    CBatchResult result;
    const int n = int(paths.size());
    if (n == 0 || !m_func)
        return result;

    // Queued calls from the workers land on this object, in the calling thread.
    QObject relay;
    const bool eventThread = OnEventThread();
    std::atomic<int> next{0};
    std::atomic<int> done{0}, failed{0}, skipped{0};
    std::atomic<int> running{0};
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

    auto work = [&](int thread) {
        const bool onCaller = thread == 0;
        for (;;) {
            const int index = next.fetch_add(1);
            if (index >= n)
                break;
            if (IsCancelled())
                break;
            const QString path = paths[index];
            CBatchProgress* progress = m_progress;
            report([progress, path] { progress->SetStatus(path); }, onCaller);
            if (m_undo)
                m_undo->Push(path);
            const BatchItemResult r = m_func(path, *this, thread);
            if (r != BatchItemResult::Done && m_undo)
                m_undo->DropLast(path);
            (r == BatchItemResult::Done ? done : r == BatchItemResult::Failed ? failed : skipped)++;
            report([progress] { progress->Step(); }, onCaller);
            if (onCaller && eventThread)
                QCoreApplication::processEvents();
        }
    };

    int threads = BatchThreadCount(n, ProcessorCount());
    if (m_threadLimit > 0)
        threads = std::min(threads, m_threadLimit);
    std::vector<std::thread> extra;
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

    result.done = done;
    result.failed = failed;
    result.skipped = skipped;
    result.cancelled = n - (result.done + result.failed + result.skipped);
    m_undo = nullptr;
    return result;
}
