#include "base/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

// Texts Qt 6 asks for under a new context while the translations of this
// Qt still carry them under the Qt 5 one (the file chooser's "Folder",
// "Drive", "%1 File").
struct MovedContext
{
    const char* now;
    const char* before;
};

constexpr MovedContext kMovedContexts[] = {
    {"QAbstractFileIconProvider", "QFileDialog"},
};

// Answers the moved contexts from Qt's own translations, under their old name.
class CMovedContextTranslator : public QTranslator
{
public:
    CMovedContextTranslator(const QTranslator* qtbase, QObject* parent)
        : QTranslator(parent), m_qtbase(qtbase)
    {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        if (!context)
            return {};
        for (const MovedContext& moved : kMovedContexts) {
            if (std::strcmp(context, moved.now) == 0)
                return m_qtbase->translate(moved.before, sourceText, disambiguation, n);
        }
        return {};
    }

    bool isEmpty() const override { return false; }

private:
    const QTranslator* m_qtbase;
};

} // namespace

bool InstallQtTranslations()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The translators are made once for the whole run.
    static QTranslator* translator = [] {
        auto* loaded = new QTranslator(QCoreApplication::instance());
        if (!loaded->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete loaded;
            return static_cast<QTranslator*>(nullptr);
        }
        return loaded;
    }();
    if (!translator)
        return false;
    static QTranslator* moved =
        new CMovedContextTranslator(translator, QCoreApplication::instance());
    return QCoreApplication::installTranslator(translator) &&
           QCoreApplication::installTranslator(moved);
}
