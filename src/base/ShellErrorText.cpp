/*
 * Translates a numeric code from a failed attempt to open a link into a fixed English sentence,
 * and can put a heading before it.
 */
#include "base/ShellErrorText.h"

QString ShellErrorText(int code)
{
    switch (code) {
    // Zero is an error of its own here, not success.
    case 0:
        return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred. ");
    case 27:
        return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28:
        return QStringLiteral(
            "The DDE transaction could not\nbe completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not\nbe completed because other DDE "
                              "transactions\nwere being processed.");
    case 31:
        return QStringLiteral(
            "There is no application associated\nwith the given filename extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    // Unlisted codes keep their number: 7 gives "Unknown Error (7) occurred." No code yields an
    // empty text, so a caller has to settle success before asking.
    default:
        return QStringLiteral("Unknown Error (%1) occurred.").arg(code);
    }
}

QString CannotOpenLinkText(int code)
{
    // The reason may hold a line feed of its own: code 0 gives four lines, the heading, a blank
    // one and two of text.
    return QStringLiteral("Can't open link:\n\n") + ShellErrorText(code);
}
