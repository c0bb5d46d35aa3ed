#pragma once

#include "metadata/JpegCodec.h"
#include "metadata/PropertyItems.h"
#include "picture/Histogram.h"
#include "platform/FileStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CExifInfo;
class CTiffPages;
class CxImageRAW;
struct EncodedFile;
class QColor;
class QIODevice;
class QPainter;
class QRect;

// Status codes of the picture operations, numbered as the program has always
// reported them (0 success; the viewer shows other values in its messages).
enum PictureStatus : int
{
    StatusOk = 0,
    StatusGenericError = 1,
    StatusInvalidParameter = 2,
    StatusOutOfMemory = 3,
    StatusWin32Error = 7,
    StatusFileNotFound = 10,
    StatusUnknownImageFormat = 13,
    // Our own: the file is no longer the one decoded, so nothing was written.
    StatusFileChanged = 100,
    // Our own: the encoded picture is larger than the save's size limit, so
    // nothing was written.
    StatusTooLarge = 101,
    // Our own: a page of the TIFF file could not be written back in its own
    // coding (or the save would have written only the picture shown of
    // several), so nothing was written.
    StatusPagesNotKept = 102,
    // Our own: a TIFF file's metadata points to a block that a file written
    // anew could not keep where it points (over the header, or across the
    // maker note), so nothing was written.
    StatusBlocksNotKept = 103,
};

// Encoder parameters of a save: a lossless transform of the stored pixels,
// given as the EXIF orientation (2..8) that asks a reader for it; 0 for none.
struct EncoderParameters
{
    int transform = 0;
    // The image already shows the turn (it was turned upright on load): only
    // the file's DCT data is still to be turned.
    bool shownTurned = false;
};

// The clockwise turn, in degrees, that stands a picture upright by its EXIF
// orientation, after the mirror of 2, 4, 5 and 7: 180 for 3 and 4, 90 for 6
// and 7, 270 for 8 and 5; 0 for any other value.
int AngleOfOrientation(int orientation);

// The image as a reader shows stored pixels under that EXIF orientation.
QImage OrientedImage(const QImage& image, int orientation);

// What an in-place save may do with a result that is not smaller than the file.
enum class SaveMode
{
    Replace,     // an edit: the file always gets the new picture
    KeepSmaller, // recompression to save space: a larger result leaves the file
};

// One decoded picture: the program's single way of turning a picture file (or
// a block of picture bytes) into an image. The whole file is read into memory
// first, so the file itself is closed at once. A picture belongs to one thread
// at a time.
class CPicture
{
public:
    // Decodes path at once. cx and cy both non-zero ask for a reduced picture
    // that fits a cx x cy box (a thumbnail); 0, 0 for the full picture.
    explicit CPicture(const QString& path, int cx = 0, int cy = 0, bool bAutoRotate = false);
    // An empty picture, for Load or LoadForDisplay.
    CPicture();
    // Decodes the whole content of an open device (no automatic rotation).
    explicit CPicture(QIODevice* file);
    // Decodes a block of picture bytes.
    CPicture(const void* data, qsizetype size);
    ~CPicture();

    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    // Load statuses: 0 not decoded; 1 decoded with a non-zero width and height;
    // 2 the RAW decoder could not get its working memory (a 0 x 0 image).
    static constexpr int kNotLoaded = 0;
    static constexpr int kLoaded = 1;
    static constexpr int kRawOutOfMemory = 2;

    // How many times this process has decoded picture bytes (all pictures):
    // the pre-loader's tests and benchmarks read it to see work not repeated.
    static int DecodeCount();
    // The most memory one decoded picture may take, in MB, for every decoder
    // of this process (0 for the default, 1024). A picture that would need
    // more is not loaded.
    static void SetAllocationLimit(int megabytes);
    static int GetAllocationLimit();

    // Drops what the object held and decodes path again; returns the status.
    int Load(const QString& path, int cx, int cy, bool bAutoRotate);
    // Load for showing in a box of that size: a JPEG larger than the box is
    // decoded at a reduced scale that still covers its fitted size (never
    // from its EXIF thumbnail), other pictures in full. Such a picture is
    // only for showing: saving it is refused.
    int LoadForDisplay(const QString& path, const QSize& box, bool bAutoRotate);
    // Runs the decode's steps (reading the file, bands of a JPEG's rows, the
    // turn upright) through run, so that a thread that waits for this picture
    // can take them over; none runs them where the decode runs.
    void SetStepRunner(jpeg_codec::StepRunner run) { m_run = std::move(run); }
    // The decoded image is smaller than the picture (LoadForDisplay).
    bool IsReduced() const { return m_bReduced; }
    // Lets go of the file's bytes once a still picture is decoded reduced: it
    // is only shown, and a save or a turn works on the full picture decoded
    // anew (saving this one fails). Other pictures keep them. Returns the
    // bytes let go of (empty when kept), whose buffer can take the next
    // picture's (SetReadBuffer).
    QByteArray DropFileData();
    // A buffer for the next Load's read of the file: the bytes go into it
    // when nothing else shares it and it is not far larger than the file.
    void SetReadBuffer(QByteArray buffer) { m_readBuffer = std::move(buffer); }
    // The picture's own size, upright when it was turned; GetSize unless the
    // picture is reduced.
    QSize GetFullSize() const { return m_bReduced ? m_fullSize : m_image.size(); }

    int GetStatus() const { return m_nStatus; }
    QSize GetSize() const { return m_image.size(); }
    QString GetPath() const { return m_strPath; }
    // The file was renamed: the picture now stands for path. The rename gave
    // the file a new change time; the stamp takes it while the file at path
    // is still the one decoded.
    void SetPath(const QString& path);
    // Last-write time of the decoded file, taken when it was read.
    QDateTime GetLastWriteTime() const { return m_ftLastWrite; }
    // The decoded file as it was when read (or last saved by this picture).
    const platform::CFileStamp& GetFileStamp() const { return m_stamp; }
    // The file at the picture's path is still the one decoded: another program
    // may have replaced or removed it since. A picture not read from a file
    // has nothing to compare and counts as unchanged. Every in-place save
    // asks this first, and writes nothing when it is false.
    bool IsFileUnchanged() const;
    bool GetAutoRotate() const { return m_bAutoRotate; }
    // The image was turned upright by its EXIF orientation on load.
    bool IsRotated() const { return m_bRotated; }
    // Decoded through the camera RAW decoder.
    bool IsRaw() const { return m_pRaw != nullptr; }
    CxImageRAW* GetRaw() const { return m_pRaw.get(); }

    // The decoded image; null when decoding failed. Effects change it in place.
    QImage* GetImage()
    {
        return m_image.isNull() && m_nStatus != kRawOutOfMemory ? nullptr : &m_image;
    }
    const QImage* GetImage() const { return const_cast<CPicture*>(this)->GetImage(); }
    // Tells the picture that its image was changed in place (effects), so that
    // the encoded file bytes no longer stand for it.
    void ImageChanged();
    // Runs effect 1..19 of CImageFilter on the image for a save: on a TIFF
    // file on every page of it, each to be written back in its own coding.
    // False, with nothing changed, when the effect cannot run or a page
    // cannot hold its result (then, with bShowMessage, the effect's failure
    // notifier says so).
    bool ApplyEffect(int nFilterId, bool bShowMessage);

    // The EXIF and other property items of the picture, read from its bytes.
    CPropertyItems& GetPropertyItems() { return m_items; }
    const CPropertyItems& GetPropertyItems() const { return m_items; }
    // The file's bytes as read.
    const QByteArray& GetFileData() const { return m_data; }

    // Frames: animated GIF frames or TIFF pages; 1 for other pictures.
    int GetFrameCount() const { return m_nFrameCount; }
    int GetFrame() const { return m_nFrame; }
    // Makes the next frame active, wrapping to 0 after the last one.
    int NextFrame();
    // Delay of the active frame of an animation, in milliseconds (0 when none).
    int GetFrameDelay() const;

    // EXIF orientation (tag 274); 0 when there is none.
    int GetOrientation() const;
    // Stands the image as readers show it by its orientation (any of 2..8):
    // mirrored and turned; true when changed.
    bool AutoRotate();

    // Drawing, histogram and clipboard.
    // Draws the active frame so that it fills rect exactly; a still picture at
    // another size goes through a cached scaled copy. StatusOk when drawn.
    int Draw(QPainter* painter, const QRect& rect);
    // Forgets the scaled copy, so that the next Draw builds it again.
    void DropDisplayCache() { m_displayCache = QImage(); }
    // Builds the scaled copy that a Draw at that size would build (a worker
    // does it ahead, so that showing the picture costs no scaling).
    void PrepareDisplayCache(const QSize& size);
    // The scaled copy (null until a scaled Draw).
    const QImage& GetDisplayCache() const { return m_displayCache; }
    // Puts the picture on the clipboard, over the given background colour;
    // false when there is no picture or the clipboard did not take it.
    bool CopyToClipboard(const QColor& background) const;
    CHistogram& GetHistogram() { return m_histogram; }

    // Saving. The encoder follows the extension: "jpeg", "bmp", "png" or
    // "tiff" into format; -1 (and empty) when the extension has no encoder.
    int GetEncoderFormat(QByteArray* format, bool bForceJpeg) const;
    // Encodes the picture and writes it in place, or into pszDir under its own
    // name with the prefix; RAW pictures become JPEG files. nEncoderQuality
    // 1..100 applies when pParams is null. With pExif the picture's XMP and
    // IPTC go back into a saved JPEG. With both size pointers the old and new
    // sizes are reported; in SaveMode::KeepSmaller a result that is not smaller
    // leaves the file as it was. The file is replaced only by a complete,
    // checked new file.
    int Save(int nEncoderQuality, const EncoderParameters* pParams = nullptr,
             std::uint32_t* pdwOldSize = nullptr, std::uint32_t* pdwNewSize = nullptr,
             const QString& pszDir = {}, CExifInfo* pExif = nullptr, const QString& pszPrefix = {},
             SaveMode mode = SaveMode::Replace);
    // Turns the picture by 90, 180 or 270 degrees clockwise and saves it in
    // place: losslessly when the JPEG allows it, else re-encoded (then
    // *pReencoded is set). A TIFF file turns every page, each in its own
    // coding, or nothing (StatusPagesNotKept). A failed write is a failed
    // save: the file is left as it was and nothing is re-encoded. A turn by
    // 0 sets the orientation to 1 and changes no other byte of the file
    // (StatusInvalidParameter, nothing written, when it cannot).
    int RotateAndSave(int nAngle, bool* pReencoded = nullptr);
    // The same for any transform of the stored pixels, as the EXIF orientation
    // that asks a reader for it (1 sets the orientation to 1). A mirror that
    // cannot be made losslessly stays in the orientation, and only that
    // changes in the file.
    int TransformAndSave(int nTransform, bool* pReencoded = nullptr);
    // Turns the picture as it is shown (upright when it was turned so on
    // load) by 90, 180 or 270 degrees clockwise and saves it in place, only
    // where the JPEG's DCT data turns losslessly; the image in memory turns
    // with it, so a picture decoded small for the screen stays small and
    // nothing is decoded again. A mirror shown that the pixels cannot take
    // losslessly stays in the orientation. StatusInvalidParameter when the
    // turn cannot be lossless (nothing written): a new encoding needs the
    // full picture.
    int TurnShownLossless(int nAngle);
    // Makes the EXIF orientation permanent: 0 done, 1 failed, 2 nothing to do,
    // kFileChanged when the file is no longer the one decoded (nothing written).
    // *pReencoded tells whether the turn had to re-encode the picture. With
    // bLosslessOnly a turn that cannot be lossless writes nothing and gives
    // kNotLossless (a picture decoded for the screen: the full one re-encodes).
    static constexpr int kFileChanged = 3;
    static constexpr int kNotLossless = 4;
    // A page of the TIFF file could not be kept in its coding (nothing written).
    static constexpr int kPagesNotKept = 5;
    // A block the TIFF file's metadata points to could not be kept (nothing written).
    static constexpr int kBlocksNotKept = 6;
    int SaveUpright(bool* pReencoded = nullptr, bool bLosslessOnly = false);
    // Removes the EXIF from the file in place (unless bForce, only when the
    // picture has shooting information): a JPEG's EXIF segments with the
    // thumbnail and maker note, a PNG's eXIf chunk, without decoding; every
    // other byte stays. A TIFF file of one page is written again in its own
    // coding without its EXIF items (RemoveExifItems); one of several pages
    // is refused (StatusPagesNotKept). *pRemoved tells whether the file
    // changed: a picture without EXIF is left as it is.
    int StripMetadata(bool bForce, bool* pRemoved = nullptr);
    // Where a save into a folder writes (and a camera RAW picture's JPEG
    // beside it): path, chosen by the caller (a batch run's free name), in
    // place of the folder, prefix and the picture's own name. Whatever the
    // name, a save into a folder never writes over a file but the one this
    // picture wrote there last (a save repeated at a lower quality): another
    // file keeps its name and bytes, and the save fails.
    void SetFolderOutput(const QString& path) { m_folderOutput = path; }
    const QString& GetFolderOutput() const { return m_folderOutput; }
    // Puts a new image in place of the picture and saves it (resize, crop).
    int SaveNewBitmap(CExifInfo* pExif, QImage newImage, int nEncoderQuality,
                      std::uint32_t* pdwOldSize, std::uint32_t* pdwNewSize, const QString& pszDir,
                      const QString& pszPrefix, SaveMode mode = SaveMode::Replace);
    // Saves with every item, then dropping metadata step by step until a save
    // succeeds (the convert-to-JPEG job).
    int SaveDroppingMetadata(int nEncoderQuality);
    // While one lives, the picture's saves write only an encoding of at most
    // that many bytes; a larger one gives StatusTooLarge and writes nothing.
    class SaveSizeLimit
    {
    public:
        SaveSizeLimit(CPicture& picture, std::uint32_t bytes) : m_picture(picture)
        {
            m_picture.m_saveLimit = bytes;
        }
        ~SaveSizeLimit() { m_picture.m_saveLimit = 0; }
        SaveSizeLimit(const SaveSizeLimit&) = delete;
        SaveSizeLimit& operator=(const SaveSizeLimit&) = delete;

    private:
        CPicture& m_picture;
    };
    // Re-encodes the picture at its own size; the file is replaced only when
    // the result is smaller. RAW pictures are refused.
    int Recompress(int nEncoderQuality, CExifInfo* pExif, std::uint32_t* pdwOldSize,
                   std::uint32_t* pdwNewSize, const QString& pszDir, const QString& pszPrefix);

private:
    void Reset();
    // One step of a decode, through the step runner when there is one.
    void RunStep(const std::function<void()>& work);
    bool LoadFromBytes(QByteArray data, int cx, int cy);
    bool LoadWithRetries(int cx, int cy, int tries);
    bool ReadFile(const QString& path, QByteArray& data, QDateTime& lastWrite,
                  platform::CFileStamp& stamp) const;
    bool DecodeFull();
    bool DecodeThumbnail(int cx, int cy);
    int LoadRaw(const QString& path, bool bSizeRequested);
    int Finish(bool bAutoRotate);
    void NormalizeFormat();
    bool TurnImage(int angle);
    // Mirrors and turns the image by an orientation's transform.
    bool TransformImage(int transform);
    // A turn saved: the image shown is the new file's as decoded, then
    // stood as readers show it by the file's orientation shownTransform.
    void StandForTheNewFile(int shownTransform = 1);
    // A turn whose save failed: the picture as it was shown before it.
    void RestoreShown(const QImage& image, bool changed, const CPropertyItems& items);
    // The quality to save an edit with: the file's own stamp, else the profile's.
    int EditEncoderQuality() const;
    // nTransform: the orientation whose transform turns the stored pixels as
    // they are to stand. With bMirrorMayStay a mirror that cannot be made
    // losslessly goes into the orientation instead.
    int TurnAndSave(int nTransform, bool bShownTurned, bool bLosslessOnly, bool bMirrorMayStay,
                    bool* pReencoded);
    // StripMetadata of a TIFF file.
    int StripTiffExif(bool* pRemoved);
    // The stored pixels stay and only the orientation changes, to value (1
    // for the turn by 0 of TurnAndSave).
    int WriteOrientationAndSave(int value, bool bShownTurned);
    // Writes the file over the picture's own while it is still the file
    // decoded; the picture then stands for the new file's stamp.
    int ReplaceFile(const EncodedFile& bytes);
    // The file is a TIFF file saved as one.
    bool IsTiffFile() const;
    // The turn of a TIFF file's pages; kTiffPagesNotRead when they cannot be
    // read and the file has a single page, which a new encoding may keep.
    static constexpr int kTiffPagesNotRead = -1;
    int TurnTiffAndSave(int nTransform, bool bShownTurned);
    int SaveImpl(int nEncoderQuality, const EncoderParameters* pParams, std::uint32_t* pdwOldSize,
                 std::uint32_t* pdwNewSize, const QString& pszDir, const CExifInfo* pMetadata,
                 const QString& pszPrefix, SaveMode mode);
    int Encode(const QByteArray& format, int quality, const EncoderParameters* pParams,
               const CExifInfo* pMetadata, EncodedFile& out);
    QString FolderTarget(const QString& dir, const QString& prefix, bool raw) const;
    // Writes a save into a folder: onto a free name, or over the file this
    // picture wrote there last while it is still that file.
    bool WriteIntoFolder(const QString& target, const EncodedFile& file);
    bool CopyIntoFolder(const QString& target);

    QByteArray m_data;                  // every byte of the picture file
    QByteArray m_readBuffer;            // where the next read puts them (SetReadBuffer)
    QImage m_image;                     // the decoded picture (active frame)
    QImage m_displayCache;              // the picture scaled to the last drawing size
    std::unique_ptr<CxImageRAW> m_pRaw; // the RAW decoder of a RAW picture
    CPropertyItems m_items;             // EXIF and other items of the file
    QString m_strPath;
    QDateTime m_ftLastWrite;
    platform::CFileStamp m_stamp; // the file the bytes came from
    QString m_folderOutput;       // SetFolderOutput
    // The file the last save into a folder wrote, and what it is.
    QString m_writtenPath;
    platform::CFileStamp m_written;
    bool m_bRotated = false;
    bool m_bAutoRotate = false;
    bool m_bPixelsChanged = false; // the image no longer stands for m_data
    // The picture is saved without its file's metadata (stripped, or made
    // anew without it): a PNG's metadata chunks stay behind too.
    bool m_bMetadataDropped = false;
    qint64 m_decodedKey = 0; // the image's cache key when it last stood for m_data
    // Stood as readers show it on load from an untouched decode: the
    // orientation whose transform that was (1 for none) and the image's cache
    // key then, so that the turn can still be saved from m_data's DCT data.
    int m_nLoadTransform = 1;
    qint64 m_loadTurnKey = 0;
    int m_nStatus = kNotLoaded;
    std::uint32_t m_saveLimit = 0; // bytes; 0 for no limit (SaveSizeLimit)
    int m_nFrameCount = 1;
    int m_nFrame = 0;
    int m_nFrameDelay = 0;        // ms, of the active frame
    bool m_bReduced = false;      // decoded smaller than the picture (LoadForDisplay)
    QSize m_fullSize;             // the picture's own size (upright) while reduced
    QSize m_reduceBox;            // while LoadForDisplay decodes: its box
    jpeg_codec::StepRunner m_run; // runs the decode's steps (SetStepRunner)
    struct FrameReader;
    std::unique_ptr<FrameReader> m_frames; // sequential reader for NextFrame
    // The pages of a TIFF file as a save writes them (turned or filtered with
    // the image), while the image's cache key is m_tiffPagesKey.
    std::unique_ptr<CTiffPages> m_tiffPages;
    qint64 m_tiffPagesKey = 0;
    CHistogram m_histogram;
};
