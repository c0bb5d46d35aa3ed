#pragma once

// The Pentax lens names, looked up by the two lens-type bytes of a Pentax
// maker note.

#include <QString>

// The lens of a key "series number" (decimal, one blank, no leading zeros);
// empty when the table has none.
QString FindPentaxLens(const QString& key);
