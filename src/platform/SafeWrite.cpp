#include "platform/SafeWrite.h"

#include "platform/FileOps.h"

#include <QFileInfo>
#include <QSaveFile>

namespace platform {

bool WriteFileAtomic(const QString& target, std::initializer_list<QByteArrayView> parts)
{
    if (QFileInfo::exists(target))
        MakeWritable(target);
    QSaveFile out(target);
    // Unbuffered: a short write shows in the count here instead of being lost
    // in a flush that the commit does not report.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    qint64 total = 0;
    for (QByteArrayView part : parts) {
        if (out.write(part.data(), part.size()) != part.size()) {
            out.cancelWriting();
            return false;
        }
        total += part.size();
    }
    if (out.error() != QFileDevice::NoError || out.size() != total) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace platform
