// The font browser's model over folders of real font files: positions and
// moves, loading each font on its first showing, the fonts that do not load,
// refreshing after the folder changed, installing into the user's font
// folder and selecting a font by its file.
#include "fonts/FontFolder.h"

#include "fonts/FontFixtures.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontDatabase>
#include <QSet>

#include <sys/stat.h>

namespace {

using namespace font_fixtures;
using testing_support::DataPath;
using testing_support::FileHash;
using testing_support::TempDir;

// A model over a folder of count copies of one font, at index.
struct CopiesFolder
{
    TempDir dir;
    CFontFolder model;
    CopiesFolder(int count, int index)
    {
        FillWithCopies(dir, count);
        model.SetFolder(dir.Path());
        EXPECT_TRUE(model.LoadFolder());
        while (model.GetIndex() < index && model.Next()) {
        }
    }
};

enum class Move
{
    Next,
    Prev,
    First,
    Last,
    ForwardTenth,
    BackTenth
};

bool Apply(CFontFolder& model, Move move)
{
    switch (move) {
    case Move::Next:
        return model.Next();
    case Move::Prev:
        return model.Prev();
    case Move::First:
        return model.First();
    case Move::Last:
        return model.Last();
    case Move::ForwardTenth:
        return model.ForwardTenth();
    case Move::BackTenth:
        return model.BackTenth();
    }
    return false;
}

} // namespace

TEST(FontFolder, MovesStopAtTheEndsAndATenthStepsByTheCount)
{
    struct Row
    {
        int count;
        int from;
        Move move;
        bool moved;
        int to;
    };
    const Row rows[] = {
        {5, 4, Move::Next, false, 4},
        {5, 3, Move::Next, true, 4},
        {5, 0, Move::Prev, false, 0},
        {5, 2, Move::Prev, true, 1},
        {5, 0, Move::First, false, 0},
        {5, 3, Move::First, true, 0},
        {5, 4, Move::Last, false, 4},
        {5, 1, Move::Last, true, 4},
        // A tenth of 25 is 2: from 20 to 22, and from 24 past the end.
        {25, 20, Move::ForwardTenth, true, 22},
        {25, 24, Move::ForwardTenth, false, 24},
        {25, 23, Move::ForwardTenth, false, 24},
        {25, 3, Move::BackTenth, true, 1},
        {25, 1, Move::BackTenth, false, 0},
        // Fewer than 10: the step is 0, accepted without moving.
        {9, 4, Move::ForwardTenth, true, 4},
        {9, 4, Move::BackTenth, true, 4},
        {30, 10, Move::ForwardTenth, true, 13},
    };
    for (const Row& row : rows) {
        CopiesFolder f(row.count, row.from);
        ASSERT_EQ(f.model.GetIndex(), row.from);
        EXPECT_EQ(Apply(f.model, row.move), row.moved)
            << row.count << " fonts from " << row.from << ", move " << int(row.move);
        EXPECT_EQ(f.model.GetIndex(), row.to)
            << row.count << " fonts from " << row.from << ", move " << int(row.move);
    }
    // Tenths from 20 of 25: 22, 24, then past the end: the last font, refused.
    CopiesFolder f(25, 20);
    EXPECT_TRUE(f.model.ForwardTenth());
    EXPECT_TRUE(f.model.ForwardTenth());
    EXPECT_EQ(f.model.GetIndex(), 24);
    EXPECT_FALSE(f.model.ForwardTenth());
    EXPECT_EQ(f.model.GetIndex(), 24);
}

TEST(FontFolder, ListsFontFilesInNaturalOrderAndLoadsOnlyWhatIsShown)
{
    TempDir dir;
    dir.Copy(GoodFont(), QStringLiteral("f10.ttf"));
    dir.Copy(GoodFont(), QStringLiteral("f2.TTF"));
    dir.Copy(DejaVuSans(), QStringLiteral("f1.ttf"));
    dir.Copy(DataPath(QStringLiteral("fonts/TwoFamilies.ttc")));
    dir.Copy(DataPath(QStringLiteral("jfif_unit_cm.jpg")), QStringLiteral("a.jpg"));
    CFontFolder model;
    model.SetFolder(dir.Path());
    ASSERT_TRUE(model.LoadFolder());
    ASSERT_EQ(model.GetCount(), 4);
    EXPECT_EQ(model.GetFileName(0), QStringLiteral("f1.ttf"));
    EXPECT_EQ(model.GetFileName(1), QStringLiteral("f2.TTF"));
    EXPECT_EQ(model.GetFileName(2), QStringLiteral("f10.ttf"));
    EXPECT_EQ(model.GetFileName(3), QStringLiteral("TwoFamilies.ttc"));
    EXPECT_TRUE(model.GetLoadedFontIds().isEmpty());

    QString family;
    ASSERT_TRUE(model.GetFamilyName(family));
    EXPECT_EQ(family, QStringLiteral("DejaVu Sans"));
    ASSERT_TRUE(model.Next());
    ASSERT_TRUE(model.GetFamilyName(family));
    EXPECT_EQ(family, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(model.GetStyleName(), QStringLiteral("Bold"));
    // Two shown, two loaded, each once.
    ASSERT_TRUE(model.Prev());
    const QList<int> ids = model.GetLoadedFontIds();
    ASSERT_EQ(ids.size(), 2);
    for (int id : ids)
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(id).size(), 1);

    // Another folder lets the loaded fonts go.
    TempDir empty;
    model.SetFolder(empty.Path());
    EXPECT_FALSE(model.LoadFolder());
    EXPECT_EQ(model.GetCount(), 0);
    for (int id : ids)
        EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).isEmpty()) << id;
    EXPECT_FALSE(model.Next());
    EXPECT_FALSE(model.Last());
    EXPECT_EQ(model.GetIndex(), 0);
}

// A collection is listed but does not load; files that are no font, a font
// cut short or a link to nothing, fail cleanly and stay failed, and none is
// left loaded.
TEST(FontFolder, FilesThatDoNotLoadAsOneFontFailCleanly)
{
    TempDir dir;
    dir.Copy(DataPath(QStringLiteral("fonts/TwoFamilies.ttc")), QStringLiteral("a-collection.ttc"));
    dir.Copy(DataPath(QStringLiteral("fonts/cut-short.ttf")), QStringLiteral("b-cut-short.ttf"));
    dir.Copy(DataPath(QStringLiteral("fonts/picture.ttf")), QStringLiteral("c-picture.ttf"));
    testing_support::WriteFile(dir.File(QStringLiteral("d-empty.ttf")), {});
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File(QStringLiteral("e-pipe.ttf"))).constData(), 0600),
              0);
    // Links whose target is gone, or that point at themselves: listed, and there.
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("gone.ttf")),
                            dir.File(QStringLiteral("f-dangling.ttf"))));
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("g-self.ttf")),
                            dir.File(QStringLiteral("g-self.ttf"))));
    dir.Copy(GoodFont(), QStringLiteral("h-good.ttf"));
    CFontFolder model;
    model.SetFolder(dir.Path());
    ASSERT_TRUE(model.LoadFolder());
    ASSERT_EQ(model.GetCount(), 8);
    for (int i = 0; i < 7; ++i) {
        const std::string name = model.GetFileName(i).toStdString();
        EXPECT_TRUE(model.CurrentFileExists()) << name;
        QString family = QStringLiteral("-");
        EXPECT_FALSE(model.LoadCurrentFont()) << name;
        EXPECT_FALSE(model.GetFamilyName(family)) << name;
        EXPECT_TRUE(family.isEmpty()) << name;
        EXPECT_TRUE(model.GetStyleName().isEmpty()) << name;
        EXPECT_FALSE(model.LoadCurrentFont()) << name << " (again)";
        EXPECT_TRUE(model.Next()) << name;
    }
    QString family;
    EXPECT_TRUE(model.GetFamilyName(family));
    EXPECT_EQ(family, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(model.GetLoadedFontIds().size(), 1);
}

TEST(FontFolder, RefreshKeepsThePositionAndTellsWhetherTheFontChanged)
{
    TempDir dir;
    dir.Copy(DejaVuSans(), QStringLiteral("a.ttf"));
    dir.Copy(GoodFont(), QStringLiteral("b.ttf"));
    dir.Copy(LiberationSerif(), QStringLiteral("c.ttf"));
    CFontFolder model;
    model.SetFolder(dir.Path());
    ASSERT_TRUE(model.LoadFolder());
    ASSERT_TRUE(model.Next());
    EXPECT_EQ(model.Refresh(), CFontFolder::kUnchanged);
    EXPECT_EQ(model.GetIndex(), 1);

    // The shown file goes: the one after it takes its place.
    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("b.ttf"))));
    EXPECT_FALSE(model.CurrentFileExists());
    EXPECT_EQ(model.Refresh(), CFontFolder::kChanged);
    EXPECT_EQ(model.GetIndex(), 1);
    QString family;
    ASSERT_TRUE(model.GetFamilyName(family));
    EXPECT_EQ(family, QStringLiteral("Liberation Serif"));

    // Another file of the same family in its place is still another font.
    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("c.ttf"))));
    dir.Copy(LiberationSerif(), QStringLiteral("c2.ttf"));
    EXPECT_EQ(model.Refresh(), CFontFolder::kChanged);

    // The last file goes while shown: the new last one.
    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("c2.ttf"))));
    EXPECT_EQ(model.Refresh(), CFontFolder::kChanged);
    EXPECT_EQ(model.GetIndex(), 0);

    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("a.ttf"))));
    EXPECT_EQ(model.Refresh(), CFontFolder::kRefreshFailed);
    EXPECT_FALSE(model.HoldsFonts());

    // The installed fonts are never listed again.
    CFontFolder installed;
    installed.SetFolder(GetFontsFolder());
    ASSERT_TRUE(installed.LoadInstalledFamilies({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(installed.Refresh(), CFontFolder::kUnchanged);
    EXPECT_EQ(installed.GetCount(), 2);
}

TEST(FontFolder, InstallCopiesIntoTheUserFontFolderAndRunsFcCacheThere)
{
    ClearFontsFolder();
    FcCacheStandIn fcCache;
    TempDir dir;
    dir.Copy(GoodFont(), QStringLiteral("Mono Bold.ttf"));
    dir.Copy(DataPath(QStringLiteral("fonts/picture.ttf")), QStringLiteral("picture.ttf"));
    CFontFolder model;
    model.SetFolder(dir.Path());
    ASSERT_TRUE(model.LoadFolder());
    ASSERT_EQ(model.GetFileName(0), QStringLiteral("Mono Bold.ttf"));
    EXPECT_TRUE(model.IsNotInstalled());
    ASSERT_TRUE(model.Install());
    const QString target = GetFontsFolder() + QStringLiteral("/Mono Bold.ttf");
    EXPECT_EQ(FileHash(target), FileHash(GoodFont()));
    EXPECT_EQ(fcCache.Calls(), QStringList{GetFontsFolder()});
    EXPECT_FALSE(model.IsNotInstalled());

    // Installed once, refused before any copy: the file there is kept as it is.
    testing_support::WriteFile(target, "kept");
    EXPECT_FALSE(model.Install());
    EXPECT_EQ(testing_support::ReadFile(target), QByteArray("kept"));
    EXPECT_EQ(fcCache.Calls().size(), 1);

    // A file that is no font is never copied.
    ASSERT_TRUE(model.Next());
    EXPECT_TRUE(model.IsNotInstalled());
    EXPECT_FALSE(model.Install());
    EXPECT_FALSE(QFileInfo::exists(GetFontsFolder() + QStringLiteral("/picture.ttf")));
    EXPECT_EQ(fcCache.Calls().size(), 1);

    // The installed fonts install nothing.
    CFontFolder installed;
    installed.SetFolder(GetFontsFolder());
    installed.LoadInstalledFamilies({QStringLiteral("Liberation Mono")});
    EXPECT_FALSE(installed.IsNotInstalled());
    EXPECT_FALSE(installed.Install());
    ClearFontsFolder();
}

TEST(FontFolder, AFailedFcCacheTakesTheCopyBack)
{
    ClearFontsFolder();
    TempDir dir;
    dir.Copy(GoodFont(), QStringLiteral("mono.ttf"));
    CFontFolder model;
    model.SetFolder(dir.Path());
    ASSERT_TRUE(model.LoadFolder());
    {
        FcCacheStandIn failing(1);
        EXPECT_FALSE(model.Install());
        EXPECT_EQ(failing.Calls(), QStringList{GetFontsFolder()});
    }
    EXPECT_FALSE(QFileInfo::exists(GetFontsFolder() + QStringLiteral("/mono.ttf")));
    {
        // No fc-cache at all.
        const QByteArray path = qgetenv("PATH");
        TempDir emptyBin;
        qputenv("PATH", QFile::encodeName(emptyBin.Path()));
        EXPECT_FALSE(model.Install());
        qputenv("PATH", path);
    }
    EXPECT_FALSE(QFileInfo::exists(GetFontsFolder() + QStringLiteral("/mono.ttf")));
    EXPECT_TRUE(model.IsNotInstalled());
    ClearFontsFolder();
}

// Among the installed fonts a file is found by the family it holds, the last
// family of the list included.
TEST(FontFolder, SelectFontFindsTheFileOrItsInstalledFamily)
{
    TempDir dir;
    dir.Copy(GoodFont(), QStringLiteral("Mono.ttf"));
    dir.Copy(DejaVuSans(), QStringLiteral("Sans.ttf"));
    CFontFolder model;
    model.SetFolder(dir.Path());
    ASSERT_TRUE(model.LoadFolder());
    // The file's title by its exact characters ("sans.ttf" would be another
    // file), its extension in any case.
    EXPECT_FALSE(model.SelectFont(QStringLiteral("sans"), QStringLiteral("ttf")));
    EXPECT_TRUE(model.SelectFont(QStringLiteral("Sans"), QStringLiteral("TTF")));
    EXPECT_EQ(model.GetIndex(), 1);
    EXPECT_FALSE(model.SelectFont(QStringLiteral("Serif"), QStringLiteral("ttf")));
    EXPECT_EQ(model.GetIndex(), 1);

    ClearFontsFolder();
    QDir().mkpath(GetFontsFolder());
    QFile::copy(GoodFont(), GetFontsFolder() + QStringLiteral("/Mono.ttf"));
    QFile::copy(DataPath(QStringLiteral("fonts/picture.ttf")),
                GetFontsFolder() + QStringLiteral("/picture.ttf"));
    struct Row
    {
        QStringList families;
        bool found;
        int index;
    };
    const QString mono = QStringLiteral("Liberation Mono");
    const QString a = QStringLiteral("Alpha");
    const QString b = QStringLiteral("Beta");
    const Row rows[] = {
        {{mono, a, b}, true, 0}, {{a, mono, b}, true, 1},
        {{a, b, mono}, true, 2}, {{a, b, mono + QStringLiteral(" [1ASC]")}, true, 2},
        {{a, b}, false, 0},      {{}, false, 0},
    };
    for (const Row& row : rows) {
        CFontFolder installed;
        installed.SetFolder(GetFontsFolder());
        installed.LoadInstalledFamilies(row.families);
        EXPECT_EQ(installed.SelectFont(QStringLiteral("Mono"), QStringLiteral("ttf")), row.found)
            << row.families.join(u',').toStdString();
        EXPECT_EQ(installed.GetIndex(), row.index) << row.families.join(u',').toStdString();
        EXPECT_FALSE(installed.SelectFont(QStringLiteral("picture"), QStringLiteral("ttf")));
        EXPECT_TRUE(installed.GetLoadedFontIds().isEmpty());
    }

    // The system's own list holds the fonts the set-up installs.
    CFontFolder system;
    system.SetFolder(GetFontsFolder());
    ASSERT_TRUE(system.LoadInstalledFonts());
    EXPECT_TRUE(system.IsInstalledMode());
    EXPECT_EQ(system.GetCount(),
              CFontFolder::InstalledFamilyNames(QFontDatabase::families()).size());
    ASSERT_TRUE(system.SelectFont(QStringLiteral("Mono"), QStringLiteral("ttf")));
    QString family;
    ASSERT_TRUE(system.GetFamilyName(family));
    EXPECT_TRUE(family.startsWith(mono)) << family.toStdString();
    ClearFontsFolder();
}

// The installed fonts as the user installed them: each family once, by its
// own name, without the foundries the font database tells apart, without its
// generic names, and without the fonts a folder loaded into the program.
TEST(FontFolder, TheInstalledFontsAreEachFamilyOnceByItsOwnName)
{
    struct Row
    {
        QStringList given;
        QStringList listed;
    };
    const Row rows[] = {
        {{QStringLiteral("C059 [UKWN]"), QStringLiteral("C059 [urw]"),
          QStringLiteral("DejaVu Sans"), QStringLiteral("Monospace"),
          QStringLiteral("Nimbus Sans [URW ]"), QStringLiteral("Nimbus Sans [urw]"),
          QStringLiteral("Sans Serif"), QStringLiteral("Serif")},
         {QStringLiteral("C059"), QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")}},
        // Brackets that are no foundry, and names that only begin as a generic one.
        {{QStringLiteral("A [x]y"), QStringLiteral("[b]"), QStringLiteral("Serif Pro"),
          QStringLiteral("Monospace Neon")},
         {QStringLiteral("A [x]y"), QStringLiteral("[b]"), QStringLiteral("Serif Pro"),
          QStringLiteral("Monospace Neon")}},
        {{QStringLiteral("Sans Serif"), QStringLiteral("Serif")}, {}},
    };
    for (const Row& row : rows) {
        const std::string given = row.given.join(u',').toStdString();
        EXPECT_EQ(CFontFolder::InstalledFamilyNames(row.given), row.listed) << given;
        CFontFolder installed;
        installed.SetFolder(GetFontsFolder());
        EXPECT_EQ(installed.LoadInstalledFamilies(row.given), !row.listed.isEmpty()) << given;
        EXPECT_EQ(installed.GetCount(), row.listed.size()) << given;
        QString family;
        if (installed.HoldsFonts()) {
            EXPECT_TRUE(installed.GetFamilyName(family)) << given;
            EXPECT_EQ(family, row.listed.first()) << given;
        }
    }

    // The system's list, after a folder's font of a family no system has was shown.
    TempDir dir;
    testing_support::WriteFile(dir.File(QStringLiteral("own.ttf")),
                               GoodFontRenamed("Liberation", "Orvanation"));
    CFontFolder model;
    model.SetFolder(dir.Path());
    ASSERT_TRUE(model.LoadFolder());
    QString own;
    ASSERT_TRUE(model.GetFamilyName(own));
    ASSERT_EQ(own, QStringLiteral("Orvanation Mono"));
    model.SetFolder(GetFontsFolder());
    ASSERT_TRUE(model.LoadInstalledFonts());
    QStringList listed;
    do {
        QString family;
        ASSERT_TRUE(model.GetFamilyName(family)) << model.GetIndex();
        listed << family;
    } while (model.Next());
    EXPECT_FALSE(listed.contains(own));
    EXPECT_FALSE(listed.contains(QStringLiteral("Sans Serif")));
    EXPECT_FALSE(listed.contains(QStringLiteral("Monospace")));
    EXPECT_TRUE(listed.contains(QStringLiteral("Liberation Mono")));
    EXPECT_EQ(listed.size(), QSet<QString>(listed.begin(), listed.end()).size());
    for (const QString& family : listed)
        EXPECT_FALSE(family.endsWith(u']')) << family.toStdString();
}
