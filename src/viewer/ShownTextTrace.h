#pragma once

#include <QString>

// A diagnostic for tests that drive the real program from outside: when the
// environment variable ORVANTA_TRACE_FILE names a file, every band and notice
// text the viewer and the font browser show, and every status text of the
// main dialog's preview box, is added to it as one line. Without the variable
// it does nothing.
void TraceShownText(const QString& text);
