#include "picture/PictureLoader.h"

#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "picture/DecodeBudget.h"
#include "picture/Picture.h"
#include "picture/ShrinkFit.h"
#include "platform/FreedMemory.h"
#include "platform/NativePath.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// Byte for byte, as the file system names files: "A.jpg" is not "a.jpg".
bool SamePath(const QString& a, const QString& b)
{
    return !a.isEmpty() && a == b;
}

QDateTime FileWriteTime(const QString& path)
{
    return platform::LastWriteTime(path);
}

// The picture shown fitted into the box needs no more pixels than it has.
bool CoversBox(const CPicture& picture, const QSize& box)
{
    if (box.isEmpty())
        return false;
    const QSize needed = ShrinkFitSize(box, picture.GetFullSize());
    return picture.GetSize().width() >= needed.width() &&
           picture.GetSize().height() >= needed.height();
}

// Added to the decoders' nice value: below the interface, yet not so far
// that on a busy machine they make no headway while the interface waits for
// a picture (at 5 they got a sixth of a processor and a held key waited for
// nearly every decode in full).
constexpr int kWorkerNice = 1;

std::atomic<int> g_stepsRunByWaiters{0};

// Thrown from between the steps of a decode ahead that a newer request made
// stale, and caught where the decode began.
struct StaleDecode
{
};

// The application's pre-loader, for the saves and file operations that must
// wait for it; the first one constructed.
std::mutex g_sharedMutex;
CPictureLoader* g_shared = nullptr;

} // namespace

CPictureLoader::CPictureLoader()
{
    {
        std::lock_guard lock(g_sharedMutex);
        if (!g_shared)
            g_shared = this;
    }
    // The display copy of each picture ahead is scaled on Qt's shared pool,
    // whose threads run at the interface's priority, not at the decoders'
    // lower one: on every processor at once they would keep the interface
    // from a step now and then. One processor stays the interface's where
    // that leaves the scaling more than one.
    if (const int processors = QThread::idealThreadCount(); processors > 2)
        QThreadPool::globalInstance()->setMaxThreadCount(processors - 1);
    m_worker = std::thread([this] { WorkerProc(); });
}

CPictureLoader::~CPictureLoader()
{
    {
        std::lock_guard lock(g_sharedMutex);
        if (g_shared == this)
            g_shared = nullptr;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    if (m_second.joinable())
        m_second.join();
}

int CPictureLoader::StepsRunByWaiters()
{
    return g_stepsRunByWaiters.load();
}

std::int64_t CPictureLoader::MemoryBudget()
{
    return (std::int64_t(CPicture::GetAllocationLimit()) << 20) * 3 / 2;
}

std::int64_t CPictureLoader::PictureBytes(const CPicture& picture)
{
    const QImage* image = picture.GetImage();
    return (image ? image->sizeInBytes() : 0) + picture.GetDisplayCache().sizeInBytes() +
           picture.GetFileData().size();
}

std::int64_t CPictureLoader::ClaimOf(const QString& path, bool bShowOnly)
{
    QSize box;
    std::function<QSize(const QSize&)> sizer;
    if (bShowOnly) {
        std::lock_guard lock(m_mutex);
        box = m_displayBox;
        sizer = m_displaySizer;
    }
    const decode_budget::FileHeader header = decode_budget::ReadFileHeader(path);
    if (header.size.isEmpty())
        return 0;
    // A JPEG shown fitted is decoded reduced, and lets go of its file's bytes.
    const QSize decoded = header.jpeg && !box.isEmpty()
                              ? jpeg_codec::ScaledSize(header.size, ShrinkFitSize(box, header.size))
                              : header.size;
    std::int64_t bytes = decode_budget::PixelBytes(decoded);
    // More than one picture may take is refused before it is decoded.
    if (bytes > (std::int64_t(CPicture::GetAllocationLimit()) << 20))
        return 0;
    if (decoded == header.size)
        bytes += header.fileBytes;
    if (sizer)
        bytes += decode_budget::PixelBytes(sizer(header.size));
    return bytes;
}

std::int64_t CPictureLoader::BytesHeldLocked() const
{
    std::int64_t bytes =
        m_shownBytes + m_freeingBytes + m_decodingBytes[kWorker] + m_decodingBytes[kSecond];
    // The pictures in the slots are whole: a decoder puts its picture there
    // once it is done with it.
    for (const PictureSlot& slot : m_pictures)
        if (slot.object)
            bytes += PictureBytes(*slot.object);
    if (m_heldPicture)
        bytes += PictureBytes(*m_heldPicture);
    for (const std::unique_ptr<CPicture>& picture : m_trashPictures)
        bytes += PictureBytes(*picture);
    return bytes;
}

bool CPictureLoader::MakeRoomLocked(std::int64_t claim, bool bShown,
                                    std::vector<std::unique_ptr<CPicture>>& freed,
                                    std::vector<std::unique_ptr<CExifInfo>>& freedInfo)
{
    // For the picture shown, the pictures decoded ahead may go too, unless
    // a decoder is still at work on them.
    const bool idle[3] = {true, bShown && !m_busy, bShown && !m_secondBusy};
    const std::int64_t budget = MemoryBudget();
    const std::int64_t held = BytesHeldLocked();
    if (held + claim <= budget)
        return true;
    std::int64_t spare = 0;
    for (int i = 0; i < 3; ++i)
        if (idle[i] && m_pictures[i].object)
            spare += PictureBytes(*m_pictures[i].object);
    if (m_heldPicture)
        spare += PictureBytes(*m_heldPicture);
    for (const std::unique_ptr<CPicture>& picture : m_trashPictures)
        spare += PictureBytes(*picture);
    if (held - spare + claim > budget)
        return false;
    // Metadata kept beside a picture borrows its items: it goes with it.
    for (int i = 0; i < 3; ++i) {
        if (!idle[i] || !m_pictures[i].object)
            continue;
        freedInfo.push_back(std::move(m_metadata[i].object));
        m_metadata[i].path.clear();
        freed.push_back(std::move(m_pictures[i].object));
        m_pictures[i].path.clear();
    }
    if (m_heldPicture && m_heldMetadata &&
        SamePath(m_heldPicture->GetPath(), m_heldMetadata->Path()))
        freedInfo.push_back(std::move(m_heldMetadata));
    freed.push_back(std::move(m_heldPicture));
    for (std::unique_ptr<CExifInfo>& info : m_trashMetadata)
        freedInfo.push_back(std::move(info));
    for (std::unique_ptr<CPicture>& picture : m_trashPictures)
        freed.push_back(std::move(picture));
    m_trashMetadata.clear();
    m_trashPictures.clear();
    return true;
}

namespace {

// Frees what was let go of to make room, metadata first (it may borrow the
// pictures' items), and hands the memory back to the system.
void FreeNow(std::vector<std::unique_ptr<CPicture>>& freed,
             std::vector<std::unique_ptr<CExifInfo>>& freedInfo)
{
    freedInfo.clear();
    bool any = false;
    for (const std::unique_ptr<CPicture>& picture : freed)
        any = any || picture;
    freed.clear();
    if (any)
        platform::ReturnFreedMemory();
}

} // namespace

void CPictureLoader::MakeRoomForShown(const QString& path, bool bShowOnly)
{
    const std::int64_t claim = ClaimOf(path, bShowOnly);
    std::vector<std::unique_ptr<CPicture>> freed;
    std::vector<std::unique_ptr<CExifInfo>> freedInfo;
    {
        std::lock_guard lock(m_mutex);
        // The picture the user asks for is shown even when it cannot have
        // the room: the budget bounds what is held beside it.
        MakeRoomLocked(claim, true, freed, freedInfo);
        m_shownBytes = claim;
    }
    FreeNow(freed, freedInfo);
}

void CPictureLoader::WaitIdleShared(const QString& path)
{
    std::lock_guard lock(g_sharedMutex);
    if (g_shared)
        g_shared->WaitIdle(path);
}

std::unique_ptr<CPicture> CPictureLoader::LoadNow(const QString& path, bool bAutoRotate)
{
    try {
        return std::make_unique<CPicture>(path, 0, 0, bAutoRotate);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CExifInfo> CPictureLoader::BuildMetadata(CPicture* picture)
{
    if (!picture || picture->GetStatus() != CPicture::kLoaded || !picture->GetImage())
        return nullptr;
    try {
        return std::make_unique<CExifInfo>(picture->GetPath(), &picture->GetPropertyItems(),
                                           picture->GetRaw());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CExifInfo> CPictureLoader::ReadFileMetadata(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    try {
        return std::make_unique<CExifInfo>(path, false);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CPictureLoader::Request(const QString& path, bool bAutoRotate)
{
    if (path.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        if (HoldsLocked(path)) {
            // The decode in work is the newest request again: nothing waits behind it.
            if (m_busy && SamePath(path, m_pictures[1].path))
                m_pending.clear();
            return;
        }
        // The second decoder's picture that is not asked for any more goes,
        // or is given up while it is decoded.
        if (m_secondBusy)
            m_secondStale = true;
        else if (!m_pictures[2].path.isEmpty()) {
            DiscardLocked(std::move(m_pictures[2].object));
            DiscardLocked(std::move(m_metadata[2].object));
            m_pictures[2].path.clear();
            m_metadata[2].path.clear();
        }
        if (!StartRequestLocked(path, bAutoRotate)) {
            m_pending = path;
            m_pendingAutoRotate = bAutoRotate;
            return;
        }
    }
    m_wake.notify_one();
}

bool CPictureLoader::HoldsLocked(const QString& path) const
{
    return SamePath(path, m_pictures[0].path) || SamePath(path, m_pictures[1].path) ||
           SamePath(path, m_pictures[2].path);
}

bool CPictureLoader::StartRequestLocked(const QString& path, bool bAutoRotate)
{
    if (m_busy)
        return false;
    m_busy = true;
    m_requestStale = false;
    m_pending.clear();
    m_request = path;
    m_requestAutoRotate = bAutoRotate;
    DiscardLocked(std::move(m_pictures[1].object));
    DiscardLocked(std::move(m_metadata[1].object));
    // Slot 1 names the request at once, so that a TakePicture right after
    // waits for this decode instead of decoding the file a second time.
    m_pictures[1].path = path;
    m_metadata[1].path = path;
    m_hasWork = true;
    return true;
}

void CPictureLoader::StartSecondLocked(const QString& path, bool bAutoRotate)
{
    if (m_secondBusy || m_stop)
        return;
    if (m_second.joinable())
        m_second.join(); // it ended: it clears m_secondBusy as its last step
    DiscardLocked(std::move(m_pictures[2].object));
    DiscardLocked(std::move(m_metadata[2].object));
    m_pictures[2].path = path;
    m_metadata[2].path = path;
    m_secondBusy = true;
    m_secondStale = false;
    const auto decode = [this, path, bAutoRotate] {
        const auto self = static_cast<id_t>(::gettid());
        ::setpriority(PRIO_PROCESS, self, ::getpriority(PRIO_PROCESS, self) + kWorkerNice);
        std::unique_ptr<CPicture> picture = LoadAhead(path, bAutoRotate, kSecond);
        std::unique_ptr<CExifInfo> info;
        if (picture && picture->GetStatus() == CPicture::kLoaded)
            RunStep(kSecond, [&] { info = BuildMetadata(picture.get()); });
        {
            std::lock_guard lock(m_mutex);
            m_decodingBytes[kSecond] = 0;
            if (picture && picture->GetStatus() == CPicture::kLoaded) {
                m_pictures[2].object = std::move(picture);
                m_metadata[2].object = std::move(info);
            } else {
                m_pictures[2].path.clear();
                m_metadata[2].path.clear();
            }
            m_secondBusy = false;
        }
        m_idle.notify_all();
        // What did not go into the slot is freed on this thread.
    };
    try {
        m_second = std::thread(decode);
    } catch (const std::system_error&) {
        // No thread to be had: the picture is decoded when it is shown.
        m_secondBusy = false;
        m_pictures[2].path.clear();
        m_metadata[2].path.clear();
    }
}

void CPictureLoader::WorkerProc()
{
    // A decode ahead must not hold up the user-interface thread: the worker
    // runs at a lower priority instead of raising that thread (which needs
    // privileges, and could not be undone). A thread that waits for it runs
    // its steps itself (RunSteps).
    const auto self = static_cast<id_t>(::gettid());
    ::setpriority(PRIO_PROCESS, self, ::getpriority(PRIO_PROCESS, self) + kWorkerNice);
    while (true) {
        QString path;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_hasWork || HasTrashLocked(); });
            if (m_stop)
                return;
            if (HasTrashLocked()) {
                EmptyTrash(lock);
                continue;
            }
            m_hasWork = false;
            path = m_request;
        }
        Work(path);
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

bool CPictureLoader::TakePending(QString& path)
{
    std::lock_guard lock(m_mutex);
    const bool newer = !m_pending.isEmpty() && !SamePath(m_pending, m_pictures[1].path);
    if (newer)
        m_requestStale = false;
    m_request = m_pending;
    m_requestAutoRotate = m_pendingAutoRotate;
    m_pending.clear();
    if (newer)
        path = m_request;
    return newer;
}

void CPictureLoader::Work(QString path)
{
    while (true) {
        bool needPicture = false;
        bool autoRotate = true;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            m_pictures[1].path = path;
            m_metadata[1].path = path;
            needPicture = !m_pictures[1].object;
            autoRotate = m_requestAutoRotate;
        }
        if (needPicture) {
            std::unique_ptr<CPicture> picture = LoadAhead(path, autoRotate, kWorker);
            std::lock_guard lock(m_mutex);
            m_pictures[1].object = std::move(picture);
            m_decodingBytes[kWorker] = 0;
        }

        // Slot 1 belongs to this thread while it is busy, so the picture can be
        // read without the lock; the lock guards the paths others compare.
        CPicture* picture = m_pictures[1].object.get();
        if (!picture || picture->GetStatus() != CPicture::kLoaded) {
            std::unique_ptr<CPicture> dropped;
            {
                std::lock_guard lock(m_mutex);
                dropped = std::move(m_pictures[1].object);
                m_metadata[1].object.reset();
                m_pictures[1].path.clear();
                m_metadata[1].path.clear();
            }
            // A request that came meanwhile is decoded rather than forgotten.
            if (TakePending(path))
                continue;
            return;
        }

        if (TakePending(path)) {
            std::lock_guard lock(m_mutex);
            m_pictures[1].object.reset();
            continue;
        }

        bool needMetadata = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            needMetadata = !m_metadata[1].object;
        }
        if (needMetadata) {
            std::unique_ptr<CExifInfo> info;
            RunStep(kWorker, [&] { info = BuildMetadata(picture); });
            std::lock_guard lock(m_mutex);
            m_metadata[1].object = std::move(info);
        }

        if (TakePending(path)) {
            std::lock_guard lock(m_mutex);
            m_pictures[1].object.reset();
            m_metadata[1].object.reset();
            continue;
        }
        return;
    }
}

std::unique_ptr<CPicture> CPictureLoader::LoadAhead(const QString& path, bool bAutoRotate,
                                                    Decoder decoder)
{
    QSize box;
    std::function<QSize(const QSize&)> sizer;
    QByteArray buffer;
    {
        std::lock_guard lock(m_mutex);
        box = m_displayBox;
        sizer = m_displaySizer;
        buffer.swap(m_readBuffers[decoder]);
    }
    // Nothing is decoded ahead that would pass the budget.
    const std::int64_t claim = ClaimOf(path, true);
    std::vector<std::unique_ptr<CPicture>> freed;
    std::vector<std::unique_ptr<CExifInfo>> freedInfo;
    bool fits = false;
    {
        std::lock_guard lock(m_mutex);
        fits = MakeRoomLocked(claim, false, freed, freedInfo);
        if (fits)
            m_decodingBytes[decoder] = claim;
        else
            m_readBuffers[decoder].swap(buffer);
    }
    FreeNow(freed, freedInfo);
    if (!fits)
        return nullptr;
    std::unique_ptr<CPicture> picture;
    try {
        picture = std::make_unique<CPicture>();
        picture->SetStepRunner(
            [this, decoder](const std::function<bool()>& step) { RunSteps(decoder, step, true); });
        picture->SetReadBuffer(std::move(buffer));
        if (box.isEmpty())
            picture->Load(path, 0, 0, bAutoRotate);
        else
            picture->LoadForDisplay(path, box, bAutoRotate);
        picture->SetStepRunner({});
        // A neighbour decoded small is held only to be shown; its file
        // bytes' buffer takes the next picture's.
        QByteArray dropped = picture->DropFileData();
        {
            std::lock_guard lock(m_mutex);
            if (!m_displayBox.isEmpty())
                m_readBuffers[decoder].swap(dropped);
        }
        // Shown at the size its full picture fits, as the viewer lays it out.
        if (picture->GetStatus() == CPicture::kLoaded && sizer) {
            CPicture* shown = picture.get();
            RunStep(decoder,
                    [shown, &sizer] { shown->PrepareDisplayCache(sizer(shown->GetFullSize())); });
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const StaleDecode&) {
        return nullptr;
    }
    return picture;
}

bool CPictureLoader::StaleLocked() const
{
    return m_busy &&
           (m_requestStale || (!m_pending.isEmpty() && !SamePath(m_pending, m_pictures[1].path)));
}

void CPictureLoader::RunSteps(Decoder decoder, const std::function<bool()>& step, bool abandonable)
{
    while (true) {
        std::unique_lock lock(m_mutex);
        // A newer request waits: the rest of this decode would only hold it up,
        // and a thread waiting for the worker would run it for nothing.
        if (abandonable && (m_stop || (decoder == kWorker ? StaleLocked() : m_secondStale)))
            throw StaleDecode{};
        if (m_helpers[decoder] > 0 && !m_offer.step)
            break;
        lock.unlock();
        if (!step())
            return;
    }
    // A thread waits for this decode: it runs the rest at its own priority,
    // all of it, without handing each step back and forth.
    std::unique_lock lock(m_mutex);
    m_offer = Offer{&step, decoder, false, false, {}};
    m_idle.notify_all();
    m_helped.wait(lock, [&] { return m_offer.done || (!m_offer.taken && !m_helpers[decoder]); });
    const bool helped = m_offer.done;
    const std::exception_ptr error = m_offer.error;
    m_offer = Offer{};
    lock.unlock();
    // The thread that waited went before taking them: the steps are this one's.
    if (!helped)
        while (step()) {
        }
    if (error)
        std::rethrow_exception(error);
}

void CPictureLoader::RunStep(Decoder decoder, const std::function<void()>& work)
{
    RunSteps(decoder, [&work] {
        work();
        return false;
    });
}

void CPictureLoader::HelpWhileWaiting(std::unique_lock<std::mutex>& lock, Decoder decoder,
                                      const std::function<bool()>& done)
{
    ++m_helpers[decoder];
    while (!done()) {
        if (m_offer.step && m_offer.decoder == decoder && !m_offer.taken) {
            m_offer.taken = true;
            const std::function<bool()>* step = m_offer.step;
            lock.unlock();
            std::exception_ptr error;
            try {
                do
                    ++g_stepsRunByWaiters;
                while ((*step)());
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_offer.error = error;
            m_offer.done = true;
            m_helped.notify_all();
            continue;
        }
        m_idle.wait(lock);
    }
    --m_helpers[decoder];
    m_helped.notify_all();
}

void CPictureLoader::SetDisplaySizer(const QSize& box, std::function<QSize(const QSize&)> sizer)
{
    QByteArray buffers[2];
    {
        std::lock_guard lock(m_mutex);
        m_displayBox = box;
        m_displaySizer = std::move(sizer);
        // Without a viewer nothing is paged through: the buffers go.
        if (box.isEmpty())
            std::swap(buffers, m_readBuffers);
    }
}

std::unique_ptr<CPicture> CPictureLoader::TakePicture(const QString& path, bool bAutoRotate,
                                                      bool bNoCache)
{
    if (!bNoCache)
        if (std::unique_ptr<CPicture> cached = TakeCached(path, bAutoRotate, false))
            return cached;
    MakeRoomForShown(path, false);
    std::unique_ptr<CPicture> picture = LoadNow(path, bAutoRotate);
    std::lock_guard lock(m_mutex);
    m_shownBytes = picture ? PictureBytes(*picture) : 0;
    return picture;
}

std::unique_ptr<CPicture> CPictureLoader::TakePictureIfHeld(const QString& path, bool bAutoRotate,
                                                            const QString& following)
{
    std::unique_ptr<CPicture> cached = TakeCached(path, bAutoRotate, true, following);
    // The viewer decodes it now: what the worker decodes meanwhile was asked
    // for beside a picture no longer shown, and would take the processor
    // from this decode (its neighbour is asked for once it is shown).
    if (!cached) {
        {
            std::lock_guard lock(m_mutex);
            m_requestStale = m_busy;
            m_secondStale = m_secondBusy;
        }
        MakeRoomForShown(path, true);
    }
    return cached;
}

std::unique_ptr<CPicture> CPictureLoader::TakeCached(const QString& path, bool bAutoRotate,
                                                     bool bShowOnly, const QString& following)
{
    const QDateTime writeTime = FileWriteTime(path);
    // Another file moved under the name within the same second is another
    // picture: its inode and size tell it.
    const platform::CFileStamp stamp = platform::CFileStamp::Of(path);

    std::unique_ptr<CPicture> cached;
    bool workerStarted = false;
    {
        std::unique_lock lock(m_mutex);
        const bool pagingAhead = !following.isEmpty() && !HoldsLocked(following) &&
                                 !SamePath(following, m_pending) && !m_stop;
        int index = -1;
        if (SamePath(path, m_pictures[0].path)) {
            index = 0;
        } else if (SamePath(path, m_pictures[1].path) || SamePath(path, m_pending)) {
            // In work, or next in line: the worker finishes it before it rests.
            // The picture asked for now is the newest request: one that waited
            // behind it is stale, and one it waits behind is given up.
            if (m_busy && SamePath(path, m_pictures[1].path))
                m_pending.clear();
            if (m_busy && pagingAhead)
                StartSecondLocked(following, bAutoRotate);
            HelpWhileWaiting(lock, kWorker, [this] { return !m_busy; });
            if (SamePath(path, m_pictures[1].path))
                index = 1;
        } else if (SamePath(path, m_pictures[2].path)) {
            m_secondStale = false;
            if (m_secondBusy && pagingAhead)
                workerStarted = StartRequestLocked(following, bAutoRotate);
            if (workerStarted)
                m_wake.notify_one();
            HelpWhileWaiting(lock, kSecond, [this] { return !m_secondBusy; });
            if (SamePath(path, m_pictures[2].path))
                index = 2;
        }
        if (index >= 0) {
            cached = std::move(m_pictures[index].object);
            m_pictures[index].path.clear();
            const bool sameFile =
                cached && cached->GetLastWriteTime() == writeTime &&
                (!cached->GetFileStamp().exists || cached->GetFileStamp() == stamp);
            // A picture decoded small for the screen never stands in for the
            // full one, nor for a larger view than it was decoded for.
            const bool fit =
                !cached || !cached->IsReduced() || (bShowOnly && CoversBox(*cached, m_displayBox));
            if (!sameFile || !fit || cached->GetAutoRotate() != bAutoRotate) {
                DiscardLocked(std::move(cached));
                // Only a changed file makes its metadata stale too. Kept
                // metadata no longer has the picture whose items it borrowed.
                if (!sameFile) {
                    DiscardLocked(std::move(m_metadata[index].object));
                    m_metadata[index].path.clear();
                } else if (m_metadata[index].object) {
                    m_metadata[index].object->Rebind(nullptr, nullptr);
                }
            }
            if (cached)
                m_shownBytes = PictureBytes(*cached);
        }
    }
    m_wake.notify_one();
    return cached;
}

std::unique_ptr<CExifInfo> CPictureLoader::TakeMetadata(CPicture* picture, bool bNoCache)
{
    std::unique_ptr<CExifInfo> taken;
    if (!bNoCache && picture) {
        const QString path = picture->GetPath();
        std::unique_lock lock(m_mutex);
        int index = -1;
        if (SamePath(path, m_metadata[0].path)) {
            index = 0;
        } else if (SamePath(path, m_metadata[1].path)) {
            HelpWhileWaiting(lock, kWorker, [this] { return !m_busy; });
            if (SamePath(path, m_metadata[1].path))
                index = 1;
        } else if (SamePath(path, m_metadata[2].path)) {
            HelpWhileWaiting(lock, kSecond, [this] { return !m_secondBusy; });
            if (SamePath(path, m_metadata[2].path))
                index = 2;
        }
        if (index >= 0) {
            taken = std::move(m_metadata[index].object);
            m_metadata[index].path.clear();
        }
    }
    RecycleCurrent();
    if (taken)
        return taken;
    return BuildMetadata(picture);
}

void CPictureLoader::KeepPicture(std::unique_ptr<CPicture>& picture, bool bDiscard)
{
    if (!picture)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_shownBytes = 0; // handed back: held or trash now
        DiscardLocked(std::move(m_heldPicture));
        if (bDiscard)
            DiscardLocked(std::move(picture));
        else
            m_heldPicture = std::move(picture);
    }
    m_wake.notify_one();
}

void CPictureLoader::KeepMetadata(std::unique_ptr<CExifInfo>& info, bool bDiscard)
{
    if (!info)
        return;
    {
        std::lock_guard lock(m_mutex);
        DiscardLocked(std::move(m_heldMetadata));
        if (bDiscard)
            DiscardLocked(std::move(info));
        else
            m_heldMetadata = std::move(info);
    }
    m_wake.notify_one();
}

void CPictureLoader::RecycleCurrent()
{
    {
        std::lock_guard lock(m_mutex);
        RecycleLocked();
    }
    m_wake.notify_one();
}

void CPictureLoader::RecycleLocked()
{
    if (!m_heldPicture || !m_heldMetadata ||
        !SamePath(m_heldPicture->GetPath(), m_heldMetadata->Path()))
        return;
    const QString path = m_heldPicture->GetPath();
    // Slot 1 already holds this file: keep no second copy of it.
    const bool duplicate = m_pictures[1].object && SamePath(m_pictures[1].path, path);

    DiscardLocked(std::move(m_pictures[0].object));
    DiscardLocked(std::move(m_metadata[0].object));
    if (duplicate) {
        m_pictures[0].path.clear();
        m_metadata[0].path.clear();
        DiscardLocked(std::move(m_heldPicture));
        DiscardLocked(std::move(m_heldMetadata));
    } else {
        // Its scaled copy stays: going back shows it at once, where scaling
        // a large picture again would take the step several frames.
        m_pictures[0].path = path;
        m_pictures[0].object = std::move(m_heldPicture);
        m_metadata[0].path = m_heldMetadata->Path();
        m_metadata[0].object = std::move(m_heldMetadata);
    }
}

void CPictureLoader::DiscardLocked(std::unique_ptr<CPicture> picture)
{
    if (picture)
        m_trashPictures.push_back(std::move(picture));
}

void CPictureLoader::DiscardLocked(std::unique_ptr<CExifInfo> info)
{
    if (info)
        m_trashMetadata.push_back(std::move(info));
}

bool CPictureLoader::HasTrashLocked() const
{
    return !m_trashPictures.empty() || !m_trashMetadata.empty();
}

void CPictureLoader::EmptyTrash(std::unique_lock<std::mutex>& lock)
{
    std::vector<std::unique_ptr<CPicture>> pictures;
    std::vector<std::unique_ptr<CExifInfo>> metadata;
    pictures.swap(m_trashPictures);
    metadata.swap(m_trashMetadata);
    std::int64_t freeing = 0;
    for (const std::unique_ptr<CPicture>& picture : pictures)
        freeing += PictureBytes(*picture);
    m_freeingBytes += freeing;
    lock.unlock();
    // In steps, as a decode: a request may be waiting behind this, and the
    // thread that waits for it frees the rest at its own priority rather
    // than wait for this thread's. Metadata first: it may borrow the items
    // of a picture in the same batch.
    std::size_t freed = 0;
    RunSteps(kWorker, [&] {
        if (!metadata.empty()) {
            metadata.clear();
            return true;
        }
        if (freed < pictures.size()) {
            pictures[freed++].reset();
            return true;
        }
        // A picture's scaled copy came from the allocator, which would
        // otherwise hold it for the next one beside its new one. (The file
        // bytes' buffer is kept for the next read instead: see
        // m_readBuffers.)
        platform::ReturnFreedMemory();
        return false;
    });
    lock.lock();
    m_freeingBytes -= freeing;
}

void CPictureLoader::WaitIdle(const QString& path)
{
    std::unique_lock lock(m_mutex);
    if (SamePath(path, m_pictures[2].path))
        HelpWhileWaiting(lock, kSecond, [this] { return !m_secondBusy; });
    if (!SamePath(path, m_pictures[1].path) && !SamePath(path, m_pending))
        return;
    HelpWhileWaiting(lock, kWorker, [this] { return !m_busy; });
}
