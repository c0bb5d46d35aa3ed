#pragma once

#include "platform/FileStamp.h"
#include "platform/KnownFile.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CBatchProgress;
class CFolderNames;
class CPhotoList;
class CUndoManager;

// What became of one item of a batch run.
enum class BatchItemResult
{
    Done,
    Failed,
    Skipped,     // nothing to do for this file (it is not counted as done or failed)
    Changed,     // another program changed the file during the run: left alone (skipped)
    LimitNotMet, // no result within the file size limit: left as it was (failed)
    // Done, but the folder could not be synced after the file took its name
    // (a power cut may still take the change back): counted as done, and named.
    Unsynced,
    // Done, but another program's file that held the name as the result took
    // it could get its name back neither way: that file is kept under a free
    // name (the problem's kept); counted as done, and named.
    Displaced,
};

class CBatchRunner;
// The per-file operation: the full path of one picture, the runner (its job
// parameters and output folder) and the worker's number, 0 for the calling
// thread and always below ProcessorCount(), so per-worker counters need no lock.
using BatchItemFunc = BatchItemResult (*)(const QString& path, const CBatchRunner& runner,
                                          int nThread);

// One item that was not done, and why.
struct CBatchProblem
{
    QString path;
    BatchItemResult result = BatchItemResult::Failed;
    QString kept = {}; // Displaced: where the other program's file is now
    bool operator==(const CBatchProblem&) const = default;
    // Done, with what went wrong after (Unsynced, Displaced).
    bool DoneWithWarning() const
    {
        return result == BatchItemResult::Unsynced || result == BatchItemResult::Displaced;
    }
};

// What a run did: every item in scope is in exactly one of the counts.
struct CBatchResult
{
    int done = 0;
    int failed = 0;    // with LimitNotMet and an undo copy that could not be made
    int skipped = 0;   // with Changed
    int cancelled = 0; // never started because the job was cancelled
    // Results written under a free "title-n" because their own name (or a
    // file of its title) was taken in the output folder; counted as done.
    int renamed = 0;
    // The failed and changed items, and those done but not synced, in the
    // order they ended.
    std::vector<CBatchProblem> problems;
    int Total() const { return done + failed + skipped + cancelled; }
    bool AllDone() const { return failed == 0 && cancelled == 0; }
    // Nothing failed and nothing was left alone: the run may say success.
    bool Clean() const { return failed == 0 && problems.empty(); }
    // Every item in scope was done or had nothing to do, though some with a
    // warning (done, but not synced): success, said with what went wrong.
    bool NoneFailed() const
    {
        return failed == 0 && std::all_of(problems.begin(), problems.end(),
                                          [](const auto& p) { return p.DoneWithWarning(); });
    }
    void Add(const CBatchResult& other);
};

// What a run over files did, for the user: "完成 %1 张，失败 %2 张，跳过 %3 张"
// (with skippedWhy in brackets after the skipped count when given, the
// results given another name and the cancelled ones when any), then one
// line per problem (the file's name and why), at most maxLines of them.
QString BatchResultText(const CBatchResult& result, int maxLines = 10,
                        const QString& skippedWhy = {});

// The line a report gives a file done whose folder could not be synced
// after: "\n“<its name>”：" and why.
QString UnsyncedLine(const QString& path);
// The line a report gives a problem that is done with a warning (Unsynced,
// Displaced): "\n“<its name>”：" and what went wrong.
QString DoneWithWarningLine(const CBatchProblem& problem);

// The main dialog's photo list and the viewer's per-file undo store, which
// the frame installs: a run over that list without an output folder stages an
// undo copy of every file it changes.
struct BatchHost
{
    CPhotoList* mainList = nullptr;
    CUndoManager* undo = nullptr;
};
void SetBatchHost(std::function<BatchHost()> source);
BatchHost GetBatchHost();

// The system's processor count, read once (the application calls it at start).
void InitProcessorCount();
int ProcessorCount();
// Worker threads for a run: 1 below 4 items, else the smaller of the
// processors and items / 3; the calling thread is one of them.
int BatchThreadCount(int items, int processors);

// Runs one per-file operation over the pictures of a photo list on several
// threads. The calling thread (the user-interface thread) works too and keeps
// handling its events between items and while it waits, so the progress
// dialog stays alive. Workers never touch widgets: status texts and steps
// reach the progress object on the calling thread through queued calls.
class CBatchRunner
{
public:
    // The progress object (may be null) also answers whether to stop.
    explicit CBatchRunner(CBatchProgress* progress = nullptr);
    ~CBatchRunner();
    CBatchRunner(const CBatchRunner&) = delete;
    CBatchRunner& operator=(const CBatchRunner&) = delete;

    void SetItemFunc(BatchItemFunc func, const void* params)
    {
        m_func = func;
        m_params = params;
    }
    void SetOutputFolder(const QString& folder) { m_outputFolder = folder; }
    // Put before each path the progress shows (what the run does, "操作撤消: ").
    void SetStatusPrefix(const QString& prefix) { m_statusPrefix = prefix; }
    // A further stop flag beside the progress object's (tests, callers without a dialog).
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    // At most this many threads (0: as many as BatchThreadCount gives).
    void SetThreadLimit(int threads) { m_threadLimit = threads; }

    // The path a result named name is written to in folder (an output
    // folder): a run never writes over a file it did not make. name itself
    // while no file has it and no file of its title would be taken for one
    // of the result's companions (BelongsWithPicture), else the first free
    // "title-n" (renamed is set); two items whose results share a name (a
    // camera RAW file and its JPEG) get two. The folder is read once for the
    // runner's life. Safe from every worker.
    QString ClaimOutput(const QString& folder, const QString& name, bool* renamed) const;
    // A result written under the other name ClaimOutput gave it (the run's renamed).
    void CountRenamed() const { ++m_renamed; }

    const void* Params() const { return m_params; }
    template <class T> const T& ParamsAs() const { return *static_cast<const T*>(m_params); }
    const QString& OutputFolder() const { return m_outputFolder; }
    bool IsCancelled() const;
    // Set by Run: the files are changed in place in the main photo list.
    bool StagesUndo() const { return m_undo != nullptr; }
    // Whether the picture an item function decoded (its file's stamp when
    // read) is still the file the run started on. A run that writes in place
    // records every file's stamp when it starts; a job must not write over a
    // file another program replaced meanwhile (it returns Changed). Always
    // true for a run into an output folder, which writes no original.
    bool IsStartFile(int nThread, const platform::CFileStamp& stamp) const;
    // The file the worker's present item was when the run started (the
    // user's choice), for a job whose own gate checks it; empty for a run
    // into an output folder.
    platform::CFileStamp StartFile(int nThread) const;

    // The entries of list in scope (0 all, 1 current, 2 selected), in order.
    static QStringList CollectPaths(int scope, const CPhotoList* list);
    // The same entries' files as the user chose them: a marked picture as it
    // was when marked, the current one as shown (when shown names it), any
    // other as its path holds it now.
    static std::vector<platform::CKnownFile> CollectFiles(int scope, const CPhotoList* list,
                                                          const platform::CKnownFile& shown = {});
    // The current picture as the dialog that starts the run showed it.
    void SetShownFile(const platform::CKnownFile& shown) { m_shown = shown; }
    // Runs over the entries in scope and returns once every thread has ended.
    CBatchResult Run(int scope, CPhotoList* list);
    // Runs over the given paths; undo is staged when undo is not null.
    CBatchResult RunPaths(const QStringList& paths, CUndoManager* undo);
    // Runs over the given files, each left alone (Changed) unless its path
    // still holds the file given when its turn comes. A mark of marks that
    // held a file the run wrote then holds the file written.
    CBatchResult RunFiles(const std::vector<platform::CKnownFile>& files, CUndoManager* undo,
                          CPhotoList* marks = nullptr);

private:
    CBatchProgress* m_progress = nullptr;
    BatchItemFunc m_func = nullptr;
    const void* m_params = nullptr;
    QString m_outputFolder;
    QString m_statusPrefix;
    const std::atomic<bool>* m_cancel = nullptr;
    CUndoManager* m_undo = nullptr;
    int m_threadLimit = 0;
    platform::CKnownFile m_shown;
    // The stamp each worker's present file had when the run started (runs in place).
    std::vector<platform::CFileStamp> m_startStamps;
    bool m_checkStamps = false;
    // The names of the output folders, with the results claimed so far.
    mutable std::mutex m_outputLock;
    mutable std::map<QString, std::unique_ptr<CFolderNames>> m_outputs;
    mutable std::atomic<int> m_renamed{0};
};
