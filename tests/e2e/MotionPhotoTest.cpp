// A motion photo (a JPEG with its video behind the picture) turned in the
// viewer: the picture turns losslessly and the video stays behind it.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

using program_windows::kMain;
using program_windows::kViewer;

} // namespace

TEST(EndToEndEdits, ATurnKeepsAMotionPhotosVideo)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    TempDir dir;
    const QString path = dir.File(QStringLiteral("motion.jpg"));
    // The literal is split after \x18 because the f of ftyp is a hex digit and would otherwise be
    // read as part of that escape. The explicit length keeps the zero bytes, at which a plain C
    // string would end: 4 + 8 + 4 + 8 = 24, the 0x18 that the box states as its own size.
    const QByteArray video = QByteArray("\x00\x00\x00\x18"
                                        "ftypmp42\x00\x00\x00\x00mp42isom",
                                        24) +
                             QByteArray(100000, 'v');
    ASSERT_TRUE(WriteFile(path, ReadFile(DataPath(QStringLiteral("DSCN0010.jpg"))) + video));
    // Read before the program starts, as both the turn and the undo are judged against these
    // bytes.
    const QByteArray original = ReadFile(path);

    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Right")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return ReadFile(path) != original; }))
        << "the picture was not turned";
    EXPECT_EQ(OrvantaSession::StoredSize(path), QSize(480, 640));
    const QByteArray turned = ReadFile(path);
    // Compares the last 100024 bytes, so a shortened video or anything written after it fails too.
    EXPECT_TRUE(turned.endsWith(video)) << "the video went";
    EXPECT_FALSE(turned.contains("ImgQuality")) << "re-encoded";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("turned"), [](const QImage& shot) {
        const QRect area = OrvantaSession::PictureArea(shot);
        return area.height() > area.width();
    }));

    // Ctrl+Z gives back the file as it was, video and all.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    // Whole-file equality: turning the picture back would not be enough if it left any byte
    // different.
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return ReadFile(path) == original; }));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}
