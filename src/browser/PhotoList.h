#pragma once

#include "base/NaturalSort.h"
#include "base/PhotoScope.h"
#include "browser/ListedSubfolders.h"
#include "platform/FolderWatcher.h"
#include "platform/KnownFile.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class CExifInfo;
class CFolderEntry;

// Orders base names as every name list of the program is ordered: the
// natural order, and names that it holds equal by their code units, so that
// no two names are ever taken for one.
struct NaturalNameLess
{
    bool operator()(const QString& a, const QString& b) const;
};

// The result of one folder scan: base name -> its extensions (code-unit order).
using CScanMap = std::map<QString, std::set<QString>, NaturalNameLess>;
// Lower-case extensions without dot, ordered by code unit.
using CExtensionSet = std::set<QString>;

// The picture files of a folder scan, as two lists side by side.
struct CScanList
{
    std::vector<QString> baseNames;
    std::vector<QString> exts;
};

// Fills the list (emptied first, its memory kept) with the picture files the
// filter accepts (without a filter: the JPEG files), in the order the file
// system gives. With a font list, font files go there instead. With a
// sub-folder list, the names of the sub-folders (and links to folders) go
// there too; false when the listing did not tell every entry's type (the
// sub-folder list is then incomplete).
bool ScanFolderEntries(const QString& folder, const CExtensionSet* filter, QStringList* fontFiles,
                       CScanList& scanned, QStringList* subfolders = nullptr);
// Moves the scanned files into the two lists (emptied first) in the order of
// a CScanMap: by base name in NaturalNameLess order, then by extension; a
// file met twice is kept once. One sort by keys made beforehand, where the
// map compares names at every tree step. The scan list is left empty, with the
// memory the two lists had.
void SortScanList(CScanList& scanned, CNaturalSorter& sorter, std::vector<QString>& baseNames,
                  std::vector<QString>& exts);

// What the viewer's tags need of a folder's other files, from one listing:
// for each title, the extension of the first regular file of the listing
// named title + "." + an extension that is no picture's (a RAW file, a
// side-car), by the names' bytes; and whether an entry is named "PS".
struct CCompanionListing
{
    QHash<QString, QString> companions; // title -> extension
    bool backupEntry = false;

    // Takes one entry of the listing, in the listing's order: dot is where
    // its extension begins (-1 for none), ext that extension decoded and
    // picture whether it names a picture.
    void Note(const CFolderEntry& entry, qsizetype dot, const QString& ext, bool picture);
};

// A folder's list read on a thread of its own for the start-up: the start-up
// names the folder it opens on before the windows are made, and the photo
// list's first load of that folder takes the result. Taken at most once.
namespace folder_read_ahead {
// Starts the read of the folder (the pictures the filter accepts, in the
// photo list's order, and the font files); a read begun before is dropped
// first. The read begins at once, beside the making of the windows or the
// decode of the picture the start shows: the user waits for the list as much
// as for the window, and 100,000 names take longer to read than the window to
// show.
void Start(const QString& folder, const CExtensionSet& filter);
// Waits for the read and hands its result over when it is of this folder and
// filter and the folder has not changed since it began; false otherwise.
bool Take(const QString& folder, const CExtensionSet& filter, std::vector<QString>& baseNames,
          std::vector<QString>& exts, QStringList* fontFiles);
// The companions that the last read taken met on its way, handed over once,
// to the first asker, when of this folder as it still is (now: its stamp
// now): a folder of 100,000 files is then not listed a second time, on the
// interface's thread, right after its list comes in. False otherwise.
bool TakeCompanions(const QString& folder, const FolderStamp& now, CCompanionListing& listing);
// Waits for a read in progress and forgets it.
void Drop();
} // namespace folder_read_ahead

// Whether the folder holds a picture file the filter accepts: a scan without
// the sort.
bool FolderHasPictures(const QString& folder, const CExtensionSet& filter);

// Scans a folder: the picture files the filter accepts (without a filter:
// the JPEG files), ordered by base name. With a font list, font files go
// there instead of into the map.
CScanMap ScanFolderFiles(const QString& folder, const CExtensionSet* filter,
                         QStringList* fontFiles);

// True when the extension's last three characters name a font file type.
bool IsFontExt(const QString& ext);

// Joins a folder and a name; the root folder keeps its single slash.
QString JoinFolderPath(const QString& folder, const QString& name);

// The pictures of one folder in natural order, each with a selection mark,
// and a 1-based current position (0 = none). A watcher thread notices files
// appearing, vanishing or being renamed and sets the "changed" flag; the next
// navigation step reloads. Every operation may be called from any thread:
// one recursive lock guards the entries.
class CPhotoList
{
public:
    // Navigation results.
    static constexpr int kNoMove = 0;
    static constexpr int kMoved = 1;
    static constexpr int kNothing = 2;

    CPhotoList();
    virtual ~CPhotoList();
    CPhotoList(const CPhotoList&) = delete;
    CPhotoList& operator=(const CPhotoList&) = delete;

    // Entries, 1-based. Out-of-range indexes give empty texts.
    int GetCount() const;
    QString GetFolder() const;
    QString GetBaseName(int index) const;
    QString GetExt(int index) const;
    QString GetFileName(int index) const;
    QString GetFilePath(int index) const;
    unsigned GetMark(int index) const;
    // A mark holds the picture as it was when marked (seen: as the user saw
    // it, when it is this entry's file), and a step on the marked pictures
    // acts on that file only (GetMarkedFile).
    void SetMark(int index, unsigned mark, const platform::CKnownFile* seen = nullptr);
    // The marked entry's file as it was when marked; an unmarked one's as it
    // is now.
    platform::CKnownFile GetMarkedFile(int index) const;
    // Every marked entry's file as it was when marked, in list order.
    std::vector<platform::CKnownFile> GetMarkedFiles() const;
    // The program itself wrote the file at path: a mark that held the file
    // as it was before now holds the file written, so a later step on the
    // marks acts on it.
    void FollowOwnWrite(const QString& path, const platform::CFileStamp& before,
                        const platform::CFileStamp& after);
    // The entry's file was renamed to baseName (its extension stays).
    void SetBaseName(int index, const QString& baseName);
    int GetCurrent() const;
    QString GetCurrentBaseName();
    QString GetCurrentExt();
    QString GetCurrentFileName();
    QString GetCurrentPath();
    // An index outside 1..count makes the last entry current (0 when empty).
    bool SetCurrent(int index);
    int GetSelectedCount() const;
    // The entry of that exact file name (base name + "." + extension); 0 when none.
    int FindIndex(const QString& fileName) const;
    // What the scope radios of a batch dialog show of this list.
    ScopeState GetScopeState();
    // The current picture's mark, remembered for later; with no current
    // picture, the mark remembered last.
    unsigned LookUpCurrentMark();
    void SetAllMarks(unsigned mark);
    void InvertMarks();
    // Marks every entry whose file name (base name + "." + extension) is in the set.
    void SelectByNames(const std::set<QString>& fileNames);
    // A consistent copy of the folder, names, marks and current index.
    struct Contents
    {
        QString folder;
        QStringList baseNames;
        QStringList exts;
        std::vector<unsigned> marks;
        int current = 0;
    };
    Contents GetContents() const;
    // A choice made on an earlier copy of the list (a dialog's) applied to
    // the list as it is now, which a re-read may have changed meanwhile: each
    // picture is found again by its folder and exact file name, never by its
    // old position. The entry of the copy's picture at index, 0 when the list
    // no longer holds it or its file is gone (the list not read again yet).
    int IndexNow(const Contents& contents, int index) const;
    // The copy's marks set on the pictures found again; a picture the list
    // gained since keeps its mark.
    void SetMarksNow(const Contents& contents, const std::vector<unsigned>& marks);

    void Clear();
    // The picture and camera RAW extensions.
    void SetPictureFilter();
    void SetExtensionFilter(const CExtensionSet& filter);
    CExtensionSet GetExtensionFilter() const;
    // Admits one more extension (lower-cased) for the following loads.
    void AddExtension(const QString& ext);
    // How many times the entries were read: a copy of what their files held,
    // taken before, is to be checked again when it changed.
    unsigned GetReadCount() const;
    // Whether the entries were read with camera RAW files shown as pictures
    // of their own (the whole RAW list admitted, not one type admitted for a
    // file opened by name). A filter set later counts from the next read on:
    // until then the entries, and the rules that go with what they show,
    // stay as they were read.
    bool ListsRawAsPictures() const;

    void WatchFolder(const QString& folder);
    void StartWatching();
    bool StopWatching();
    bool IsWatching() const { return m_watching; }
    // Set by the watcher when the folder reported a change.
    bool IsChanged() const { return m_changed; }
    // Called on the watcher's thread right after it set the flag.
    void SetChangeHandler(std::function<void()> handler);

    // Re-reads the folder; the first entry becomes current. True when not empty.
    bool Load(QStringList* fontFiles = nullptr);
    // The same on a thread of its own, which holds the list until the read is
    // done: whoever uses the list meanwhile waits for it, so the read is never
    // seen half done, and a window that does not need the list goes on. done
    // is called on that thread with Load's result and the font files.
    void LoadInBackground(std::function<void(bool pictures, const QStringList& fontFiles)> done);
    // Reload and return to the same file: 1 found again, 2 gone (entry 1
    // current), 0 the folder is now empty.
    int Refresh();
    // Makes the entry of that exact name current (names that differ only in
    // letter case are other pictures). False when none.
    bool FindEntry(const QString& baseName, const QString& ext);
    bool SelectByName(const QString& baseName, const QString& ext)
    {
        return FindEntry(baseName, ext);
    }
    // 0 while entries remain, 2 when the list became empty; the current entry
    // goes through RemoveCurrentEntry.
    int RemoveEntry(int index);
    // Moves to the nearest neighbour whose file exists: 1, or 2 when none is left.
    int RemoveCurrentEntry();
    // A new list of copies (see the definition); null when the destination
    // folder cannot be created.
    std::unique_ptr<CPhotoList> CloneToFolder(const QString& destination, bool onlySelected,
                                              bool onlyCurrent);
    bool PickRandomEntry(QString& folder, QString& baseName, QString& ext);
    int GetRandomIndex() const;
    // With both names: adds the pair to the map, 1. With neither: appends the
    // map to the list and empties it; 1 when the list is not empty, else 0.
    int AddScannedEntry(CScanMap& map, const QString& baseName = {}, const QString& ext = {});

    // Navigation: kMoved, kNoMove (the end reached; beeps) or kNothing.
    int GoFirst();
    int GoLast();
    int GoPrev();
    int GoNext();
    int PagePrev();
    int PageNext();
    int GoRandom();
    int GoNextSelected();
    int GoPrevSelected();
    int GoFirstSelected();
    int GoLastSelected();
    int GoNearestUnselected();
    // The next picture, wrapping, whose name begins with the letter (upper
    // case; a leading Chinese character by its pinyin initial): 1, or 2 when none.
    int FindNextByInitial(char letter);
    // From the current picture on (the first with none current), the first
    // whose name gives no summary and detail.
    bool GoNextUnformatted(const CExifInfo* info);
    // The next / previous picture whose formatted-name summary / detail differs
    // from the current one's; false when the current name is not formatted.
    bool GoNextDifferentSummary();
    bool GoPrevDifferentSummary();
    bool GoNextDifferentDetail();
    bool GoPrevDifferentDetail();
    // The first picture of the next shooting day; backwards the last picture of
    // the previous one. info is the current picture's metadata, or null.
    bool GoNextDay(const CExifInfo* info);
    bool GoPrevDay(const CExifInfo* info);
    // Whether the rename command should offer automatic naming for the folder.
    bool HasUnformattedNames();
    // One more No to the automatic-naming question for the current folder.
    void MarkFolderDeclined();
    // The 1-based position where a name of the date key and number goes.
    int FindNamePosition(const QString& dateKey, unsigned sequence) const;
    // The page step: count / 10 from 60 pictures on, else 5.
    int GetPageStep() const;
    // 0 all pictures, 1 the current one, 2 the marked ones.
    bool HasRawFile(int scope) const;

private:
    bool LoadLocked(QStringList* fontFiles);
    bool FindEntryLocked(const QString& baseName, const QString& ext);
    int IndexOfLocked(const QString& baseName, const QString& ext) const;
    int RefreshLocked();
    bool EntryFileExists(int index) const;
    QString PathOf(int index) const;
    void EraseEntry(int index);
    // Sets entry i's (0-based) mark, keeping the identity of a newly marked
    // file (seen, else the file now) and forgetting an unmarked one's.
    void SetMarkLocked(std::size_t i, unsigned mark, const platform::CFileStamp* seen = nullptr);
    void StartWatcher();
    // Whether the folder changed since it was read, clearing the mark: told
    // by the watcher, or told by the kernel and not yet handed on (the
    // watcher lets a burst gather first), so that a step right after another
    // program's change goes by what the folder holds now.
    bool TakeChangeLocked();
    int StepNext(bool forward);
    int StepEnd(bool last);
    int MoveResult(const QString& before) const;
    int GoMarkedFrom(int from, int step);
    bool StepDifferent(bool forward, bool bySummary);
    bool StepDay(bool forward, const CExifInfo* info);

    mutable std::recursive_mutex m_lock;
    std::thread m_backgroundLoad; // started and joined on one thread
    platform::CFolderWatcher m_watcher;
    std::atomic<bool> m_watching{false};
    std::atomic<bool> m_changed{false};
    std::mutex m_handlerLock;
    std::function<void()> m_changeHandler;
    std::map<QString, int> m_declineCounts;
    QString m_folder;
    // The folder the entries and their marks were read from, and the filter
    // they were read with.
    QString m_listedFolder;
    CExtensionSet m_listedFilter;
    unsigned m_reads = 0;
    QString m_currentBaseName;
    QString m_currentExt;
    unsigned m_rememberedMark = 0;
    std::vector<QString> m_baseNames;
    std::vector<QString> m_exts;
    std::vector<unsigned> m_marks;
    // By file name, the marked files as they were when marked.
    QHash<QString, platform::CFileStamp> m_markedFiles;
    // The last scan's lists and sort buffers, kept for the next load.
    CScanList m_scan;
    CNaturalSorter m_sorter;
    int m_current = 0;
    CExtensionSet m_filter;
    int m_randomIndex = 0;
};
