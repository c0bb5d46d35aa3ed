#pragma once

#include <QString>
#include <QStringList>

// The program's command line: the text after the program's path, the
// arguments joined by one blank each.
QString CommandLineFromArguments(const QStringList& argumentsAfterProgram);

// The absolute path of the picture or folder a command line names, against
// the current folder (a second instance hands it to the first, which runs in
// another folder). The arguments arrive split, with no quoting left to take
// off: a quote is part of the name. Empty for an empty line.
QString CommandLinePath(const QString& commandLine);

// TRUE for exactly "RandDesktop" in any case: the autostart launch that only
// changes the wallpaper.
bool IsRandDesktopCommandLine(const QString& commandLine);

// TRUE when the command line is an address ("scheme:..." with a scheme of at
// least two letters, digits, "+", "-" or "."), which the command-line
// metadata viewer takes. A name of an existing file or folder is never an
// address, even with a colon in it.
bool IsAddressCommandLine(const QString& commandLine);
