#include "browser/PhotoList.h"

#include "browser/FolderEntries.h"
#include "browser/FormattedNames.h"
#include "browser/ListedSubfolders.h"
#include "platform/NativePath.h"

#include "base/Extensions.h"
#include "base/HugePages.h"
#include "base/NaturalSort.h"
#include "base/PathUtils.h"
#include "base/TextUtils.h"
#include "metadata/ExifInfo.h"
#include "metadata/ShootingTime.h"
#include "platform/Beep.h"
#include "platform/FileOps.h"
#include "platform/SafeWrite.h"
#include "platform/WriteJournal.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::mt19937& RandomGenerator()
{
    static thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

int RandomBelow(int count)
{
    return std::uniform_int_distribution<int>(0, count - 1)(RandomGenerator());
}

bool PathExists(const QString& path)
{
    return !path.isEmpty() && ::access(platform::EncodePath(path).constData(), F_OK) == 0;
}

// A folder holds few extensions among many files: each is judged once, and
// its entries share one text.
class CExtensionCache
{
public:
    struct Ext
    {
        QString text;
        bool font = false;
        bool accepted = false;
        bool picture = false; // any picture's, whatever the filter
    };

    explicit CExtensionCache(const CExtensionSet* filter) : m_filter(filter)
    {
        m_exts.reserve(kMaxKept);
    }

    const Ext& Look(QStringView text)
    {
        if (m_last < m_exts.size() && m_exts[m_last].text == text)
            return m_exts[m_last];
        for (size_t i = 0; i < m_exts.size(); ++i) {
            if (m_exts[i].text == text) {
                m_last = i;
                return m_exts[i];
            }
        }
        Ext ext;
        ext.text = text.toString();
        ext.font = IsFontExt(ext.text);
        ext.accepted = m_filter && m_filter->count(ext.text.toLower()) != 0;
        ext.picture = IsPictureExtension(ext.text);
        // A folder of many made-up extensions keeps only the first ones.
        if (m_exts.size() >= kMaxKept) {
            m_other = std::move(ext);
            return m_other;
        }
        m_last = m_exts.size();
        m_exts.push_back(std::move(ext));
        return m_exts.back();
    }

private:
    static constexpr size_t kMaxKept = 64;
    const CExtensionSet* m_filter;
    std::vector<Ext> m_exts;
    size_t m_last = 0;
    Ext m_other;
};

// Empties a list of names, keeping its memory. The names' texts lie in the
// order the last scan read them, not the list's: each is asked for ahead of
// its release, so that at 100,000 names the releases do not wait on main
// memory one after another.
void ReleaseNames(std::vector<QString>& names)
{
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i + kAhead < names.size())
            __builtin_prefetch(names[i + kAhead].data_ptr().d_ptr());
        names[i] = QString();
    }
    names.clear();
}

// A folder's size on disk bounds its entry count on the common file systems
// (an entry takes 12 bytes and more): the lists are taken once at about that
// size, and only the part the scan fills is ever touched. Growing them step by
// step would copy a folder of 100,000 names several times into fresh memory.
size_t EntriesForFolder(const QString& folder)
{
    struct stat info = {};
    if (::stat(platform::EncodePath(folder).constData(), &info) != 0 || info.st_size <= 0)
        return 0;
    return std::min(static_cast<size_t>(info.st_size) / 16, static_cast<size_t>(1) << 22);
}

// Lists a folder's entries once: the picture files the filter accepts go to
// picture(base name bytes, extension), the rest as ScanFolderEntries says,
// and every entry to the companions when asked.
template <typename OnPicture>
bool ScanFolderOnce(const QString& folder, const CExtensionSet* filter, QStringList* fontFiles,
                    QStringList* subfolders, OnPicture picture, CCompanionListing* companions,
                    bool* otherWork)
{
    if (subfolders)
        subfolders->clear();
    if (folder.isEmpty())
        return true;
    CExtensionCache exts(filter);
    bool typesListed = true;
    // No attribute is tested: a folder named like a picture takes part as a file does.
    // The names are read as bytes: a dot is one byte in every encoding a name
    // may have here, and only the base names kept are decoded.
    char16_t extBuffer[16];
    ForEachFolderEntryBytes(folder, [&](const CFolderEntry& entry) {
        const QByteArrayView name = entry.NameBytes();
        // A file under a name of a run (its own, or one killed before the
        // next start could put it right) is no picture of the folder's.
        const bool work = platform::IsWorkName(name);
        if (work && otherWork && !*otherWork &&
            !platform::IsOwnInterimOrTempName(platform::DecodePath(name)))
            *otherWork = true;
        if (work && !companions)
            return;
        if (!work && subfolders && typesListed) {
            // Asking every entry its type would cost a call each: where the
            // listing does not tell, the sub-folders are left to be read.
            if (!entry.IsTypeListed())
                typesListed = false;
            else if (entry.MayBeDirectory() && entry.IsDirectory())
                subfolders->append(platform::DecodePath(name));
        }
        const qsizetype dot = name.lastIndexOf('.');
        if (dot < 0 || dot + 1 >= name.size()) {
            if (companions)
                companions->Note(entry, -1, {}, false);
            return;
        }
        const QByteArrayView extBytes = name.sliced(dot + 1);
        QString decodedExt;
        QStringView extText;
        if (extBytes.size() <= qsizetype(std::size(extBuffer)) && platform::IsAscii(extBytes)) {
            for (qsizetype i = 0; i < extBytes.size(); ++i)
                extBuffer[i] = char16_t(static_cast<unsigned char>(extBytes[i]));
            extText = QStringView(extBuffer, extBytes.size());
        } else {
            decodedExt = platform::DecodePath(extBytes);
            extText = decodedExt;
        }
        const CExtensionCache::Ext& ext = exts.Look(extText);
        if (companions)
            companions->Note(entry, dot, ext.text, ext.picture);
        if (work)
            return;
        if (fontFiles && ext.font) {
            fontFiles->append(platform::DecodePath(name));
            return;
        }
        if (filter ? ext.accepted : IsJpegFileName(ext.text))
            picture(name.first(dot), ext.text);
    });
    return typesListed;
}

// ScanFolderOnce; a name of another run met on the way whose writer has
// ended (killed, its journal maybe lost) is put right and the folder read
// again (after reset), so that no picture stays hidden under it.
template <typename OnPicture, typename Reset>
bool ScanFolderWith(const QString& folder, const CExtensionSet* filter, QStringList* fontFiles,
                    QStringList* subfolders, OnPicture picture, Reset reset,
                    CCompanionListing* companions = nullptr)
{
    const qsizetype fonts = fontFiles ? fontFiles->size() : 0;
    bool otherWork = false;
    const bool typesListed =
        ScanFolderOnce(folder, filter, fontFiles, subfolders, picture, companions, &otherWork);
    if (!otherWork || !platform::PutRightEndedWork(folder))
        return typesListed;
    if (fontFiles)
        fontFiles->resize(fonts);
    if (companions)
        *companions = {};
    reset();
    return ScanFolderOnce(folder, filter, fontFiles, subfolders, picture, companions, nullptr);
}

} // namespace

void CCompanionListing::Note(const CFolderEntry& entry, qsizetype dot, const QString& ext,
                             bool picture)
{
    const QByteArrayView name = entry.NameBytes();
    // The backup folder is "PS" exactly: a folder "ps" holds no copies.
    if (name == QByteArrayView("PS"))
        backupEntry = true;
    if (dot < 0 || picture || !entry.IsRegularFile())
        return;
    const QString title = platform::DecodePath(name.first(dot));
    if (!companions.contains(title))
        companions.insert(title, ext);
}

bool NaturalNameLess::operator()(const QString& a, const QString& b) const
{
    return NaturalLess(a, b);
}

bool IsFontExt(const QString& ext)
{
    const QString last = ext.right(3).toLower();
    return last == u"ttf" || last == u"ttc" || last == u"fon" || last == u"fnt";
}

QString JoinFolderPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

bool ScanFolderEntries(const QString& folder, const CExtensionSet* filter, QStringList* fontFiles,
                       CScanList& scanned, QStringList* subfolders)
{
    scanned.baseNames.clear();
    scanned.exts.clear();
    const size_t estimate = folder.isEmpty() ? 0 : EntriesForFolder(folder);
    scanned.baseNames.reserve(estimate);
    scanned.exts.reserve(estimate);
    return ScanFolderWith(
        folder, filter, fontFiles, subfolders,
        [&](QByteArrayView baseName, const QString& ext) {
            scanned.baseNames.push_back(platform::DecodePath(baseName));
            scanned.exts.push_back(ext);
        },
        [&] {
            scanned.baseNames.clear();
            scanned.exts.clear();
        });
}

void SortScanList(CScanList& scanned, CNaturalSorter& sorter, std::vector<QString>& baseNames,
                  std::vector<QString>& exts)
{
    const std::span<const std::uint32_t> order = sorter.Order(scanned.baseNames);
    std::vector<QString>& names = scanned.baseNames;
    std::vector<QString>& nameExts = scanned.exts;
    // The files are put in order where they lie, one cycle of the order at a
    // time: a second list of 100,000 names would be memory the process has
    // never touched, and each of its pages costs a fault on first use.
    std::vector<bool> placed(order.size());
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        QString name = std::move(names[start]);
        QString ext = std::move(nameExts[start]);
        size_t at = start;
        for (;;) {
            placed[at] = true;
            const size_t from = order[at];
            if (from == start)
                break;
            names[at] = std::move(names[from]);
            nameExts[at] = std::move(nameExts[from]);
            at = from;
        }
        names[at] = std::move(name);
        nameExts[at] = std::move(ext);
    }
    size_t kept = 0;
    for (size_t first = 0; first < names.size();) {
        // The extensions of one base name follow each other, by code unit.
        size_t end = first + 1;
        while (end < names.size()) {
            // The names' texts lie in the order they were read, not this one.
            if (end + 8 < names.size())
                __builtin_prefetch(names[end + 8].constData());
            if (names[end] != names[first])
                break;
            ++end;
        }
        if (end - first > 1) {
            std::sort(nameExts.begin() + static_cast<std::ptrdiff_t>(first),
                      nameExts.begin() + static_cast<std::ptrdiff_t>(end));
        }
        const size_t groupStart = kept;
        for (size_t i = first; i < end; ++i) {
            // Two names whose bytes differ can read as one: that file counts once.
            if (kept > groupStart && nameExts[kept - 1] == nameExts[i])
                continue;
            if (kept != i) {
                names[kept] = std::move(names[i]);
                nameExts[kept] = std::move(nameExts[i]);
            }
            ++kept;
        }
        first = end;
    }
    names.resize(kept);
    nameExts.resize(kept);
    // The lists given keep their memory for the next scan.
    baseNames.clear();
    exts.clear();
    baseNames.swap(names);
    exts.swap(nameExts);
}

bool FolderHasPictures(const QString& folder, const CExtensionSet& filter)
{
    bool found = false;
    CExtensionCache exts(&filter);
    ForEachFolderEntry(folder, [&](const QString& name, const CFolderEntry&) {
        const qsizetype dot = name.lastIndexOf(u'.');
        found = dot >= 0 && dot + 1 < name.size() && !platform::IsWorkName(name) &&
                exts.Look(QStringView(name).mid(dot + 1)).accepted;
        return !found;
    });
    return found;
}

namespace folder_read_ahead {
namespace {

// A block of the picture files' base names as the listing gave them, one
// after another (each ends where `ends` says): however many names, the scan
// takes memory a block at a time rather than one piece per name, which on a
// thread of its own would take the process's memory map for writing at every
// page the heap grows by and hold up the interface thread's own use of
// memory meanwhile.
struct CNameBlock
{
    static constexpr size_t kNames = 4096;
    QByteArray bytes;
    std::vector<std::uint32_t> ends;
};

// Decodes the scan's names on a thread of its own, a block at a time, while
// the scan reads on, and adds each to the sorter, which makes its sort key
// then: the scan's time goes mostly to the system's listing, the decoding's
// to taking memory for the names and making their keys, and the two overlap.
class CNameDecoder
{
public:
    // Decodes into names (emptied first), in the order the blocks come.
    CNameDecoder(std::vector<QString>& names, CNaturalSorter& sorter, size_t estimate)
        : m_names(names), m_sorter(sorter)
    {
        m_names.clear();
        ReserveHuge(m_names, estimate);
        m_sorter.ClearAdded();
        m_sorter.Reserve(estimate);
        m_thread = std::thread([this] { Run(); });
    }
    ~CNameDecoder() { Finish(); }
    CNameDecoder(const CNameDecoder&) = delete;
    CNameDecoder& operator=(const CNameDecoder&) = delete;

    void Hand(CNameBlock block) { Post(std::move(block)); }
    // The scan starts over: the names decoded so far go.
    void Restart() { Post(std::nullopt); }

    // Returns once every block handed is decoded.
    void Finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_ready.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void Post(std::optional<CNameBlock> block)
    {
        {
            std::lock_guard lock(m_mutex);
            m_blocks.push_back(std::move(block));
        }
        m_ready.notify_one();
    }

    void Run()
    {
        for (;;) {
            std::optional<CNameBlock> block;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_blocks.empty() || m_finished; });
                if (m_blocks.empty())
                    return;
                block = std::move(m_blocks.front());
                m_blocks.pop_front();
            }
            if (!block) {
                m_names.clear();
                m_sorter.ClearAdded();
                continue;
            }
            const QByteArrayView bytes(block->bytes);
            std::uint32_t begin = 0;
            for (const std::uint32_t end : block->ends) {
                m_names.push_back(platform::DecodePath(bytes.sliced(begin, end - begin)));
                m_sorter.Add(m_names.back());
                begin = end;
            }
        }
    }

    std::vector<QString>& m_names;
    CNaturalSorter& m_sorter;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    // A block of names, or none where the scan started over.
    std::deque<std::optional<CNameBlock>> m_blocks;
    bool m_finished = false;
    std::thread m_thread;
};

// ScanFolderEntries with the names handed to a decoder a block at a time,
// and the companions met; the extensions go to exts.
bool ScanFolderEntryBlocks(const QString& folder, const CExtensionSet* filter,
                           QStringList* fontFiles, CNameDecoder& decoder,
                           std::vector<QString>& exts, QStringList* subfolders,
                           CCompanionListing& companions, size_t estimate)
{
    exts.clear();
    ReserveHuge(exts, estimate);
    CNameBlock block;
    const auto startBlock = [&block] {
        block = {};
        // Room for names of 16 bytes on the average; longer ones grow it.
        block.bytes.reserve(CNameBlock::kNames * 16);
        block.ends.reserve(CNameBlock::kNames);
    };
    startBlock();
    const bool typesListed = ScanFolderWith(
        folder, filter, fontFiles, subfolders,
        [&](QByteArrayView baseName, const QString& ext) {
            block.bytes.append(baseName);
            block.ends.push_back(static_cast<std::uint32_t>(block.bytes.size()));
            exts.push_back(ext);
            if (block.ends.size() == CNameBlock::kNames) {
                decoder.Hand(std::move(block));
                startBlock();
            }
        },
        [&] {
            startBlock();
            exts.clear();
            decoder.Restart();
        },
        &companions);
    if (!block.ends.empty())
        decoder.Hand(std::move(block));
    return typesListed;
}

struct ReadAhead
{
    std::mutex mutex; // Start, Take and Drop
    std::thread thread;
    QString folder;
    CExtensionSet filter;
    // Written by the thread, read after it was joined.
    bool trusted = false;
    FolderStamp stamp;
    std::vector<QString> baseNames;
    std::vector<QString> exts;
    QStringList fonts;
    CCompanionListing companions;

    void JoinAndForget()
    {
        if (thread.joinable())
            thread.join();
        folder.clear();
        filter.clear();
        trusted = false;
        baseNames = {};
        exts = {};
        fonts = {};
        companions = {};
    }
};

// The companions of the last read taken, until asked for.
struct KeptCompanions
{
    std::mutex mutex;
    QString folder;
    FolderStamp stamp;
    CCompanionListing listing;

    void Keep(const QString& keptFolder, const FolderStamp& keptStamp, CCompanionListing kept)
    {
        std::lock_guard lock(mutex);
        folder = keptFolder;
        stamp = keptStamp;
        listing = std::move(kept);
    }

    void Forget()
    {
        std::lock_guard lock(mutex);
        folder.clear();
        listing = {};
    }
};

ReadAhead& TheReadAhead()
{
    static ReadAhead readAhead;
    return readAhead;
}

KeptCompanions& TheKeptCompanions()
{
    static KeptCompanions kept;
    return kept;
}

} // namespace

void Start(const QString& folder, const CExtensionSet& filter)
{
    ReadAhead& r = TheReadAhead();
    std::lock_guard lock(r.mutex);
    r.JoinAndForget();
    if (folder.isEmpty())
        return;
    r.folder = folder;
    r.filter = filter;
    // The folder tree asks for the start folder's sub-folders while this runs.
    listed_subfolders::Expect(folder);
    r.thread = std::thread([&r, folder, filter] {
        FolderStamp before;
        if (!StampFolder(folder, before) || ChangedTooRecently(before)) {
            listed_subfolders::Publish(folder, nullptr, {});
            return;
        }
        CScanList scanned;
        CNaturalSorter sorter;
        QStringList subfolders;
        const size_t estimate = EntriesForFolder(folder);
        CNameDecoder decoder(scanned.baseNames, sorter, estimate);
        const bool typesListed = ScanFolderEntryBlocks(
            folder, &filter, &r.fonts, decoder, scanned.exts, &subfolders, r.companions, estimate);
        // The tree need not wait for the sort.
        listed_subfolders::Publish(folder, typesListed ? &before : nullptr, std::move(subfolders));
        decoder.Finish();
        SortScanList(scanned, sorter, r.baseNames, r.exts);
        FolderStamp after;
        r.trusted = StampFolder(folder, after) && after == before;
        r.stamp = before;
    });
}

bool Take(const QString& folder, const CExtensionSet& filter, std::vector<QString>& baseNames,
          std::vector<QString>& exts, QStringList* fontFiles)
{
    ReadAhead& r = TheReadAhead();
    std::lock_guard lock(r.mutex);
    if (r.folder.isEmpty())
        return false;
    // Another list, or another folder first: the read stays for its own list,
    // whether or not it has ended by then; dropping it only when it had ended
    // would make the start's own list read the folder again or not by chance.
    if (r.folder != folder || r.filter != filter)
        return false;
    if (r.thread.joinable())
        r.thread.join();
    FolderStamp now;
    const bool fit = r.trusted && StampFolder(folder, now) && now == r.stamp;
    if (fit) {
        baseNames.swap(r.baseNames);
        exts.swap(r.exts);
        if (fontFiles)
            *fontFiles += r.fonts;
        TheKeptCompanions().Keep(folder, r.stamp, std::move(r.companions));
    }
    r.JoinAndForget();
    return fit;
}

bool TakeCompanions(const QString& folder, const FolderStamp& now, CCompanionListing& listing)
{
    KeptCompanions& k = TheKeptCompanions();
    std::lock_guard lock(k.mutex);
    const bool fit = !k.folder.isEmpty() && k.folder == folder && k.stamp == now;
    if (fit)
        listing = std::move(k.listing);
    k.folder.clear();
    k.listing = {};
    return fit;
}

void Drop()
{
    ReadAhead& r = TheReadAhead();
    std::lock_guard lock(r.mutex);
    r.JoinAndForget();
    TheKeptCompanions().Forget();
}

} // namespace folder_read_ahead

CScanMap ScanFolderFiles(const QString& folder, const CExtensionSet* filter, QStringList* fontFiles)
{
    CScanMap map;
    CScanList scanned;
    ScanFolderEntries(folder, filter, fontFiles, scanned);
    for (size_t i = 0; i < scanned.baseNames.size(); ++i)
        map[std::move(scanned.baseNames[i])].insert(std::move(scanned.exts[i]));
    return map;
}

CPhotoList::CPhotoList()
{
    Clear();
}

CPhotoList::~CPhotoList()
{
    if (m_backgroundLoad.joinable())
        m_backgroundLoad.join();
    StopWatching();
}

ScopeState CPhotoList::GetScopeState()
{
    std::lock_guard lock(m_lock);
    ScopeState state;
    state.pictureCount = GetCount();
    state.selectedCount = GetSelectedCount();
    if (GetCurrent() != 0)
        state.currentFileName = GetCurrentFileName();
    state.currentMarked = LookUpCurrentMark() != 0;
    return state;
}

int CPhotoList::GetCount() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_baseNames.size());
}

QString CPhotoList::GetFolder() const
{
    std::lock_guard lock(m_lock);
    return m_folder;
}

QString CPhotoList::GetBaseName(int index) const
{
    std::lock_guard lock(m_lock);
    if (index < 1 || index > static_cast<int>(m_baseNames.size()))
        return {};
    return m_baseNames[index - 1];
}

QString CPhotoList::GetExt(int index) const
{
    std::lock_guard lock(m_lock);
    if (index < 1 || index > static_cast<int>(m_exts.size()))
        return {};
    return m_exts[index - 1];
}

QString CPhotoList::GetFileName(int index) const
{
    std::lock_guard lock(m_lock);
    if (index < 1 || index > static_cast<int>(m_baseNames.size()))
        return {};
    return m_baseNames[index - 1] + u'.' + m_exts[index - 1];
}

QString CPhotoList::GetFilePath(int index) const
{
    std::lock_guard lock(m_lock);
    return PathOf(index);
}

QString CPhotoList::PathOf(int index) const
{
    if (index < 1 || index > static_cast<int>(m_baseNames.size()))
        return {};
    return JoinFolderPath(m_folder, m_baseNames[index - 1] + u'.' + m_exts[index - 1]);
}

unsigned CPhotoList::GetMark(int index) const
{
    std::lock_guard lock(m_lock);
    if (index < 1 || index > static_cast<int>(m_marks.size()))
        return 0;
    return m_marks[index - 1];
}

void CPhotoList::SetMark(int index, unsigned mark, const platform::CKnownFile* seen)
{
    std::lock_guard lock(m_lock);
    if (index < 1 || index > static_cast<int>(m_marks.size()))
        return;
    const bool shown = seen && seen->path == PathOf(index);
    SetMarkLocked(std::size_t(index - 1), mark, shown ? &seen->stamp : nullptr);
}

void CPhotoList::SetMarkLocked(std::size_t i, unsigned mark, const platform::CFileStamp* seen)
{
    const QString name = m_baseNames[i] + u'.' + m_exts[i];
    if (mark == 0)
        m_markedFiles.remove(name);
    else if (seen)
        m_markedFiles.insert(name, *seen);
    else if (m_marks[i] == 0 || !m_markedFiles.contains(name))
        m_markedFiles.insert(name, platform::CFileStamp::Of(PathOf(int(i) + 1)));
    m_marks[i] = mark;
}

platform::CKnownFile CPhotoList::GetMarkedFile(int index) const
{
    std::lock_guard lock(m_lock);
    const QString path = PathOf(index);
    if (path.isEmpty())
        return {};
    const auto found = m_markedFiles.constFind(m_baseNames[index - 1] + u'.' + m_exts[index - 1]);
    if (m_marks[index - 1] == 0 || found == m_markedFiles.constEnd())
        return platform::CKnownFile::Of(path);
    return {path, *found};
}

std::vector<platform::CKnownFile> CPhotoList::GetMarkedFiles() const
{
    std::lock_guard lock(m_lock);
    std::vector<platform::CKnownFile> files;
    for (int i = 1; i <= static_cast<int>(m_marks.size()); ++i)
        if (m_marks[i - 1] != 0)
            files.push_back(GetMarkedFile(i));
    return files;
}

void CPhotoList::FollowOwnWrite(const QString& path, const platform::CFileStamp& before,
                                const platform::CFileStamp& after)
{
    std::lock_guard lock(m_lock);
    const QString name = path.section(u'/', -1);
    const auto marked = m_markedFiles.find(name);
    if (marked == m_markedFiles.end() || JoinFolderPath(m_folder, name) != path ||
        !(*marked == before))
        return;
    *marked = after;
}

void CPhotoList::SetBaseName(int index, const QString& baseName)
{
    std::lock_guard lock(m_lock);
    if (index < 1 || index > static_cast<int>(m_baseNames.size()))
        return;
    // The program renamed the file itself: a mark follows it while it is
    // the file marked.
    const auto marked = m_markedFiles.constFind(m_baseNames[index - 1] + u'.' + m_exts[index - 1]);
    const std::optional<platform::CFileStamp> before =
        marked != m_markedFiles.constEnd() ? std::optional(*marked) : std::nullopt;
    if (before)
        m_markedFiles.erase(marked);
    m_baseNames[index - 1] = baseName;
    if (before) {
        const platform::CFileStamp now = platform::CFileStamp::Of(PathOf(index));
        m_markedFiles.insert(baseName + u'.' + m_exts[index - 1],
                             now.IsSameFileAs(*before) ? now : *before);
    }
}

int CPhotoList::GetCurrent() const
{
    std::lock_guard lock(m_lock);
    return m_current;
}

QString CPhotoList::GetCurrentBaseName()
{
    std::lock_guard lock(m_lock);
    if (m_current != 0)
        m_currentBaseName = m_baseNames[m_current - 1];
    return m_currentBaseName;
}

QString CPhotoList::GetCurrentExt()
{
    std::lock_guard lock(m_lock);
    if (m_current != 0)
        m_currentExt = m_exts[m_current - 1];
    return m_currentExt;
}

QString CPhotoList::GetCurrentFileName()
{
    std::lock_guard lock(m_lock);
    return GetCurrentBaseName() + u'.' + GetCurrentExt();
}

QString CPhotoList::GetCurrentPath()
{
    std::lock_guard lock(m_lock);
    return JoinFolderPath(m_folder, GetCurrentFileName());
}

bool CPhotoList::SetCurrent(int index)
{
    std::lock_guard lock(m_lock);
    const int count = static_cast<int>(m_baseNames.size());
    m_current = (index >= 1 && index <= count) ? index : count;
    return true;
}

int CPhotoList::GetSelectedCount() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(
        std::count_if(m_marks.begin(), m_marks.end(), [](unsigned mark) { return mark != 0; }));
}

void CPhotoList::SetAllMarks(unsigned mark)
{
    std::lock_guard lock(m_lock);
    if (mark == 0) {
        std::fill(m_marks.begin(), m_marks.end(), 0);
        m_markedFiles.clear();
        return;
    }
    for (size_t i = 0; i < m_marks.size(); ++i)
        SetMarkLocked(i, mark);
}

void CPhotoList::InvertMarks()
{
    std::lock_guard lock(m_lock);
    for (size_t i = 0; i < m_marks.size(); ++i)
        SetMarkLocked(i, m_marks[i] ? 0 : 1);
}

void CPhotoList::SelectByNames(const std::set<QString>& fileNames)
{
    std::lock_guard lock(m_lock);
    for (size_t i = 0; i < m_baseNames.size(); ++i) {
        if (fileNames.count(m_baseNames[i] + u'.' + m_exts[i]))
            SetMarkLocked(i, 1);
    }
}

CPhotoList::Contents CPhotoList::GetContents() const
{
    std::lock_guard lock(m_lock);
    Contents contents;
    contents.folder = m_folder;
    contents.baseNames = QStringList(m_baseNames.begin(), m_baseNames.end());
    contents.exts = QStringList(m_exts.begin(), m_exts.end());
    contents.marks = m_marks;
    contents.current = m_current;
    return contents;
}

int CPhotoList::IndexNow(const Contents& contents, int index) const
{
    std::lock_guard lock(m_lock);
    if (contents.folder != m_folder || index < 1 || index > contents.baseNames.size())
        return 0;
    // Another program may have taken the file away since the last read, which
    // only flags the list: a choice lands on no entry that the steps skip.
    const int found = IndexOfLocked(contents.baseNames[index - 1], contents.exts[index - 1]);
    return found != 0 && EntryFileExists(found) ? found : 0;
}

void CPhotoList::SetMarksNow(const Contents& contents, const std::vector<unsigned>& marks)
{
    std::lock_guard lock(m_lock);
    if (contents.folder != m_folder)
        return;
    QHash<QString, unsigned> byName;
    const qsizetype count = std::min(qsizetype(marks.size()), contents.baseNames.size());
    for (qsizetype i = 0; i < count; ++i)
        byName.insert(contents.baseNames[i] + u'.' + contents.exts[i], marks[i]);
    for (size_t i = 0; i < m_baseNames.size(); ++i) {
        const auto found = byName.constFind(m_baseNames[i] + u'.' + m_exts[i]);
        if (found != byName.constEnd())
            SetMarkLocked(i, *found);
    }
}

void CPhotoList::Clear()
{
    std::lock_guard lock(m_lock);
    m_current = 0;
    m_folder.clear();
    m_baseNames.clear();
    m_exts.clear();
    m_marks.clear();
    m_markedFiles.clear();
    m_filter.clear();
    m_listedFilter.clear();
}

void CPhotoList::SetPictureFilter()
{
    std::lock_guard lock(m_lock);
    m_filter.clear();
    for (const QString& ext : PictureExtensions())
        m_filter.insert(ext);
    for (const QString& ext : RawExtensions())
        m_filter.insert(ext);
}

void CPhotoList::SetExtensionFilter(const CExtensionSet& filter)
{
    std::lock_guard lock(m_lock);
    m_filter.clear();
    for (const QString& ext : filter)
        m_filter.insert(ext.toLower());
}

CExtensionSet CPhotoList::GetExtensionFilter() const
{
    std::lock_guard lock(m_lock);
    return m_filter;
}

void CPhotoList::AddExtension(const QString& ext)
{
    std::lock_guard lock(m_lock);
    if (!ext.isEmpty())
        m_filter.insert(ext.toLower());
}

unsigned CPhotoList::GetReadCount() const
{
    std::lock_guard lock(m_lock);
    return m_reads;
}

bool CPhotoList::ListsRawAsPictures() const
{
    std::lock_guard lock(m_lock);
    const QStringList& raw = RawExtensions();
    return std::all_of(raw.begin(), raw.end(),
                       [&](const QString& ext) { return m_listedFilter.count(ext) != 0; });
}

void CPhotoList::WatchFolder(const QString& folder)
{
    std::lock_guard lock(m_lock);
    m_folder = folder;
    if (m_watching) {
        StopWatching();
        StartWatcher();
    }
}

void CPhotoList::StartWatching()
{
    std::lock_guard lock(m_lock);
    if (!m_watching)
        StartWatcher();
}

void CPhotoList::StartWatcher()
{
    // A watch that cannot be set up still counts as wanted, so that the list
    // works on without change notices until another folder is watched.
    m_watching = true;
    m_changed = false;
    m_watcher.Start(m_folder, [this] {
        if (!m_watching)
            return;
        m_changed = true;
        std::lock_guard lock(m_handlerLock);
        if (m_changeHandler)
            m_changeHandler();
    });
}

bool CPhotoList::TakeChangeLocked()
{
    const bool changed = m_changed || (m_watching && m_watcher.HasUnhandledNotices());
    m_changed = false;
    return changed;
}

void CPhotoList::SetChangeHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_handlerLock);
    m_changeHandler = std::move(handler);
}

bool CPhotoList::StopWatching()
{
    if (m_watching) {
        m_watching = false;
        m_watcher.Stop();
    }
    m_watching = false;
    return true;
}

bool CPhotoList::Load(QStringList* fontFiles)
{
    std::lock_guard lock(m_lock);
    return LoadLocked(fontFiles);
}

void CPhotoList::LoadInBackground(std::function<void(bool, const QStringList&)> done)
{
    if (m_backgroundLoad.joinable())
        m_backgroundLoad.join();
    std::promise<void> held;
    std::future<void> heldNow = held.get_future();
    m_backgroundLoad = std::thread([this, &held, done = std::move(done)] {
        std::lock_guard lock(m_lock);
        held.set_value();
        QStringList fonts;
        const bool pictures = LoadLocked(&fonts);
        if (done)
            done(pictures, fonts);
    });
    // Returns only once the list is held: a use right after this waits.
    heldNow.wait();
}

bool CPhotoList::LoadLocked(QStringList* fontFiles)
{
    m_current = 0;
    // Marks belong to their folder: a re-read keeps them by exact name,
    // another folder starts with none.
    QSet<QString> marked;
    for (size_t i = 0; i < m_baseNames.size() && m_listedFolder == m_folder; ++i) {
        if (m_marks[i])
            marked.insert(m_baseNames[i] + u'.' + m_exts[i]);
    }
    m_listedFolder = m_folder;
    m_listedFilter = m_filter;
    ++m_reads;
    // The old names go first, so that the scan reuses their memory.
    ReleaseNames(m_baseNames);
    m_exts.clear();
    if (!folder_read_ahead::Take(m_folder, m_filter, m_baseNames, m_exts, fontFiles)) {
        // The sub-folders met on the way are kept for the folder tree.
        FolderStamp before;
        const bool stamped = StampFolder(m_folder, before) && !ChangedTooRecently(before);
        QStringList subfolders;
        const bool typesListed = ScanFolderEntries(m_folder, &m_filter, fontFiles, m_scan,
                                                   stamped ? &subfolders : nullptr);
        if (stamped && typesListed)
            listed_subfolders::Publish(m_folder, &before, std::move(subfolders));
        SortScanList(m_scan, m_sorter, m_baseNames, m_exts);
    }
    m_marks.assign(m_baseNames.size(), 0);
    if (!marked.empty()) {
        for (size_t i = 0; i < m_baseNames.size(); ++i)
            m_marks[i] = marked.contains(m_baseNames[i] + u'.' + m_exts[i]) ? 1 : 0;
    }
    // A marked file keeps what it was when marked; one no longer listed
    // takes its mark along.
    for (auto it = m_markedFiles.begin(); it != m_markedFiles.end();)
        it = marked.contains(it.key()) ? std::next(it) : m_markedFiles.erase(it);
    m_current = m_baseNames.empty() ? 0 : 1;
    return !m_baseNames.empty();
}

int CPhotoList::Refresh()
{
    std::lock_guard lock(m_lock);
    return RefreshLocked();
}

int CPhotoList::RefreshLocked()
{
    const QString baseName = GetCurrentBaseName();
    const QString ext = GetCurrentExt();
    if (!LoadLocked(nullptr))
        return 0;
    for (int i = static_cast<int>(m_baseNames.size()); i >= 1; --i) {
        if (m_baseNames[i - 1] == baseName && m_exts[i - 1] == ext) {
            m_current = i;
            return 1;
        }
    }
    m_current = 1;
    return 2;
}

bool CPhotoList::FindEntry(const QString& baseName, const QString& ext)
{
    std::lock_guard lock(m_lock);
    return FindEntryLocked(baseName, ext);
}

bool CPhotoList::FindEntryLocked(const QString& baseName, const QString& ext)
{
    // Names that differ only in case are different files here: only the
    // exact name is this picture.
    const int found = IndexOfLocked(baseName, ext);
    if (found == 0)
        return false;
    m_current = found;
    return true;
}

int CPhotoList::IndexOfLocked(const QString& baseName, const QString& ext) const
{
    for (size_t i = 0; i < m_baseNames.size(); ++i) {
        if (m_baseNames[i] == baseName && m_exts[i] == ext)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int CPhotoList::FindIndex(const QString& fileName) const
{
    std::lock_guard lock(m_lock);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? 0 : IndexOfLocked(fileName.left(dot), fileName.mid(dot + 1));
}

bool CPhotoList::EntryFileExists(int index) const
{
    return PathExists(PathOf(index));
}

void CPhotoList::EraseEntry(int index)
{
    m_markedFiles.remove(m_baseNames[index - 1] + u'.' + m_exts[index - 1]);
    m_baseNames.erase(m_baseNames.begin() + (index - 1));
    m_exts.erase(m_exts.begin() + (index - 1));
    m_marks.erase(m_marks.begin() + (index - 1));
}

int CPhotoList::RemoveEntry(int index)
{
    std::lock_guard lock(m_lock);
    const int count = static_cast<int>(m_baseNames.size());
    if (index < 1 || index > count)
        return m_baseNames.empty() ? 2 : 0;
    if (index == m_current)
        return RemoveCurrentEntry() == 2 ? 2 : 0;
    EraseEntry(index);
    // The current picture stays current: entries after the removed one move up.
    if (index < m_current)
        --m_current;
    return m_baseNames.empty() ? 2 : 0;
}

int CPhotoList::RemoveCurrentEntry()
{
    std::lock_guard lock(m_lock);
    const int count = static_cast<int>(m_baseNames.size());
    int found = 0;
    for (int i = m_current + 1; i <= count && found == 0; ++i) {
        if (EntryFileExists(i))
            found = i;
    }
    for (int i = m_current - 1; i >= 1 && found == 0; --i) {
        if (EntryFileExists(i))
            found = i;
    }
    if (found == 0) {
        m_current = 0;
        m_baseNames.clear();
        m_exts.clear();
        m_marks.clear();
        m_markedFiles.clear();
        platform::Beep();
        return 2;
    }
    const QString baseName = m_baseNames[found - 1];
    const QString ext = m_exts[found - 1];
    LoadLocked(nullptr);
    m_current = 0;
    if (FindEntryLocked(baseName, ext))
        return 1;
    platform::Beep();
    return 2;
}

bool CPhotoList::PickRandomEntry(QString& folder, QString& baseName, QString& ext)
{
    std::unique_lock lock(m_lock);
    if (m_baseNames.empty()) {
        LoadLocked(nullptr);
        return false;
    }
    m_randomIndex = RandomBelow(static_cast<int>(m_baseNames.size())) + 1;
    if (!EntryFileExists(m_randomIndex)) {
        // The draw reads the folder again for itself: the current picture,
        // which the viewer may show, stays current.
        if (RefreshLocked() == 0)
            return false;
        m_randomIndex = RandomBelow(static_cast<int>(m_baseNames.size())) + 1;
    }
    folder = m_folder;
    baseName = m_baseNames[m_randomIndex - 1];
    ext = m_exts[m_randomIndex - 1];
    return true;
}

int CPhotoList::GetRandomIndex() const
{
    std::lock_guard lock(m_lock);
    return m_randomIndex;
}

int CPhotoList::AddScannedEntry(CScanMap& map, const QString& baseName, const QString& ext)
{
    if (!baseName.isEmpty() && !ext.isEmpty()) {
        map[baseName].insert(ext);
        return 1;
    }
    std::lock_guard lock(m_lock);
    for (const auto& [name, exts] : map) {
        for (const QString& e : exts) {
            m_baseNames.push_back(name);
            m_exts.push_back(e);
            m_marks.push_back(0);
        }
    }
    map.clear();
    m_listedFolder = m_folder;
    m_listedFilter = m_filter;
    ++m_reads;
    m_current = m_baseNames.empty() ? 0 : 1;
    return m_current;
}

std::unique_ptr<CPhotoList> CPhotoList::CloneToFolder(const QString& destination, bool onlySelected,
                                                      bool onlyCurrent)
{
    std::lock_guard lock(m_lock);
    if (!destination.isEmpty() && !platform::PathExists(destination) &&
        !platform::MakeFolder(destination))
        return nullptr;
    auto list = std::make_unique<CPhotoList>();
    list->WatchFolder(destination.isEmpty() ? m_folder : destination);
    list->SetExtensionFilter(m_filter);
    list->m_listedFolder = list->m_folder;
    list->m_listedFilter = m_listedFilter;
    const auto copyTo = [&](int index) {
        if (destination.isEmpty())
            return true;
        const QString target =
            JoinFolderPath(destination, m_baseNames[index - 1] + u'.' + m_exts[index - 1]);
        return platform::CopyFile(PathOf(index), target, false);
    };
    if (!onlyCurrent) {
        for (int i = 1; i <= static_cast<int>(m_baseNames.size()); ++i) {
            if (onlySelected && m_marks[i - 1] == 0)
                continue;
            if (!copyTo(i))
                continue;
            list->m_baseNames.push_back(m_baseNames[i - 1]);
            list->m_exts.push_back(m_exts[i - 1]);
            list->m_marks.push_back(onlySelected ? 0 : m_marks[i - 1]);
            list->m_current = 1;
        }
        return list;
    }
    if (m_current == 0 || !copyTo(m_current))
        return list;
    CScanMap map;
    list->AddScannedEntry(map, m_baseNames[m_current - 1], m_exts[m_current - 1]);
    list->AddScannedEntry(map);
    return list;
}

int CPhotoList::GetPageStep() const
{
    const int count = GetCount();
    return count >= 60 ? count / 10 : 5;
}

// A step that ends on the picture it began from beeps.
int CPhotoList::MoveResult(const QString& before) const
{
    if (PathOf(m_current) == before) {
        platform::Beep();
        return kNoMove;
    }
    return kMoved;
}

int CPhotoList::StepEnd(bool last)
{
    std::lock_guard lock(m_lock);
    const QString before = PathOf(m_current);
    if (TakeChangeLocked())
        LoadLocked(nullptr);
    if (m_baseNames.empty()) {
        m_current = 0;
        platform::Beep();
        return kNothing;
    }
    m_current = last ? static_cast<int>(m_baseNames.size()) : 1;
    return MoveResult(before);
}

int CPhotoList::GoFirst()
{
    return StepEnd(false);
}

int CPhotoList::GoLast()
{
    return StepEnd(true);
}

int CPhotoList::StepNext(bool forward)
{
    std::lock_guard lock(m_lock);
    if (m_current == 0)
        return kNothing;
    const QString before = PathOf(m_current);
    const int count = static_cast<int>(m_baseNames.size());
    int found = 0;
    if (forward) {
        for (int i = m_current + 1; i <= count && found == 0; ++i)
            found = EntryFileExists(i) ? i : 0;
        for (int i = m_current; i >= 1 && found == 0; --i)
            found = EntryFileExists(i) ? i : 0;
    } else {
        for (int i = m_current - 1; i >= 1 && found == 0; --i)
            found = EntryFileExists(i) ? i : 0;
        for (int i = m_current; i <= count && found == 0; ++i)
            found = EntryFileExists(i) ? i : 0;
    }
    if (found == 0)
        return forward ? GoLast() : GoFirst();
    if (TakeChangeLocked()) {
        // The entry is found again by name in the reloaded list.
        const QString baseName = m_baseNames[found - 1];
        const QString ext = m_exts[found - 1];
        LoadLocked(nullptr);
        m_current = 0;
        if (m_baseNames.empty()) {
            platform::Beep();
            return kNothing;
        }
        // When the picture vanished during the reload, its old place is taken
        // instead, so that something is current while the list is not empty.
        if (!FindEntryLocked(baseName, ext))
            m_current = std::min(found, static_cast<int>(m_baseNames.size()));
    } else {
        m_current = found;
    }
    return MoveResult(before);
}

int CPhotoList::GoNext()
{
    return StepNext(true);
}

int CPhotoList::GoPrev()
{
    return StepNext(false);
}

int CPhotoList::PageNext()
{
    std::lock_guard lock(m_lock);
    const int step = GetPageStep();
    const int result = GoNext();
    if (result != kMoved) {
        platform::Beep();
        return result;
    }
    m_current = std::min(m_current + (step - 1), static_cast<int>(m_baseNames.size()));
    return kMoved;
}

int CPhotoList::PagePrev()
{
    std::lock_guard lock(m_lock);
    const int step = GetPageStep();
    const int result = GoPrev();
    if (result != kMoved) {
        platform::Beep();
        return result;
    }
    m_current = std::max(m_current - (step - 1), 1);
    return kMoved;
}

int CPhotoList::GoRandom()
{
    std::lock_guard lock(m_lock);
    if (m_baseNames.empty())
        return kNothing;
    m_current = RandomBelow(static_cast<int>(m_baseNames.size())) + 1;
    return GoNext();
}

int CPhotoList::GoNextSelected()
{
    std::lock_guard lock(m_lock);
    const int count = static_cast<int>(m_marks.size());
    for (int i = m_current + 1; i <= count; ++i) {
        if (m_marks[i - 1]) {
            m_current = i;
            return kMoved;
        }
    }
    return LookUpCurrentMark() ? kNoMove : kNothing;
}

unsigned CPhotoList::LookUpCurrentMark()
{
    std::lock_guard lock(m_lock);
    if (m_current != 0)
        m_rememberedMark = m_marks[m_current - 1];
    return m_rememberedMark;
}

int CPhotoList::GoPrevSelected()
{
    std::lock_guard lock(m_lock);
    for (int i = m_current - 1; i >= 1; --i) {
        if (m_marks[i - 1]) {
            m_current = i;
            return kMoved;
        }
    }
    return LookUpCurrentMark() ? kNoMove : kNothing;
}

int CPhotoList::GoFirstSelected()
{
    return GoMarkedFrom(1, 1);
}

int CPhotoList::GoLastSelected()
{
    std::lock_guard lock(m_lock);
    return GoMarkedFrom(static_cast<int>(m_marks.size()), -1);
}

// Moves to the first marked picture met from `from` in steps of `step`.
int CPhotoList::GoMarkedFrom(int from, int step)
{
    std::lock_guard lock(m_lock);
    const int count = static_cast<int>(m_marks.size());
    for (int i = from; i >= 1 && i <= count; i += step) {
        if (m_marks[i - 1]) {
            if (i == m_current)
                return kNoMove;
            m_current = i;
            return kMoved;
        }
    }
    return kNothing;
}

int CPhotoList::GoNearestUnselected()
{
    std::lock_guard lock(m_lock);
    const int count = static_cast<int>(m_marks.size());
    for (int i = m_current + 1; i <= count; ++i) {
        if (m_marks[i - 1] == 0) {
            m_current = i;
            return kMoved;
        }
    }
    for (int i = std::min(m_current - 1, count); i >= 1; --i) {
        if (m_marks[i - 1] == 0) {
            m_current = i;
            return kMoved;
        }
    }
    return kNothing;
}

bool CPhotoList::HasRawFile(int scope) const
{
    std::lock_guard lock(m_lock);
    for (int i = 1; i <= static_cast<int>(m_exts.size()); ++i) {
        if (scope == 1 && i != m_current)
            continue;
        if (scope == 2 && m_marks[i - 1] == 0)
            continue;
        if (IsRawFileName(m_exts[i - 1]))
            return true;
    }
    return false;
}

int CPhotoList::FindNextByInitial(char letter)
{
    std::lock_guard lock(m_lock);
    if (TakeChangeLocked()) {
        // A picture that appeared since the last step is found by its letter
        // too; the search goes on from the current picture, found again by
        // name (none is current when it vanished meanwhile).
        const QString baseName = m_current > 0 ? m_baseNames[m_current - 1] : QString();
        const QString ext = m_current > 0 ? m_exts[m_current - 1] : QString();
        LoadLocked(nullptr);
        m_current = 0;
        if (!baseName.isEmpty())
            FindEntryLocked(baseName, ext);
    }
    const int count = static_cast<int>(m_baseNames.size());
    const auto matches = [&](int i) { return NameMatchesInitial(m_baseNames[i - 1], letter); };
    for (int i = m_current + 1; i <= count; ++i) {
        if (matches(i)) {
            m_current = i;
            return kMoved;
        }
    }
    for (int i = 1; i < m_current; ++i) {
        if (matches(i)) {
            m_current = i;
            return kMoved;
        }
    }
    return kNothing;
}

bool CPhotoList::GoNextUnformatted(const CExifInfo* info)
{
    std::lock_guard lock(m_lock);
    const int start = std::max(m_current, 1);
    for (int i = start; i <= static_cast<int>(m_baseNames.size()); ++i) {
        // The metadata belongs to the current picture: other pictures are
        // judged by their names alone.
        QString summary;
        QString detail;
        if (!GetNameInfo(i == m_current ? info : nullptr, m_baseNames[i - 1], summary, detail)) {
            m_current = i;
            return true;
        }
    }
    return false;
}

namespace {

// The summary or detail of a name; a name that is no formatted name has an
// empty summary and is its own detail.
QString NamePart(const QString& baseName, bool summaryPart)
{
    QString date;
    unsigned sequence = 0;
    QString summary;
    QString detail;
    if (!ParseFormattedName(baseName, date, sequence, summary, detail))
        ParseUndatedFormattedName(baseName, sequence, summary, detail);
    return summaryPart ? summary : detail;
}

} // namespace

bool CPhotoList::StepDifferent(bool forward, bool bySummary)
{
    std::lock_guard lock(m_lock);
    if (m_current == 0 || !IsFormattedName(m_baseNames[m_current - 1]))
        return false;
    const QString key = NamePart(m_baseNames[m_current - 1], bySummary);
    const int count = static_cast<int>(m_baseNames.size());
    const int step = forward ? 1 : -1;
    for (int i = m_current + step; i >= 1 && i <= count; i += step) {
        if (NamePart(m_baseNames[i - 1], bySummary) != key) {
            m_current = i;
            return true;
        }
    }
    return false;
}

bool CPhotoList::GoNextDifferentSummary()
{
    return StepDifferent(true, true);
}

bool CPhotoList::GoPrevDifferentSummary()
{
    return StepDifferent(false, true);
}

bool CPhotoList::GoNextDifferentDetail()
{
    return StepDifferent(true, false);
}

bool CPhotoList::GoPrevDifferentDetail()
{
    return StepDifferent(false, false);
}

bool CPhotoList::StepDay(bool forward, const CExifInfo* info)
{
    std::lock_guard lock(m_lock);
    if (m_current == 0)
        return false;
    const int count = static_cast<int>(m_baseNames.size());
    const int step = forward ? 1 : -1;
    QString key;
    unsigned sequence = 0;
    QString summary;
    QString detail;
    if (ParseFormattedName(m_baseNames[m_current - 1], key, sequence, summary, detail)) {
        // A name that is no formatted name keeps the day of the name before it.
        QString date;
        for (int i = m_current + step; i >= 1 && i <= count; i += step) {
            QString parsed;
            if (ParseFormattedName(m_baseNames[i - 1], parsed, sequence, summary, detail))
                date = parsed;
            if (date != key) {
                m_current = i;
                return true;
            }
        }
        return false;
    }
    if (!info || !GetShootingDateText(*info, key)) {
        const CExifInfo own(PathOf(m_current), false);
        GetShootingDateText(own, key);
    }
    if (key.isEmpty())
        return false;
    for (int i = m_current + step; i >= 1 && i <= count; i += step) {
        const CExifInfo other(PathOf(i), false);
        QString date;
        if (GetShootingDateText(other, date) && date != key) {
            m_current = i;
            return true;
        }
    }
    return false;
}

bool CPhotoList::GoNextDay(const CExifInfo* info)
{
    return StepDay(true, info);
}

bool CPhotoList::GoPrevDay(const CExifInfo* info)
{
    return StepDay(false, info);
}

bool CPhotoList::HasUnformattedNames()
{
    std::lock_guard lock(m_lock);
    if (m_current != 0 && IsFormattedName(m_baseNames[m_current - 1]))
        return false;
    const auto declined = m_declineCounts.find(m_folder);
    if (declined != m_declineCounts.end() && declined->second >= 3)
        return false;
    // The batch tools show this walk with a progress bar when they come.
    CAutoNamingVerdict verdict;
    for (int i = 1; i <= static_cast<int>(m_baseNames.size()); ++i) {
        if (!verdict.Add(CheckNameForAutoNaming(m_baseNames[i - 1], PathOf(i))))
            break;
    }
    return verdict.Result();
}

void CPhotoList::MarkFolderDeclined()
{
    std::lock_guard lock(m_lock);
    ++m_declineCounts[m_folder];
}

int CPhotoList::FindNamePosition(const QString& dateKey, unsigned sequence) const
{
    std::lock_guard lock(m_lock);
    return ::FindNamePosition(std::span<const QString>(m_baseNames), dateKey, sequence);
}
