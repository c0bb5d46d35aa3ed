/*
 * Compares the line that BuildInfoText makes with exact strings, so separators, spaces and
 * brackets count as much as the values. The tests start from the input of Picture() and change a
 * few fields, some of them step by step on the same object, so the order of those steps matters.
 */
#include "viewer/InfoText.h"

#include <gtest/gtest.h>

#include <functional>

// Outside the unnamed namespace because FileCommandRulesTest.cpp declares and uses it too.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

namespace {

// A decoded picture with a known place and no shooting information; fields not set here keep the
// defaults of InfoTextInput.
InfoTextInput Picture()
{
    InfoTextInput in;
    in.index = 2;
    in.count = 3;
    in.pictureSize = QSize(640, 480);
    in.ext = QStringLiteral("jpg");
    in.sizeText = QStringLiteral("125.0K");
    // Expected as 50%, which shows that the zoom is rounded: cutting it off would give 49.
    in.zoomPercent = 49.6f;
    in.creationText = QStringLiteral("03/01/2009 10:15");
    in.writeText = QStringLiteral("03/02/2009 08:00");
    return in;
}

} // namespace

TEST(InfoText, WithShootingInformation)
{
    InfoTextInput in = Picture();
    in.hasShootingInfo = true;
    in.quality = QStringLiteral(" 精细 ");
    // The summary brings its own leading separator, so none may be added after the file size.
    in.shootingSummary = QStringLiteral("；f/2.8，1/60s；ISO 100");
    EXPECT_EQ(BuildInfoText(in),
              QStringLiteral("[2/3 缩放50%] jpg:640×480(精细)；125.0K；f/2.8，1/60s；ISO 100"));
    in.rotated = true;
    // An empty quality takes its brackets with it.
    in.quality.clear();
    EXPECT_EQ(BuildInfoText(in),
              QStringLiteral("[2/3 缩放50%,自动翻转] jpg:640×480；125.0K；f/2.8，1/60s；ISO 100"));
}

TEST(InfoText, WithoutShootingInformationTheFileTimes)
{
    EXPECT_EQ(BuildInfoText(Picture()),
              QStringLiteral("[2/3 缩放50%] jpg:640×480；125.0K；创建：03/01/2009 10:15；"
                             "修改：03/02/2009 08:00"));
}

TEST(InfoText, DownloadFolderAndMissingFile)
{
    InfoTextInput in = Picture();
    in.inDownloadFolder = true;
    in.nameSummary = QStringLiteral("  湖光山色  ");
    EXPECT_EQ(BuildInfoText(in), QStringLiteral("湖光山色 (2/3) :640×480, 125.0K"));
    // The download folder flag is still set: the message for a missing file replaces that form
    // too.
    in.fileExists = false;
    EXPECT_EQ(BuildInfoText(in), QStringLiteral("该图片文件已删除，正在刷新……"));
}

// A picture whose pixels could not be decoded: no size and no zoom to tell,
// the words of the failure in their place, and the file's metadata after.
TEST(InfoText, APictureThatCouldNotBeDecodedSaysSo)
{
    InfoTextInput in = Picture();
    in.pictureSize = QSize(-1, -1);
    in.failure = QStringLiteral("不支持的格式或图片被破坏");
    in.ext = QStringLiteral("CR2");
    in.hasShootingInfo = true;
    in.shootingSummary = QStringLiteral("；Canon EOS 350D DIGITAL");
    EXPECT_EQ(BuildInfoText(in),
              QStringLiteral("[2/3] CR2:不支持的格式或图片被破坏；125.0K；Canon EOS 350D DIGITAL"));
    in.hasShootingInfo = false;
    EXPECT_EQ(BuildInfoText(in), QStringLiteral("[2/3] CR2:不支持的格式或图片被破坏；125.0K；"
                                                "创建：03/01/2009 10:15；修改：03/02/2009 08:00"));
    // No name summary is set, so the expected text starts with the space that would follow it.
    in.inDownloadFolder = true;
    EXPECT_EQ(BuildInfoText(in), QStringLiteral(" (2/3) :不支持的格式或图片被破坏, 125.0K"));
}

// While the folder's list is still being read the band tells no place, and
// every other part keeps its form.
TEST(InfoText, WithoutAKnownPlaceNoPlaceIsTold)
{
    struct Case
    {
        const char* what;
        std::function<void(InfoTextInput&)> set;
        QString band;
    };
    const Case cases[] = {
        {"shown", [](InfoTextInput&) {},
         QStringLiteral("[缩放50%] jpg:640×480；125.0K；创建：03/01/2009 10:15；"
                        "修改：03/02/2009 08:00")},
        {"not decoded",
         [](InfoTextInput& in) {
             // The picture size stays 640×480 here, so the failure text alone must suppress size
             // and zoom; with the place gone too, the square brackets vanish.
             in.failure = QStringLiteral("无法读取此文件");
             in.hasShootingInfo = true;
             in.shootingSummary = QStringLiteral("；Canon EOS 350D DIGITAL");
         },
         QStringLiteral("jpg:无法读取此文件；125.0K；Canon EOS 350D DIGITAL")},
        {"download folder",
         [](InfoTextInput& in) {
             in.inDownloadFolder = true;
             in.nameSummary = QStringLiteral("湖光山色");
         },
         QStringLiteral("湖光山色 :640×480, 125.0K")},
    };
    for (const Case& c : cases) {
        InfoTextInput in = Picture();
        // Index and count keep their 2 and 3; this flag alone must hide them.
        in.placeKnown = false;
        c.set(in);
        EXPECT_EQ(BuildInfoText(in), c.band) << c.what;
    }
}
