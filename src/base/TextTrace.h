#pragma once

#include <QString>

// The one test hook of the program, for tests that drive the real program
// from outside: when the environment variable ORVANTA_TRACE_FILE names a file,
// each text given here is added to it as one line (line breaks become
// blanks): the band and notice texts of the viewer and the font browser, the
// status texts of the main dialog's preview box and the status line of the
// jump dialog as drawn, the message boxes, the current picture a job dialog
// names, the folder tree's taking a change notice, the main dialog's list of
// a folder read in the background ("listed <folder>"), and the main dialog's
// events that a test or benchmark waits for. The one writer of that file for
// the whole program; without the variable it does nothing.
void TraceText(const QString& text);
// Whether the variable names a file, so that the texts are kept.
bool TraceOn();
