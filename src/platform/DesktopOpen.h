#pragma once

#include <QString>

#include <functional>

class QObject;

// Opening a web address, a file or a folder with the desktop's own handler
// (browser, file manager) through xdg-open, started with the target as its
// one argument. Unlike asking Qt to open it, the outcome is known: xdg-open
// ends with an error when no handler answers.
namespace platform {

// The shell's result codes that the callers report: above 32 the target was
// handed over; 2 and 3 a missing file or path; 31 no program answered.
inline constexpr int kDesktopOpened = 33;
inline constexpr int kDesktopFileNotFound = 2;
inline constexpr int kDesktopNoHandler = 31;

// Hands the target to xdg-open and calls done(code) once, on context's thread
// (not at all when context is gone by then): when xdg-open ended, by its exit
// status, or as opened when it still runs after answerMs (the handler it
// started runs in its place).
void OpenWithDesktop(const QString& target, QObject* context, std::function<void(int)> done,
                     int answerMs = 3000);

} // namespace platform
