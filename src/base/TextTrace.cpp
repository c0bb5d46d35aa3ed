#include "base/TextTrace.h"

#include "platform/SafeWrite.h"

#include <QByteArray>

#include <mutex>

namespace {

const QString& TracePath()
{
    static const QString path = qEnvironmentVariable("ORVANTA_TRACE_FILE");
    return path;
}

} // namespace

bool TraceOn()
{
    return !TracePath().isEmpty();
}

void TraceText(const QString& text)
{
    const QString& path = TracePath();
    if (path.isEmpty())
        return;
    // The whole file is written again each time, so that a reader in another
    // process never sees half a line.
    static std::mutex mutex;
    static QByteArray lines;
    std::lock_guard lock(mutex);
    QString line = text;
    line.replace(u'\n', u' ');
    lines += line.toUtf8() + '\n';
    platform::WriteFileAtomic(path, {lines});
}
