#include "base/ThemeIcons.h"

#include <QFile>
#include <QHash>

#include <mutex>

// The fall-back drawings live in the core library's resources.
static void InitFallbackIcons()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(fallback_icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

struct Fallback
{
    const char* prefix; // the start of the theme names of one kind
    int icon;
};

constexpr Fallback kFallbacks[] = {
    {"computer", 302}, {"user-home", 303}, {"user-desktop", 302}, {"drive-", 304},
    {"media-", 304},   {"folder", 301},    {"font-", 306},        {"application-x-font", 306},
    {"image-", 305},   {"text-", 305},     {"application-", 305},
};

int FallbackFor(const QString& name)
{
    for (const Fallback& row : kFallbacks) {
        if (name.startsWith(QLatin1String(row.prefix)))
            return row.icon;
    }
    return 0;
}

} // namespace

namespace {

QIcon LookUpIcon(const QString& name, const QString& genericName)
{
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() && !genericName.isEmpty())
        icon = QIcon::fromTheme(genericName);
    if (!icon.isNull())
        return icon;
    int own = FallbackFor(name);
    if (own == 0)
        own = FallbackFor(genericName);
    if (own == 0)
        return {};
    InitFallbackIcons();
    const QString path = QStringLiteral(":/icons/%1.png").arg(own);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

} // namespace

QIcon ThemeIcon(const QString& name, const QString& genericName)
{
    // Every look-up in the theme walks its folders anew where a folder of
    // the theme has no index cache, as the user's own icon folder with the
    // program's icon in it: a millisecond and more each, for every row a
    // tree paints. The answers are kept while the theme stays.
    static std::mutex mutex;
    static QString theme;
    static QHash<QString, QIcon> known;
    const QString key = name + u'\n' + genericName;
    const QString themeNow = QIcon::themeName();
    {
        std::lock_guard lock(mutex);
        if (themeNow != theme) {
            known.clear();
            theme = themeNow;
        }
        const auto found = known.constFind(key);
        if (found != known.constEnd())
            return *found;
    }
    const QIcon icon = LookUpIcon(name, genericName);
    std::lock_guard lock(mutex);
    known.insert(key, icon);
    return icon;
}
