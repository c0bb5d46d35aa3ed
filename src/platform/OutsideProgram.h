#pragma once

#include <QString>
#include <QStringList>

// Outside programs (the mail client, the archiver, an external editor,
// gsettings) started without a shell, each argument handed over as its exact
// bytes: a path travels as its name's own bytes (EncodePath), so a name that
// is not UTF-8 reaches the program as the file it names here, never as a
// look-alike with U+FFFD in it. (QProcess passes arguments as text, through
// UTF-8, which has no way back for such names.) A program named without a
// folder is looked for on PATH. Standard input is /dev/null.
namespace platform {

struct ProgramOptions
{
    QString workingFolder; // empty: this process's
    bool quiet = false;    // output and errors to /dev/null, else to this process's
    int timeoutMs = -1;    // past it the program is killed; -1 waits for its end
};

// How a run of a program went.
struct ProgramOutcome
{
    bool started = false; // it could be started
    bool ended = false;   // it ended by itself: not by a signal, nor killed at the timeout
    int exitCode = -1;    // when it ended
    bool Succeeded() const { return ended && exitCode == 0; }
};

// Runs the program to its end.
ProgramOutcome RunProgram(const QString& program, const QStringList& arguments,
                          const ProgramOptions& options = {});

// Starts the program in a session of its own and does not wait for it (its
// end is collected in the background). It outlives this process, so it keeps
// none of its descriptors but the standard three. False when it could not be
// started.
bool StartProgramDetached(const QString& program, const QStringList& arguments,
                          const ProgramOptions& options = {});

} // namespace platform
