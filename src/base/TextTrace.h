#pragma once

#include <QString>

// A diagnostic for tests that drive the real program from outside: when the
// environment variable ORVANTA_TRACE_FILE names a file, each text given here
// is added to it as one line (line breaks become blanks). The one writer of
// that file for the whole program; without the variable it does nothing.
void TraceText(const QString& text);
