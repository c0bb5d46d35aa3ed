#pragma once

#include <QString>

// Why a link could not be opened, by the shell's error code (2 file not
// found, 3 path not found, 31 no application ...), as the link reports it.
QString ShellErrorText(int code);

// "Can't open link:\n\n" followed by the reason.
QString CannotOpenLinkText(int code);
