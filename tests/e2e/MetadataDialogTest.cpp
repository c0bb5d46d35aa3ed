// The metadata dialog through the real program: F12 in the viewer shows the
// rows of the picture's metadata, and Ctrl+C copies them all to the clipboard,
// labelled as the maker's dictionary names them.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using program_windows::kViewer;
const QString kDialog = QStringLiteral("Orvanta 4.4d EXIF/XMP/IPTC/GPS/ICC浏览");

} // namespace

// A Panasonic RW2's main directory carries the camera's own fields: their rows
// are labelled from Panasonic's dictionary, not with another maker's fall-back
// labels.
TEST(EndToEndMetadataDialog, F12ShowsAPanasonicRawsRowsAndCtrlCCopiesThem)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("ExifBrief"), 0); // every row, not the summary
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + QStringLiteral("/Panasonic.rw2");
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("Panasonic.rw2")), path));

    s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F12")));
    ASSERT_FALSE(s.WaitForWindow(kDialog).isEmpty()) << "F12 showed no metadata dialog";
    s.Shot(QStringLiteral("dialog"));

    ASSERT_TRUE(s.Key(kDialog, QStringLiteral("ctrl+c")));
    QString copied;
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.RunTool(QStringLiteral(ORVANTA_CLIPBOARD_TEXT), {}, &copied) &&
               copied.contains(u"型号");
    })) << "the clipboard holds: "
        << copied.toStdString();
    for (const char* row : {"传感器宽度\t:\t3724", "传感器高度\t:\t2754", "制造商\t:\tPanasonic",
                            "方向\t:\tHorizontal (normal)"})
        EXPECT_TRUE(copied.contains(QString::fromUtf8(row))) << row;
    EXPECT_FALSE(copied.contains(u"徕卡标记")) << copied.toStdString();

    ASSERT_TRUE(s.Key(kDialog, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kDialog));
}
