/*
 * Turns '|'-separated pairs of description and patterns into Qt name filters, stopping at the
 * first empty description, which the closing "||" produces. "Pictures (*.jpg)|*.jpg;*.png||" gives
 * the single filter "Pictures (*.jpg *.png)".
 */
#include "base/FileFilter.h"

QStringList NameFiltersFromPairs(const QString& filter)
{
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty())
            break;
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            patterns << (trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
        }
        // An empty pattern part would leave empty brackets, so it matches every file instead.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        // A description that shows its own patterns keeps them as text only.
        if (description.endsWith(u')')) {
            const qsizetype open = description.lastIndexOf(u'(');
            // A description that is nothing but a bracketed text has open at 0 and is kept whole.
            if (open > 0)
                description = description.left(open).trimmed();
        }
        filters << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}
