#pragma once

#include "batch/BatchRunner.h"
#include "picture/PictureResize.h"

#include <QRect>
#include <QSize>

#include <cstdint>
#include <mutex>
#include <vector>

class CPhotoList;
class CPicture;

// Counts of a resize or recompress run, one slot per processor so that each
// worker writes only its own (the runner's thread number indexes them).
class CResizeJobStats
{
public:
    struct Slot
    {
        std::uint32_t done = 0;
        std::uint32_t smaller = 0;
        double bytesBefore = 0;
        double bytesAfter = 0;
    };

    CResizeJobStats() : m_slots(ProcessorCount()) {}
    bool bKeepExif = true; // the recompress job keeps each picture's metadata
    Slot& At(int thread) const { return m_slots[thread].slot; }
    int SlotCount() const { return int(m_slots.size()); }
    Slot Sum() const;

private:
    // Slots on their own cache lines: workers write them at the same time.
    struct alignas(64) Padded
    {
        Slot slot;
    };
    mutable std::vector<Padded> m_slots;
};

// The report of a run that recompressed pictures at their own sizes: the
// counts and total sizes before and after, then, unless the run was clean,
// what BatchResultText says of the pictures it could not do.
QString MinimizeReportText(const CResizeJobStats::Slot& sizes, const CBatchResult& totals);

// The conversion to JPEG: its quality, whether the sources go, and counts.
// The workers never delete a source: with bDeleteOriginal each one
// converted is recorded, as it was when it was read, for the calling thread
// to delete with its companions through undo (ConvertListToJpeg).
class CConvertJobStats
{
public:
    CConvertJobStats(int quality, bool deleteOriginal)
        : nQuality(quality), bDeleteOriginal(deleteOriginal), m_slots(ProcessorCount())
    {}
    int nQuality = 0;
    bool bDeleteOriginal = false;
    std::uint32_t& Converted(int thread) const { return m_slots[thread].converted; }
    std::uint32_t& Failed(int thread) const { return m_slots[thread].failed; }
    std::uint32_t& Skipped(int thread) const { return m_slots[thread].skipped; }
    std::uint32_t TotalConverted() const;
    std::uint32_t TotalFailed() const;
    std::uint32_t TotalSkipped() const;

    // The JPEG a conversion of source writes (ConvertTargetPath), passing
    // over the names other sources of this run took: two sources of one
    // title get two names. Empty when no name is free.
    QString ClaimTarget(const QString& source) const;
    // A source converted, as it was when read, and the JPEG made of it.
    struct ConvertedSource
    {
        QString source;
        platform::CFileStamp stamp;
        QString jpeg;
    };
    void NoteConverted(const ConvertedSource& converted) const;
    // With bDeleteOriginal, the sources converted, in no particular order.
    std::vector<ConvertedSource> ConvertedSources() const;

private:
    struct alignas(64) Padded
    {
        std::uint32_t converted = 0;
        std::uint32_t failed = 0;
        std::uint32_t skipped = 0; // a JPEG of that name was there and no free name was left
    };
    mutable std::vector<Padded> m_slots;
    mutable std::mutex m_lock;
    mutable QStringList m_claimed;
    mutable std::vector<ConvertedSource> m_converted;
};

// The parameters of the two resize jobs.
struct CResizeJobParams
{
    int nWidth = 0; // with keep proportions: the long edge
    int nHeight = 0;
    bool bKeepProportions = true;
    bool bOnlyShrink = false;
    bool bKeepExif = false;
    bool bLogoStrip = false;
    LogoStripParams logo;
    int nEncoderQuality = 0;
    std::uint32_t nMaxKB = 0;          // resize to a file size: the limit in KB
    int nStep = 0;                     // with nWidth -1: how much shorter the long edge gets
    QString strPrefix;                 // put before the names in the output folder
    CResizeJobStats* pStats = nullptr; // optional counts
};

// The crop worker's parameters.
struct CCropJobParams
{
    QRect source; // in the picture's pixels
    QSize size;   // of the result
    bool bLogoStrip = false;
    LogoStripParams logo;
    int nEncoderQuality = 0;
};

// The per-file jobs the runner calls.
BatchItemResult BatchResizeFile(const QString& path, const CBatchRunner& runner, int nThread);
BatchItemResult BatchResizeToFileSize(const QString& path, const CBatchRunner& runner, int nThread);
BatchItemResult BatchRecompressFile(const QString& path, const CBatchRunner& runner, int nThread);
BatchItemResult BatchSaveUprightFile(const QString& path, const CBatchRunner& runner, int nThread);
BatchItemResult BatchConvertToJpegFile(const QString& path, const CBatchRunner& runner,
                                       int nThread);
BatchItemResult BatchCropFile(const QString& path, const CBatchRunner& runner, int nThread);

// Entry points: the runner (with its progress, cancel and output folder set
// by the caller) runs the job over the list's entries in scope.
CBatchResult RunBatchResize(CBatchRunner& runner, int scope, CPhotoList* list,
                            const CResizeJobParams& params);
CBatchResult RunBatchResizeToFileSize(CBatchRunner& runner, int scope, CPhotoList* list,
                                      const CResizeJobParams& params);
CBatchResult RunBatchRecompress(CBatchRunner& runner, int scope, CPhotoList* list,
                                const CResizeJobStats& stats);
CBatchResult RunBatchSaveUpright(CBatchRunner& runner, int scope, CPhotoList* list);
CBatchResult RunBatchConvertToJpeg(CBatchRunner& runner, int scope, CPhotoList* list,
                                   const CConvertJobStats& stats);

// The encoder quality an edited picture is saved with: the one it was last
// saved with, else the default quality of edits.
int EditQuality(const CPicture& picture);

// The JPEG name a conversion of path writes: path with ".jpg" for its
// extension, or the first "name(n).jpg" whose title no file has, beside it
// or in its "PS" folder (names compared without regard to case), passing
// over the paths in taken; empty when path has no extension or no name is
// free.
QString ConvertTargetPath(const QString& path, const QStringList& taken = {});
