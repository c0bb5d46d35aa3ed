#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CExifInfo;
class CPicture;

// The application's pre-loader of the next picture: a worker thread decodes the
// picture the user is expected to look at next, with its metadata object, so
// that the viewer can show it at once. Three slots per kind: slot 0 keeps the
// picture shown before (going back costs nothing), slot 1 the worker's result,
// slot 2 the result of a second decoder that works only while the user pages
// faster than pictures decode (see TakePictureIfHeld).
// The pictures of the viewer's cycle share one memory budget (MemoryBudget):
// the picture handed out last (the one shown), those decoded ahead or kept
// for going back, and those let go of and not yet freed. Nothing is decoded
// ahead that would pass it; the picture kept for going back and those handed
// back are let go of first when that makes room, for a decode ahead as for
// a picture the viewer decodes itself.
// Every public operation is for the user-interface thread; all state is
// guarded by one mutex, never held while a picture is decoded. The decoders
// run at a lower priority, so that pictures decoded ahead never hold up the
// interface; a thread that has to wait for a decode (the user pages faster
// than pictures decode) works the decode's remaining steps itself, at its own
// priority, while it waits.

class CPictureLoader
{
public:
    CPictureLoader();
    // Stops the worker and waits for it before anything is deleted.
    ~CPictureLoader();

    CPictureLoader(const CPictureLoader&) = delete;
    CPictureLoader& operator=(const CPictureLoader&) = delete;

    // Asks for path to be decoded ahead, turned upright by its orientation tag
    // with bAutoRotate (the application's automatic upright setting). Ignored
    // when empty or already held; while the worker is busy, the newest request
    // waits (older ones drop), and the decode in work, stale now, is given up
    // between two of its steps.
    void Request(const QString& path, bool bAutoRotate);
    // The full picture of path, owned by the caller, for whoever needs its
    // pixels: the cached one when the file is unchanged, it was decoded with
    // the same bAutoRotate and in full (waiting for the worker when it is
    // decoding it or has it next in line), else one decoded now.
    std::unique_ptr<CPicture> TakePicture(const QString& path, bool bAutoRotate, bool bNoCache);
    // The cached picture of path for showing it: it may be decoded reduced
    // for the display box, when it still covers the box. Null when the
    // loader neither holds such a picture nor is decoding it; no decode here.
    // When it has to wait for a decode of path still in progress, the user
    // pages faster than pictures decode: following (the picture after path
    // in the paging direction) is then decoded meanwhile by the decoder that
    // is free, so that the next step does not wait a whole decode again.
    std::unique_ptr<CPicture> TakePictureIfHeld(const QString& path, bool bAutoRotate,
                                                const QString& following = {});
    // How the viewer shows pictures: the box it fits them into and the size
    // a picture of a given full size is shown at. The worker decodes a JPEG
    // at the reduced scale that covers its fitted size in the box
    // (CPicture::LoadForDisplay), as the viewer's own decode does, and scales
    // each picture ahead to its shown size (CPicture::PrepareDisplayCache),
    // so that showing it costs no scaling. Without a box pictures are
    // decoded in full. The sizer is called on the worker's thread.
    void SetDisplaySizer(const QSize& box, std::function<QSize(const QSize&)> sizer);
    // The metadata object of the picture's path, owned by the caller; built
    // now when none is cached. Null when the picture is missing or not loaded.
    std::unique_ptr<CExifInfo> TakeMetadata(CPicture* picture, bool bNoCache);
    // Hand an object back: it becomes the held one (the one held before is
    // deleted), or is deleted with bDiscard. The caller's pointer is cleared.
    void KeepPicture(std::unique_ptr<CPicture>& picture, bool bDiscard);
    void KeepMetadata(std::unique_ptr<CExifInfo>& info, bool bDiscard);
    // Moves the held picture and metadata into slot 0 when both belong to the
    // same file.
    void RecycleCurrent();
    // Returns once the worker neither works on path nor has it next in line.
    void WaitIdle(const QString& path);

    // How many decode steps threads that waited for a decode have run in
    // this process (the tests and benchmarks read it).
    static int StepsRunByWaiters();

    // Bytes the pictures of the viewer's cycle may take together: half as
    // much again as one picture may (CPicture::GetAllocationLimit), so that
    // the largest picture allowed leaves room for a neighbour of ordinary size.
    static std::int64_t MemoryBudget();
    // The bytes a picture takes: its pixels, its scaled copy and its file's bytes.
    static std::int64_t PictureBytes(const CPicture& picture);

    // A metadata object built from a loaded picture; null otherwise.
    static std::unique_ptr<CExifInfo> BuildMetadata(CPicture* picture);
    // The metadata of a picture file read from the file itself, without its
    // pixels: for a picture that could not be decoded (a RAW file cut short,
    // a TIFF whose pixels cannot be read still names its camera). Null
    // without a path.
    static std::unique_ptr<CExifInfo> ReadFileMetadata(const QString& path);
    // A full-size picture decoded now; null when memory runs out.
    static std::unique_ptr<CPicture> LoadNow(const QString& path, bool bAutoRotate);
    // WaitIdle on the application's pre-loader (the first one constructed),
    // when there is one: every save, copy, move and delete of a picture file
    // calls it first.
    static void WaitIdleShared(const QString& path);

private:
    // The decoders, as the steps they offer name them.
    enum Decoder
    {
        kWorker = 0,
        kSecond = 1,
    };
    // The remaining steps of a piece of a decode (Picture::SetStepRunner),
    // for a waiting thread to run.
    struct Offer
    {
        const std::function<bool()>* step = nullptr;
        Decoder decoder = kWorker;
        bool taken = false;
        bool done = false;
        std::exception_ptr error;
    };

    struct PictureSlot
    {
        QString path;
        std::unique_ptr<CPicture> object;
    };
    struct MetadataSlot
    {
        QString path;
        std::unique_ptr<CExifInfo> object;
    };

    void WorkerProc();
    void RecycleLocked();
    // Objects let go of are deleted on the worker's thread, so that freeing a
    // large picture never holds up the user-interface thread.
    void DiscardLocked(std::unique_ptr<CPicture> picture);
    void DiscardLocked(std::unique_ptr<CExifInfo> info);
    bool HasTrashLocked() const;
    void EmptyTrash(std::unique_lock<std::mutex>& lock);
    // Decodes and builds the request; false when the loader is stopping.
    void Work(QString path);
    // The picture of path decoded for the display box (in full without one),
    // its steps run by the decoder or a thread that waits for it.
    std::unique_ptr<CPicture> LoadAhead(const QString& path, bool bAutoRotate, Decoder decoder);
    // Runs the steps of a piece of the decoder's work (step() until it returns
    // false) on the decoder's thread; once a thread waits for the decoder,
    // that thread runs the remaining ones. An abandonable piece (a decode
    // ahead) ends between two steps once it is stale (the worker's:
    // StaleLocked; the second decoder's: m_secondStale) or the loader stops,
    // by an exception LoadAhead catches.
    void RunSteps(Decoder decoder, const std::function<bool()>& step, bool abandonable = false);
    // The worker decodes a picture no longer asked for: a newer request waits
    // behind it, or the viewer decodes the picture it shows itself.
    bool StaleLocked() const;
    // Runs one piece of the decoder's work the same way.
    void RunStep(Decoder decoder, const std::function<void()>& work);
    // Waits until done() holds, running the steps the decoder offers meanwhile.
    void HelpWhileWaiting(std::unique_lock<std::mutex>& lock, Decoder decoder,
                          const std::function<bool()>& done);
    // A cached picture of path out of its slot, when it is fit for the
    // caller: decoded with bAutoRotate from the file as it is now, and in
    // full unless bShowOnly lets a reduced picture that covers the box do.
    std::unique_ptr<CPicture> TakeCached(const QString& path, bool bAutoRotate, bool bShowOnly,
                                         const QString& following = {});
    // What decoding path for the viewer would take (PictureBytes), read from
    // its header; 0 when the header names no size.
    std::int64_t ClaimOf(const QString& path, bool bShowOnly);
    // What is counted against the budget now.
    std::int64_t BytesHeldLocked() const;
    // Whether claim more bytes fit the budget, once the picture kept for
    // going back, the one handed back, the trash and, for a picture to be
    // shown (bShown), the pictures decoded ahead are let go of (into freed,
    // for the caller to free without the lock) where that makes room;
    // nothing is let go of when it would not.
    bool MakeRoomLocked(std::int64_t claim, bool bShown,
                        std::vector<std::unique_ptr<CPicture>>& freed,
                        std::vector<std::unique_ptr<CExifInfo>>& freedInfo);
    // Makes room for a picture the caller decodes now and counts it as shown.
    void MakeRoomForShown(const QString& path, bool bShowOnly);
    bool TakePending(QString& path);
    bool HoldsLocked(const QString& path) const;
    // Starts the request on the worker; false when it is busy.
    bool StartRequestLocked(const QString& path, bool bAutoRotate);
    // Starts the second decoder on path into slot 2, unless it is busy.
    void StartSecondLocked(const QString& path, bool bAutoRotate);

    std::mutex m_mutex;
    std::condition_variable m_wake;   // a request for the worker, or stop
    std::condition_variable m_idle;   // the worker let go of slot 1, or a step is offered
    std::condition_variable m_helped; // an offered step was run, or its helper left
    int m_helpers[2] = {};            // threads waiting for each decoder
    Offer m_offer;                    // one offered step at a time
    bool m_busy = false;              // the worker owns the request and slot 1
    bool m_hasWork = false;
    bool m_stop = false;
    QString m_pending; // newest request that came while the worker was busy
    bool m_pendingAutoRotate = true;
    QString m_request;
    bool m_requestAutoRotate = true;
    // The viewer decodes a picture of its own: the worker's request is stale.
    bool m_requestStale = false;
    PictureSlot m_pictures[3];
    MetadataSlot m_metadata[3];
    bool m_secondBusy = false; // the second decoder owns slot 2
    // Its picture is no longer asked for: a newer request came, or the viewer
    // decodes the picture it shows itself.
    bool m_secondStale = false;
    std::thread m_second; // its thread, one per decode
    std::unique_ptr<CPicture> m_heldPicture;
    std::unique_ptr<CExifInfo> m_heldMetadata;
    QSize m_displayBox;
    std::function<QSize(const QSize&)> m_displaySizer;
    // Each decoder's buffer of the file bytes it read last, for its next
    // read while the viewer shows pictures: memory touched before costs far
    // less than new memory, and the next picture needs as much at once.
    QByteArray m_readBuffers[2];
    std::vector<std::unique_ptr<CPicture>> m_trashPictures;
    std::vector<std::unique_ptr<CExifInfo>> m_trashMetadata;
    std::int64_t m_shownBytes = 0;        // the picture handed out last, until handed back
    std::int64_t m_freeingBytes = 0;      // the trash the worker frees now
    std::int64_t m_decodingBytes[2] = {}; // the claim of each decoder's decode in work
    std::thread m_worker;
};
