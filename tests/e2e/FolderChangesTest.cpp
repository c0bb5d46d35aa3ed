// Folders and pictures made by another program while this one runs: the
// main dialog's folder tree shows them at once, in its order and with their
// expand arrows, and the viewer finds a new picture by its first letter.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using shot_checks::HighlightedRow;
using shot_checks::ShowsSomething;

// One row of the folder tree as a screenshot shows it: where its folder icon
// starts, whether an expand arrow stands before it, and where its name ends.
struct TreeRow
{
    int icon = -1;
    bool arrow = false;
    int end = -1;
};

// The row of the tree in the band of screen lines [top, top + height), read
// between left and right: runs of columns holding something else than the
// tree's background. An arrow is a narrow run before the icon's wide one.
TreeRow ReadTreeRow(const QImage& shot, int left, int right, int top, int height)
{
    const QRgb background = shot.pixel(right - 1, top + height / 2);
    std::vector<std::pair<int, int>> runs;
    for (int x = left; x < right; ++x) {
        bool marked = false;
        for (int y = top; y < top + height && !marked; ++y)
            marked = shot.pixel(x, y) != background;
        if (!marked)
            continue;
        if (!runs.empty() && runs.back().second >= x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    TreeRow row;
    for (const auto& [from, to] : runs) {
        if (row.icon < 0 && to - from + 1 >= 12)
            row.icon = from;
        else if (row.icon < 0)
            row.arrow = true;
    }
    if (!runs.empty())
        row.end = runs.back().second;
    return row;
}

// The rows right below the selected one that are one level deeper than the
// first of them: the selected folder's shown sub-folders.
std::vector<TreeRow> RowsBelowSelection(const QImage& shot, const QRect& tree)
{
    const QRect selected = HighlightedRow(shot, tree);
    std::vector<TreeRow> rows;
    if (selected.isEmpty())
        return rows;
    for (int top = selected.bottom() + 1; top + selected.height() <= tree.bottom();
         top += selected.height()) {
        const TreeRow row =
            ReadTreeRow(shot, selected.left(), selected.right(), top, selected.height());
        if (row.icon < 0 || (!rows.empty() && std::abs(row.icon - rows.front().icon) > 2))
            break;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// Folders made by another program under the folder shown in the tree: they
// show at once in the tree's order (not at its end), and a shown folder that
// gains a sub-folder gets its expand arrow, which opens it.
TEST(EndToEndFolderChanges, TheFolderTreeShowsNewFoldersInOrderWithTheirArrows)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/bbbb")));
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    const QRect dialog = s.WindowGeometry(kMain);
    const QRect tree(dialog.topLeft(), QSize(dialog.width() / 2, dialog.height()));
    // At first the folder shows its one sub-folder, without an arrow: both
    // are watched from then on.
    std::vector<TreeRow> rows;
    EXPECT_TRUE(s.ShotShows(QStringLiteral("before"), [&](const QImage& shot) {
        rows = RowsBelowSelection(shot, tree);
        return rows.size() == 1 && !rows[0].arrow;
    }));
    ASSERT_EQ(rows.size(), 1u) << "the folder does not show its one sub-folder";
    ASSERT_FALSE(rows[0].arrow) << "an empty folder has an expand arrow";

    // The sub-folder alone: its notice is the only change, so no new layout
    // of the tree redraws the row; the arrow must come from the notice itself.
    // Whether the tree took a notice of the folder after the trace's first lines.
    const auto tookNotice = [&](const QString& path, qsizetype after) {
        return OrvantaSession::WaitFor(
            [&] { return s.Trace().indexOf(QStringLiteral("folder tree ") + path, after) >= 0; },
            3 * OrvantaSession::kDeadlineMs);
    };
    qsizetype traced = s.Trace().size();
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/bbbb/inner")));
    ASSERT_TRUE(tookNotice(folder + QStringLiteral("/bbbb"), traced))
        << "the tree took no notice of the new sub-folder; trace: "
        << s.Trace().join(u'|').toStdString();
    EXPECT_TRUE(s.ShotShows(QStringLiteral("gained-sub-folder"), [&](const QImage& shot) {
        rows = RowsBelowSelection(shot, tree);
        return rows.size() == 1 && rows[0].arrow;
    }));
    ASSERT_EQ(rows.size(), 1u) << "the folder's one sub-folder is not shown";
    EXPECT_TRUE(rows[0].arrow) << "the folder that gained a sub-folder has no expand arrow";

    // Names whose lengths tell them apart on the screen: in the tree's order
    // each is longer than the one before.
    traced = s.Trace().size();
    for (const char* name : {"cccccccccc", "a"})
        ASSERT_TRUE(QDir().mkdir(folder + u'/' + QString::fromLatin1(name))) << name;
    ASSERT_TRUE(tookNotice(folder, traced)) << "the tree took no notice of the new folders; trace: "
                                            << s.Trace().join(u'|').toStdString();
    EXPECT_TRUE(s.ShotShows(QStringLiteral("made-elsewhere"), [&](const QImage& shot) {
        rows = RowsBelowSelection(shot, tree);
        return rows.size() == 3 && rows[1].arrow;
    }));
    ASSERT_EQ(rows.size(), 3u) << "the new folders are not shown";
    EXPECT_FALSE(rows[0].arrow);
    EXPECT_TRUE(rows[1].arrow) << "the relaid tree lost the arrow of the folder with a sub-folder";
    EXPECT_FALSE(rows[2].arrow);
    EXPECT_LT(rows[0].end, rows[1].end) << "not in the tree's order";
    EXPECT_LT(rows[1].end, rows[2].end) << "not in the tree's order";

    // Down to "a", to "bbbb", opened with Right, down to its new sub-folder:
    // the folder the dialog keeps on leaving.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Down Down Right Down")));
    s.Shot(QStringLiteral("inner-chosen"));
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("DirSelected")),
              folder + QStringLiteral("/bbbb/inner"));
}

// A picture copied into the shown folder is found by its first letter at
// once, without another step reading the folder first.
TEST(EndToEndFolderChanges, ANewPictureIsFoundByItsFirstLetter)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    QProcess& program = program_windows::StartViewer(s, folder + QStringLiteral("/p1.jpg"));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/5"); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(
        QFile::copy(folder + QStringLiteral("/p3.jpg"), folder + QStringLiteral("/zebra.jpg")));
    // The file system's word of the copy may come a moment after it: Z again
    // until then (once found, Z stays on the one picture it names).
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Key(kViewer, QStringLiteral("z")) &&
               OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[6/6"); }, 1000);
    })) << s.LastBand().toStdString();
    EXPECT_TRUE(s.ShotShows(QStringLiteral("zebra"), ShowsSomething));
    program_windows::LeaveViewerAndQuit(s, program);
}
