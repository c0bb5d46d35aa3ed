#pragma once

#include <QByteArrayView>
#include <QString>

#include <initializer_list>

namespace platform {

// Writes the parts one after the other into a temporary file beside target
// and renames it over target only when every byte was written; a failure at
// any point leaves target as it was. The owner's write permission is given
// first (the counterpart of clearing a read-only attribute); an existing
// file's permissions carry over to the new one.
bool WriteFileAtomic(const QString& target, std::initializer_list<QByteArrayView> parts);

} // namespace platform
