#include "platform/Collator.h"

#include <QCollator>
#include <QLocale>

namespace platform {

int CompareStrings(QStringView a, QStringView b)
{
    // A collator prepares itself lazily on first use, so each thread keeps its own.
    thread_local const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    return collator.compare(a, b);
}

} // namespace platform
