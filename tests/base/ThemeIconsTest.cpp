#include "base/ThemeIcons.h"

#include <gtest/gtest.h>

#include <QImage>

TEST(ThemeIcons, WithoutAnIconThemeTheProgramsOwnIconsStandIn)
{
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    const struct
    {
        const char* name;
        const char* generic;
        int own;
    } rows[] = {
        {"folder", "", 301},
        {"folder-pictures", "folder", 301},
        {"computer", "", 302},
        {"user-home", "", 303},
        {"drive-harddisk", "", 304},
        {"drive-removable-media", "", 304},
        {"image-jpeg", "image-x-generic", 305},
        {"x-unknown", "image-x-generic", 305},
        {"font-x-generic", "", 306},
        {"font-ttf", "", 306},
    };
    for (const auto& row : rows) {
        const QIcon icon =
            ThemeIcon(QString::fromLatin1(row.name), QString::fromLatin1(row.generic));
        ASSERT_FALSE(icon.isNull()) << row.name;
        EXPECT_EQ(
            icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            QImage(QStringLiteral(":/icons/%1.png").arg(row.own))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << row.name;
    }
    EXPECT_TRUE(ThemeIcon(QStringLiteral("x-unknown")).isNull());
    QIcon::setThemeName(theme);
}
