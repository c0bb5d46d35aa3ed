// The batch jobs that write pictures in place, over TIFF files of several
// pages: each page is turned or filtered in its own coding, or the file is
// left as it was and counted as failed.
#include "base/PhotoScope.h"
#include "batch/BatchJobs.h"
#include "batch/BatchProgress.h"
#include "batch/BatchRunner.h"
#include "batch/PictureJobs.h"
#include "picture/ImageFilter.h"
#include "picture/UndoManager.h"
#include "support/PictureFolder.h"
#include "support/TestSupport.h"
#include "support/TiffFiles.h"

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

struct QuietProgress : CBatchProgress
{
    void SetRange(int) override {}
    void Step() override {}
    void SetStatus(const QString&) override {}
    bool IsCancelled() const override { return false; }
};

// Three pages marked to be turned a quarter clockwise to stand: RGB in LZW,
// bilevel group 4 fax, and grey of 16 bits in Deflate.
void WriteSideways(const QString& path)
{
    std::vector<tiff_files::PageSpec> pages = {
        tiff_files::Coding(40, 24, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW),
        tiff_files::Coding(50, 20, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4),
        tiff_files::Coding(30, 10, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE)};
    pages[0].sample = [](int x, int y, int s) { return std::uint32_t((x * 5 + y * s) & 0xFF); };
    pages[1].sample = [](int x, int y, int) { return std::uint32_t((x + y) % 3 == 0); };
    pages[2].sample = [](int x, int y, int) { return std::uint32_t(x * 2000 + y); };
    for (tiff_files::PageSpec& page : pages)
        page.orientation = ORIENTATION_RIGHTTOP;
    ASSERT_TRUE(tiff_files::WritePages(path, pages));
}

} // namespace

TEST(BatchTiffPages, UprightAndFilterJobsKeepEveryPageOrTheWholeFile)
{
    testing_support::PictureFolder f;
    WriteSideways(f.Path(QStringLiteral("a-sideways.tif")));
    f.Copy(QStringLiteral("multipage-mmap.tiff"), QStringLiteral("b-palette.tiff"));
    ASSERT_TRUE(f.Load());
    ASSERT_EQ(f.list.GetCount(), 2);
    for (int i = 1; i <= f.list.GetCount(); ++i)
        f.list.SetMark(i, 1);
    const QString sideways = f.Path(QStringLiteral("a-sideways.tif"));
    const QString palette = f.Path(QStringLiteral("b-palette.tiff"));
    const std::vector<tiff_files::Page> before = tiff_files::ReadPages(sideways);
    const std::vector<tiff_files::Page> paletteBefore = tiff_files::ReadPages(palette);

    // Upright: the sideways file's three pages turn, each in its coding; the
    // palette file stands already.
    CBatchRunner runner;
    const CBatchResult upright = RunBatchSaveUpright(runner, SCOPE_SELECTED, &f.list);
    EXPECT_EQ(upright.done, 1);
    EXPECT_EQ(upright.failed, 0);
    const std::vector<tiff_files::Page> after = tiff_files::ReadPages(sideways);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(QSize(after[i].width, after[i].height), QSize(before[i].height, before[i].width))
            << i;
        EXPECT_EQ(after[i].compression, before[i].compression) << i;
        EXPECT_EQ(after[i].bits, before[i].bits) << i;
        EXPECT_EQ(after[i].orientation, ORIENTATION_TOPLEFT) << i;
    }

    // Grey: the palette file's pages take grey entries; the other file has
    // samples of 16 bits that an effect of 8 bits would lose, so it keeps
    // its bytes and counts as failed, with no undo step left for it.
    TempDir temp;
    CUndoManager undo(temp.Path());
    const QByteArray uprightBytes = ReadFile(sideways);
    CFilterJobParams params;
    params.pList = &f.list;
    params.nEffect = CImageFilter::Grey;
    QuietProgress progress;
    RunFilterJob(params, progress, &undo);
    EXPECT_EQ(params.result.done, 1);
    EXPECT_EQ(params.result.failed, 1);
    EXPECT_EQ(ReadFile(sideways), uprightBytes);
    EXPECT_FALSE(undo.CanUndo(sideways));
    const std::vector<tiff_files::Page> grey = tiff_files::ReadPages(palette);
    ASSERT_EQ(grey.size(), paletteBefore.size());
    for (std::size_t i = 0; i < grey.size(); ++i) {
        EXPECT_EQ(grey[i].photometric, PHOTOMETRIC_PALETTE) << i;
        EXPECT_EQ(grey[i].bits, paletteBefore[i].bits) << i;
        EXPECT_TRUE(grey[i].rgba.convertToFormat(QImage::Format_RGB32).isGrayscale()) << i;
    }
    EXPECT_TRUE(undo.CanUndo(palette));
}
