#pragma once

#include "metadata/IfdWalk.h"
#include "metadata/RawFileStream.h"
#include "metadata/RawMetadataCapture.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Our own walk over a camera RAW file's containers, in the order a RAW
// decoder's identification reads them: TIFF, EXIF and GPS directories, CIFF
// heaps, Minolta MRW blocks, Leaf MOS records, and the JPEG segments of the
// fall-back. Every directory entry, CIFF record and MOS record it reads goes
// to the capture; depth first, each entry's own record before whatever the
// entry points to. It only reads, through checked reads over the file's
// bytes; a damaged file gives what could be read.
//
// The walk keeps its own view of the camera (make, model, DNG flag, shooting
// values) as the file gives them, because the conditions of the walk depend
// on them before any decoder has finished identifying the file.
class RawMetadataWalk
{
public:
    // Limits of the walk.
    static constexpr unsigned kMaxDirectories = 10; // TIFF directories per TIFF walk
    static constexpr unsigned kMaxIfdEntries = 512; // entries of one TIFF directory
    static constexpr unsigned kMaxMakerNoteEntries = 1000;
    static constexpr unsigned kMaxCiffRecords = 100;           // records of one CIFF table
    static constexpr std::uint32_t kMaxCopyBytes = 0x40000;    // maker note, ICC, XMP, IPTC
    static constexpr std::uint32_t kMaxCiffRecordBytes = 2048; // a captured CIFF record
    // A record's value larger than this is not captured (the file's counts are
    // not trusted).
    static constexpr std::uint64_t kMaxRecordBytes = 0x40000;
    // Steps nested deeper than this are not walked (CIFF sub-heaps, MOS
    // records, and TIFF/MRW blocks that point into each other).
    static constexpr unsigned kMaxDepth = 16;
    // No camera file comes near these; a crafted one that points many
    // directories at one large directory stops here.
    static constexpr std::size_t kMaxEntriesVisited = 1000000;
    static constexpr std::size_t kMaxRecords = 65536;
    static constexpr std::uint64_t kMaxCapturedBytes = 64ull << 20;

    // Over the stream the decoder reads the file through (its position is
    // left alone), or over bytes in memory.
    RawMetadataWalk(CRawFileStream& file, RawMetadataCapture& capture);
    RawMetadataWalk(std::span<const std::byte> file, RawMetadataCapture& capture);
    ~RawMetadataWalk();
    RawMetadataWalk(const RawMetadataWalk&) = delete;
    RawMetadataWalk& operator=(const RawMetadataWalk&) = delete;

    // Identifies the file's kind by its head and walks it.
    void Run();

    // The byte order of the records: that of the first TIFF header or CIFF
    // heap walked; without one, the word in force when the walk ended.
    std::uint16_t ByteOrder() const { return m_bHaveRecordOrder ? m_recordOrder : m_order; }
    // A camera RAW container (TIFF, CIFF, MRW, Fuji) was walked and named a
    // camera maker; the JPEG fall-back does not count.
    bool FoundCamera() const { return m_bRawContainer && !m_make.isEmpty(); }
    // The camera as the file names it (TIFF Make/Model or the CIFF record).
    const QByteArray& Make() const { return m_make; }
    const QByteArray& Model() const { return m_model; }
    bool IsDng() const { return m_bDng; }
    // Shooting values the EXIF directories gave (0 when none).
    // Dates are turned into times only here: the C library reads the time
    // zone's file again at each conversion.
    std::time_t Timestamp() const;
    float IsoSpeed() const { return m_iso; }
    float Shutter() const { return m_shutter; }
    float Aperture() const { return m_aperture; }
    float FocalLength() const { return m_focal; }
    QByteArray Description() const { return m_description; }
    QByteArray Artist() const { return m_artist; }

private:
    // One entry as the directory holds it (its `at` counts from the
    // directory's first entry), with where in the file its value is and the
    // next entry starts.
    struct Entry : IfdEntry
    {
        std::uint64_t value = 0;
        std::uint64_t next = 0;
    };

    // Checked reads at m_pos in the current byte order; a read past the end
    // fails (and still moves on).
    bool Get2(std::uint16_t& v);
    bool Get4(std::uint32_t& v);
    bool ReadU16(std::uint64_t off, std::uint16_t& v) const;
    bool ReadU32(std::uint64_t off, std::uint32_t& v) const;
    // The n bytes at off, cut at the end of the file.
    QByteArray BytesAt(std::uint64_t off, std::uint64_t n) const;
    std::uint64_t FileSize() const { return m_file->Size(); }

    // The entries of the directory whose count was just read (m_pos stands on
    // its first entry), each handed to visit with m_pos on its value, while
    // the walk's budget lasts; m_pos then stands on the entry after it.
    template <typename Visit> void WalkDirectory(std::uint64_t base, unsigned count, Visit visit);
    bool Budget();

    void WalkTiff(std::uint64_t base);
    bool WalkIfd(std::uint64_t base); // true: refused
    void WalkExif(std::uint64_t base);
    void WalkGps(std::uint64_t base);
    void WalkEntries(std::uint64_t base, bool gps);
    void WalkMakerNote(std::uint64_t base);
    void WalkCiff(std::uint64_t offset, std::uint64_t length);
    void WalkMos(std::uint64_t offset);
    void WalkMrw(std::uint64_t offset);
    void WalkJpeg(std::uint64_t offset);

    // The capture hooks.
    void CaptureRecord(const Entry& entry, bool gps);
    void CaptureTiffEntry(const Entry& entry);
    void CaptureExifEntry(const Entry& entry, std::uint64_t base);
    void CaptureCiffRecord(std::uint16_t type, std::uint32_t length);
    void CaptureMosRecord(const QByteArray& name, std::uint32_t length);
    QByteArray CopyValue(const Entry& entry, std::uint64_t bytes) const;
    // The first value of an entry as a real number.
    double RealValue(const Entry& entry) const;
    QByteArray TextValue(const Entry& entry, std::size_t maxLength) const;

    std::unique_ptr<CRawFileStream> m_ownFile;
    CRawFileStream* m_file;
    RawMetadataCapture& m_capture;
    std::uint64_t m_pos = 0;
    std::uint16_t m_order = 0x4D4D;
    unsigned m_directories = 0;
    unsigned m_depth = 0;
    std::size_t m_entriesVisited = 0;
    std::uint64_t m_capturedBytes = 0;
    bool m_stopped = false;

    QByteArray m_make;
    QByteArray m_model;
    QByteArray m_description;
    QByteArray m_artist;
    bool m_bDng = false;
    bool m_bWhiteBalance = false;
    bool m_bIsRaw = true;
    bool m_bRawContainer = false;
    std::uint16_t m_recordOrder = 0;
    bool m_bHaveRecordOrder = false;
    // The shooting times the walk met, in order: a CIFF record's time, or
    // the numbers of a TIFF or EXIF date.
    using DateFields = std::array<int, 6>;
    struct TimeSource
    {
        DateFields fields;
        std::time_t time;
        bool isDate;
    };
    static constexpr std::size_t kMaxTimeSources = 16;
    static std::optional<DateFields> ParseDateFields(const QByteArray& text);
    static std::time_t LocalTime(const DateFields& fields);
    void NoteDate(const QByteArray& text);
    void NoteTime(const TimeSource& source);
    std::vector<TimeSource> m_times;
    float m_iso = 0;
    float m_shutter = 0;
    float m_aperture = 0;
    float m_focal = 0;
};
