/*
 * Checks which icon ThemeIcon returns for a name: the current theme's, or one of the program's own
 * numbered images when the theme has none. The theme name and the search paths belong to QIcon and
 * hold for the whole process, so the tests save them first and put them back at the end.
 */
#include "base/ThemeIcons.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

TEST(ThemeIcons, WithoutAnIconThemeTheProgramsOwnIconsStandIn)
{
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    const struct
    {
        const char* name;
        // A second name to try when the first is not known: "x-unknown" gets image 305 through
        // "image-x-generic", and without that second name its icon is null.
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
        // QImage's comparison also looks at size and pixel format, so both sides are converted to
        // one format first.
        EXPECT_EQ(
            icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            QImage(QStringLiteral(":/icons/%1.png").arg(row.own))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << row.name;
    }
    EXPECT_TRUE(ThemeIcon(QStringLiteral("x-unknown")).isNull());
    QIcon::setThemeName(theme);
}

// The icons looked up are kept, but only while the theme stays the same.
TEST(ThemeIcons, ATurnOfTheThemeIsFollowed)
{
    QTemporaryDir themes;
    ASSERT_TRUE(themes.isValid());
    const QString places = themes.filePath(QStringLiteral("red/16x16/places"));
    ASSERT_TRUE(QDir().mkpath(places));
    QFile index(themes.filePath(QStringLiteral("red/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=red\nDirectories=16x16/places\n\n"
                "[16x16/places]\nSize=16\nType=Fixed\n");
    // Closing flushes the index to disk before QIcon reads the theme.
    index.close();
    QImage red(16, 16, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(places + QStringLiteral("/folder.png")));

    const QString theme = QIcon::themeName();
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(paths + QStringList{themes.path()});
    const auto centre = [](const QIcon& icon) {
        return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
    };
    // The first lookup puts the program's own folder icon in place, so the second shows whether
    // the new theme replaces it. The third goes back and shows that the red icon is not held on to
    // either.
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    EXPECT_NE(centre(ThemeIcon(QStringLiteral("folder"))), QColor(Qt::red));
    QIcon::setThemeName(QStringLiteral("red"));
    EXPECT_EQ(centre(ThemeIcon(QStringLiteral("folder"))), QColor(Qt::red));
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    EXPECT_NE(centre(ThemeIcon(QStringLiteral("folder"))), QColor(Qt::red));
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(paths);
}
