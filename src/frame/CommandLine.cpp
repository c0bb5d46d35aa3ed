/*
 * Joins the arguments into one line and classifies that line by its text, asking the disk only as
 * the last step of the address test.
 */
#include "frame/CommandLine.h"

#include "platform/NativePath.h"

QString CommandLineFromArguments(const QStringList& argumentsAfterProgram)
{
    return argumentsAfterProgram.join(QLatin1Char(' '));
}

QString CommandLinePath(const QString& commandLine)
{
    return platform::AbsolutePath(commandLine);
}

bool IsRandDesktopCommandLine(const QString& commandLine)
{
    return commandLine.compare(QLatin1String("RandDesktop"), Qt::CaseInsensitive) == 0;
}

namespace {

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool IsSchemeChar(QChar c)
{
    return IsAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

} // namespace

bool IsAddressCommandLine(const QString& commandLine)
{
    // No colon gives -1 and "C:/a.jpg" gives 1, so both fail the test for at least 2.
    const qsizetype colon = commandLine.indexOf(QLatin1Char(':'));
    // A one-letter scheme would be a drive letter, not an address.
    if (colon < 2 || !IsAsciiLetter(commandLine.at(0)))
        return false;
    // Starts at 1 because the first character has already passed the stricter letter test; "my
    // photo:1" fails here on its blank.
    for (qsizetype i = 1; i < colon; ++i) {
        if (!IsSchemeChar(commandLine.at(i)))
            return false;
    }
    return !platform::PathExists(commandLine);
}
