/*
 * Runs the batch jobs that resize, recompress and convert pictures on real files in temporary
 * folders, and checks both the counts they report and the bytes they leave on disk. Small helpers
 * make a JPEG, push one path through a batch runner and read the picture size back from the file.
 * The jobs get their settings and hand back their statistics through one untyped pointer, so a
 * case sets that object up before the run and reads it afterwards. The rules for edit quality,
 * target size and report text are checked by direct calls.
 */
#include "batch/PictureJobs.h"
#include "base/PathUtils.h"
#include "batch/BatchProgress.h"
#include "batch/BatchRunner.h"
#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "picture/JpegQuality.h"
#include "picture/Picture.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cerrno>

using testing_support::DataPath;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A JPEG without metadata: a gradient, or noise that compresses badly.
QString MakeJpeg(const TempDir& dir, const QString& name, int w, int h, bool noise = false)
{
    QImage image(w, h, QImage::Format_RGB32);
    if (noise) {
        // The fixed seed gives the same noise on every run, so the encoded size, and with it the
        // outcome against a size limit, doesn't vary between runs.
        QRandomGenerator random(7);
        for (int y = 0; y < h; ++y) {
            // Format_RGB32 stores one 32-bit value per pixel, so a scan line can be written as an
            // array of QRgb.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = 0xFF000000 | random.generate();
        }
    } else {
        // The painter lives only in this block: it has to be finished with the image before the
        // image is encoded below.
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, w, h);
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(1, Qt::blue);
        painter.fillRect(image.rect(), gradient);
    }
    const QString path = dir.File(name);
    // EXPECT rather than ASSERT, since an ASSERT can't be used in a function that returns a value;
    // after a failed write the path is still returned and the caller's own checks fail too.
    EXPECT_TRUE(WriteFile(path, jpeg_codec::Encode(image, 90)));
    return path;
}

QSize JpegSize(const QString& path)
{
    return jpeg_codec::ImageSize(ReadFile(path));
}

// Runs one job on one path. The params pointer carries no type, so it must point to what func
// works with: CResizeJobParams for the resizing jobs, CResizeJobStats for BatchRecompressFile,
// CConvertJobStats for BatchConvertToJpegFile. With the default empty output folder the job works
// in place.
CBatchResult RunOne(BatchItemFunc func, const void* params, const QString& path,
                    const QString& output = {})
{
    CBatchRunner runner;
    runner.SetItemFunc(func, params);
    runner.SetOutputFolder(output);
    return runner.RunPaths({path}, nullptr);
}

bool IsJpegBytes(const QByteArray& bytes)
{
    // Looks at the content, not the extension: a JPEG begins with the start-of-image marker FF D8,
    // followed by the FF that opens the next marker.
    return bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3));
}

} // namespace

// An edit keeps the quality the picture was last saved with; a picture that
// names none takes the default quality of edits.
TEST(PictureJobs, EditQualityIsTheStampedOneElseTheDefaultOfEdits)
{
    TempDir dir;
    const QString path = MakeJpeg(dir, QStringLiteral("q.jpg"), 64, 48);
    // The default differs from both the 90 the file was encoded with and the 60 it is saved with
    // below, so each result shows which source the quality came from.
    CProfile::WriteInt(QStringLiteral("ImageDefaultQuality"), 100);
    {
        CPicture plain(path);
        ASSERT_EQ(plain.GetStatus(), CPicture::kLoaded);
        EXPECT_EQ(EditQuality(plain), QualityToEncoderValue(100));
        // Saves back to the same path; the block then ends, so the second CPicture loads the file
        // afresh and the 60 can only come from what was stored in it.
        ASSERT_EQ(plain.Save(QualityToEncoderValue(60)), StatusOk);
    }
    CPicture stamped(path);
    ASSERT_EQ(stamped.GetStatus(), CPicture::kLoaded);
    EXPECT_EQ(EditQuality(stamped), QualityToEncoderValue(60));
}

TEST(PictureJobs, ResizeTargetSizeKeepsProportionsOnTheLongEdge)
{
    struct Row
    {
        QSize picture;
        // With keep set, w is the length of the long edge and h is left at 0; without it, w and h
        // are the exact size.
        int w, h;
        bool keep;
        QSize expected;
    };
    // The short edge follows the scale of the long one: 1001x3 to 500 gives 3 * 500 / 1001, about
    // 1.5, and ends as 1. For 3000x1 to 800 it would be about 0.27, less than a pixel, so there is
    // no size to give. A picture with a zero side and a request of 0x0 have none either. The {}
    // stands for QSize(), which is -1 by -1 and not 0x0.
    const Row rows[] = {
        {{4000, 3000}, 800, 0, true, {800, 600}},
        {{3000, 4000}, 800, 0, true, {600, 800}},
        {{3000, 3000}, 800, 0, true, {800, 800}},
        {{1001, 3}, 500, 0, true, {500, 1}},
        {{4000, 3000}, 640, 640, false, {640, 640}},
        {{0, 3000}, 800, 0, true, {}},
        {{4000, 3000}, 0, 0, true, {}},
        {{3000, 1}, 800, 0, true, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ResizeTargetSize(r.picture, r.w, r.h, r.keep), r.expected)
            << r.picture.width() << "x" << r.picture.height() << " to " << r.w;
}

TEST(PictureJobs, ResizeWritesTheExpectedSizes)
{
    TempDir dir;
    struct Row
    {
        QSize picture;
        bool onlyShrink;
        QSize expected;
    };
    // The same 640x480 picture appears twice: it is enlarged to 800x600 unless bOnlyShrink is set.
    const Row rows[] = {{{4000, 3000}, false, {800, 600}},
                        {{3000, 4000}, false, {600, 800}},
                        {{640, 480}, false, {800, 600}},
                        {{640, 480}, true, {640, 480}}};
    int n = 0;
    for (const Row& r : rows) {
        const QString path = MakeJpeg(dir, QStringLiteral("r%1.jpg").arg(n++), r.picture.width(),
                                      r.picture.height());
        // Read before the run, because the job replaces this very file.
        const QByteArray before = ReadFile(path);
        CResizeJobParams params;
        params.nWidth = 800;
        params.bOnlyShrink = r.onlyShrink;
        CResizeJobStats stats;
        // The job reports through this pointer, so stats has to outlive the run.
        params.pStats = &stats;
        const CBatchResult result = RunOne(&BatchResizeFile, &params, path);
        EXPECT_EQ(JpegSize(path), r.expected) << r.picture.width() << "x" << r.picture.height();
        if (r.onlyShrink) {
            // A picture smaller than asked is left as it is: skipped, not
            // done (nothing was written) and not failed.
            EXPECT_EQ(result.skipped, 1);
            EXPECT_EQ(result.done, 0);
            EXPECT_TRUE(result.Clean());
            EXPECT_EQ(ReadFile(path), before);
            EXPECT_EQ(stats.Sum().done, 0u);
        } else {
            EXPECT_EQ(result.done, 1);
            EXPECT_EQ(stats.Sum().done, 1u);
            EXPECT_EQ(stats.Sum().bytesBefore, double(before.size()));
            EXPECT_EQ(stats.Sum().bytesAfter, double(QFileInfo(path).size()));
        }
    }
}

TEST(PictureJobs, StripGoesUnderPicturesWithShootingInformationOnly)
{
    TempDir dir;
    const QString camera = dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")));
    {
        // The sample must really carry shooting information, or the difference between the two
        // rows below would prove nothing.
        CExifInfo info(camera, false);
        ASSERT_FALSE(info.IsShootingInfoEmpty());
    }
    const QString plain = MakeJpeg(dir, QStringLiteral("plain.jpg"), 640, 480);
    CResizeJobParams params;
    params.nWidth = 800;
    params.bLogoStrip = true;
    params.logo.szLogo = QStringLiteral("Orvanta");
    // Below the picture the strip adds rows instead of covering any: the 640x480 sample becomes
    // 800x600 and 15 rows more make 615. The plain picture has no shooting information, gets no
    // strip and stays at 600.
    params.logo.bBelow = true;

    struct Row
    {
        QString path;
        QSize expected;
    };
    for (const Row& r : {Row{camera, {800, 615}}, Row{plain, {800, 600}}}) {
        ASSERT_EQ(RunOne(&BatchResizeFile, &params, r.path).done, 1);
        EXPECT_EQ(JpegSize(r.path), r.expected) << r.path.toStdString();
    }
    // Under the picture: a white line, then a black strip with light text.
    const QImage strip = jpeg_codec::Decode(ReadFile(camera));
    // Stops here on a wrong height, since the pixel reads below go down to row 613 and need those
    // rows to exist.
    ASSERT_EQ(strip.height(), 615);
    // Row 600 is the first one under the picture. The bound is 200 and not 255 because JPEG
    // compression doesn't keep white exact next to black.
    EXPECT_GT(qGray(strip.pixel(400, 600)), 200);
    double sum = 0;
    int brightest = 0;
    // Twelve rows inside the strip, 602 to 613, clear of the white line at its top and of its last
    // row. A low mean over the 12 * 800 pixels shows a dark ground, and a single bright pixel is
    // enough to show that text was drawn on it.
    for (int y = 602; y < 614; ++y) {
        for (int x = 0; x < 800; ++x) {
            const int g = qGray(strip.pixel(x, y));
            sum += g;
            brightest = std::max(brightest, g);
        }
    }
    EXPECT_LT(sum / (12 * 800), 60.0);
    EXPECT_GT(brightest, 150);
}

TEST(PictureJobs, ResizeIntoAnOutputFolderLeavesTheSource)
{
    TempDir dir;
    TempDir out;
    const QString path = MakeJpeg(dir, QStringLiteral("big.jpg"), 1600, 1200);
    const QByteArray before = ReadFile(path);
    CResizeJobParams params;
    params.nWidth = 400;
    // The prefix goes before the source's own name, so big.jpg comes out as s_big.jpg in the
    // output folder.
    params.strPrefix = QStringLiteral("s_");
    EXPECT_EQ(RunOne(&BatchResizeFile, &params, path, out.Path()).done, 1);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(JpegSize(out.File(QStringLiteral("s_big.jpg"))), QSize(400, 300));
}

TEST(PictureJobs, RecompressKeepsTheFileTimes)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")));
    // The two times differ, so a job that swapped them or set both to one value would be caught.
    // They are whole seconds because the comparison below is in seconds.
    const QDateTime written(QDate(2010, 5, 4), QTime(12, 30, 15), Qt::UTC);
    const QDateTime read(QDate(2011, 6, 7), QTime(8, 0, 0), Qt::UTC);
    {
        // QFile sets times only on an open file; the block closes it before the job replaces it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
        ASSERT_TRUE(file.setFileTime(read, QFileDevice::FileAccessTime));
    }
    // Asking for the size doesn't read the content, so the access time set above stays as it is.
    const qint64 sizeBefore = QFileInfo(path).size();
    CResizeJobStats stats;
    EXPECT_EQ(RunOne(&BatchRecompressFile, &stats, path).done, 1);

    // The times first: reading the file here would move its access time.
    const QFileInfo after(path);
    EXPECT_EQ(after.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch(),
              written.toSecsSinceEpoch());
    EXPECT_EQ(after.fileTime(QFileDevice::FileAccessTime).toSecsSinceEpoch(),
              read.toSecsSinceEpoch());
    const CResizeJobStats::Slot total = stats.Sum();
    EXPECT_EQ(total.done, 1u);
    // Without a smaller result nothing would be written in place, and the times would have been
    // kept for free.
    ASSERT_EQ(total.smaller, 1u) << "the sample should shrink at the default quality";
    EXPECT_LT(after.size(), sizeBefore);
    EXPECT_EQ(JpegSize(path), QSize(640, 480));
}

// A recompression in place that comes out no smaller writes nothing: the
// file stays byte for byte and the run counts it as skipped, not done; into
// an output folder the picture is copied as it is, and that is done.
TEST(PictureJobs, RecompressThatIsNotSmallerIsSkippedInPlace)
{
    TempDir dir;
    TempDir out;
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // Encoded at a low quality, the default quality only makes it larger.
    const QString path = dir.File(QStringLiteral("small.jpg"));
    ASSERT_TRUE(WriteFile(path, jpeg_codec::Encode(image, 10)));
    const QByteArray before = ReadFile(path);
    CResizeJobStats stats;
    const CBatchResult inPlace = RunOne(&BatchRecompressFile, &stats, path);
    EXPECT_EQ(inPlace.done, 0);
    EXPECT_EQ(inPlace.skipped, 1);
    EXPECT_TRUE(inPlace.Clean());
    EXPECT_EQ(ReadFile(path), before);
    // The two counts mean different things: the job's statistics count a picture it tried, while
    // the run's done count above is 0 because nothing was written.
    EXPECT_EQ(stats.Sum().done, 1u) << "it was looked at";
    EXPECT_EQ(stats.Sum().smaller, 0u);

    const CBatchResult copied = RunOne(&BatchRecompressFile, &stats, path, out.Path());
    EXPECT_EQ(copied.done, 1);
    EXPECT_EQ(ReadFile(out.File(QStringLiteral("small.jpg"))), before);
}

// The report of a minimise run: the totals, then what failed; a clean run
// names nothing more.
TEST(PictureJobs, MinimizeReportNamesWhatFailed)
{
    // In order: pictures handled, pictures made smaller, bytes before and bytes after. The summary
    // takes its figures from here, while the line about failures takes its counts from the
    // CBatchResult.
    const CResizeJobStats::Slot sizes{3, 2, 300 * 1024.0, 200 * 1024.0};
    CBatchResult totals;
    totals.done = 3;
    const QString summary =
        QStringLiteral("待处理 3 张图片，原总大小 %1\r\n成功缩小 2 张图片，现总大小为 %2")
            .arg(FormatFileSize(300 * 1024), FormatFileSize(200 * 1024));
    EXPECT_EQ(MinimizeReportText(sizes, totals), summary);

    totals.failed = 1;
    // The report names the file without its folder: /trip/dog.jpg appears as dog.jpg.
    totals.problems.push_back({QStringLiteral("/trip/dog.jpg"), BatchItemResult::Failed});
    EXPECT_EQ(MinimizeReportText(sizes, totals),
              summary + QStringLiteral(
                            "\n完成 3 张，失败 1 张，跳过 0 张\n“dog.jpg”：处理失败，图片未改动"));
}

TEST(PictureJobs, ConvertNeverOverwritesAJpegAndRemovesOnlyWhatItMade)
{
    const QByteArray png = ReadFile(DataPath(QStringLiteral("PNG.png")));
    struct Row
    {
        const char* what;
        QByteArray source;
        bool jpegThere;
        bool deleteOriginal;
        BatchItemResult expected;
        const char* written;    // the JPEG the job leaves, or null
        bool syncFails = false; // the folder's sync after the JPEG took its name
    };
    // A taken name leads to the next free one, a(1).jpg beside a.jpg. The last row asks for the
    // original to be deleted although the conversion fails, so it also shows that a failed source
    // isn't noted for deletion.
    const Row rows[] = {
        {"alone", png, false, false, BatchItemResult::Done, "a.jpg"},
        {"its folder not synced after", png, false, false, BatchItemResult::Unsynced, "a.jpg",
         true},
        {"beside a.jpg", png, true, false, BatchItemResult::Done, "a(1).jpg"},
        {"deleting the original", png, false, true, BatchItemResult::Done, "a.jpg"},
        {"undecodable beside a.jpg", "not a picture", true, true, BatchItemResult::Failed, nullptr},
    };
    for (const Row& r : rows) {
        TempDir dir;
        const QString source = dir.File(QStringLiteral("a.png"));
        ASSERT_TRUE(WriteFile(source, r.source));
        const QString existing = dir.File(QStringLiteral("a.jpg"));
        if (r.jpegThere) {
            ASSERT_TRUE(WriteFile(existing, "someone's own a.jpg"));
        }

        CConvertJobStats stats(90, r.deleteOriginal);
        if (r.syncFails) {
            // The second folder sync: the first is the converted copy's own
            // under its temporary name.
            platform::ActBeforeNextWriteStep(platform::WriteStep::SyncFolder, [] {
                // Runs just before the first folder sync and arms a second hook for the one after
                // it. Arming the failure directly would hit the temporary copy's sync, before the
                // JPEG has its final name.
                platform::ActBeforeNextWriteStep(platform::WriteStep::SyncFolder, [] {
                    platform::FailNextWriteStep(platform::WriteStep::SyncFolder, EIO);
                });
            });
        }
        const CBatchResult result = RunOne(&BatchConvertToJpegFile, &stats, source);
        // An unsynced result counts as done, because the JPEG is in place under its name; it still
        // appears among the problems.
        const bool done = r.expected != BatchItemResult::Failed;
        std::vector<CBatchProblem> problems;
        if (r.expected != BatchItemResult::Done)
            problems.push_back({source, r.expected});
        EXPECT_EQ(result.problems, problems) << r.what;
        EXPECT_EQ(result.done, done ? 1 : 0) << r.what;
        EXPECT_EQ(stats.TotalConverted(), done ? 1u : 0u) << r.what;
        EXPECT_EQ(stats.TotalFailed(), done ? 0u : 1u) << r.what;
        if (r.jpegThere) {
            EXPECT_EQ(ReadFile(existing), QByteArray("someone's own a.jpg")) << r.what;
        }
        if (r.written) {
            EXPECT_TRUE(IsJpegBytes(ReadFile(dir.File(QString::fromLatin1(r.written))))) << r.what;
        } else {
            // Here a.jpg is taken, so a(1).jpg is the name a leftover of the failed conversion
            // would have.
            EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("a(1).jpg")))) << r.what;
        }
        // The worker never deletes: a source converted with "delete the
        // original" is noted as it was read, for the run to delete afterwards.
        EXPECT_TRUE(QFileInfo::exists(source)) << r.what;
        const auto noted = stats.ConvertedSources();
        // The condition groups as (done && deleteOriginal) ? 1 : 0, so a source is noted only when
        // both hold.
        ASSERT_EQ(noted.size(), done && r.deleteOriginal ? 1u : 0u) << r.what;
        if (!noted.empty()) {
            EXPECT_EQ(noted.front().source, source) << r.what;
            // The stamp must match the file as it stands now, since nothing has changed the source
            // after the job read it.
            EXPECT_EQ(noted.front().stamp, platform::CFileStamp::Of(source)) << r.what;
        }
    }

    TempDir dir;
    const QString jpeg = MakeJpeg(dir, QStringLiteral("b.jpg"), 16, 16);
    CConvertJobStats stats(90, true);
    // A file that is already a JPEG is skipped, and it stays on disk even though deleting
    // originals is switched on.
    EXPECT_EQ(RunOne(&BatchConvertToJpegFile, &stats, jpeg).skipped, 1);
    EXPECT_TRUE(QFileInfo::exists(jpeg));
}

TEST(PictureJobs, ResizeToFileSizeWritesTheOutputAndFailsAboveTheLimit)
{
    TempDir dir;
    TempDir out;
    const QString camera = dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")));
    const QByteArray cameraBytes = ReadFile(camera);
    const QString noisy = MakeJpeg(dir, QStringLiteral("noisy.jpg"), 800, 600, true);
    const QByteArray noisyBytes = ReadFile(noisy);

    struct Row
    {
        const char* what;
        QString source;
        int longEdge;
        std::uint32_t maxKB;
        bool done;
    };
    // The sample is 640x480, so a long edge of 640 asks for no scaling. The noise picture can get
    // under 120 KB at 400x300, but at 600x450 it can't be brought down to 1 KB.
    const Row rows[] = {
        // Small enough: only the metadata goes, in the copy.
        {"already small", camera, 640, 200, true},
        {"reachable", noisy, 400, 120, true},
        {"out of reach", noisy, 600, 1, false},
    };
    for (const Row& r : rows) {
        CResizeJobParams params;
        params.nWidth = r.longEdge;
        params.nMaxKB = r.maxKB;
        params.nEncoderQuality = 80;
        const CBatchResult result = RunOne(&BatchResizeToFileSize, &params, r.source, out.Path());
        EXPECT_EQ(result.done, r.done ? 1 : 0) << r.what;
        EXPECT_EQ(result.failed, r.done ? 0 : 1) << r.what;
        // The last two rows share a source and so an output name, so the file there after the
        // failing row may be the one the row before wrote; its size is checked only where the job
        // succeeds.
        const QString output = out.File(QFileInfo(r.source).fileName());
        if (r.done) {
            // The limit counts 1024 bytes to the KB: 120 becomes 122880. It is widened to qint64
            // before the shift, which keeps a large limit from overflowing 32 bits.
            EXPECT_LE(QFileInfo(output).size(), qint64(r.maxKB) << 10) << r.what;
        }
    }
    // The sources themselves were never touched.
    EXPECT_EQ(ReadFile(camera), cameraBytes);
    EXPECT_EQ(ReadFile(noisy), noisyBytes);
    // Reads the copy from the first row: its pixel size needed no change, yet the shooting
    // information must be gone.
    CExifInfo stripped(out.File(QStringLiteral("DSCN0010.jpg")), false);
    EXPECT_TRUE(stripped.IsShootingInfoEmpty());
}
