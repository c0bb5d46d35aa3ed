#pragma once

#include "e2e/OrvantaSession.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

// The program's two main windows as the tests find them, by their titles,
// and the user's way out of the program from the viewer.
namespace program_windows {

inline const QString kMain = QStringLiteral("Orvanta 4.4d");
inline const QString kViewer = QStringLiteral("图片浏览");
inline const QString kAbout = QStringLiteral("关于 Orvanta v4.4d");
inline const QString kMailDialog = QStringLiteral("orvanta 发送邮件");

// The viewer is up and its band names the picture it shows.
inline bool ViewerShowsAPicture(const OrvantaSession& s)
{
    return !s.WaitForWindow(kViewer).isEmpty() &&
           OrvantaSession::WaitFor([&] { return !s.LastBand().isEmpty(); });
}

// What the program shows, for a failure message: whether it still runs,
// which of its windows are up and which one has the keyboard, and its trace.
inline std::string WhatTheWindowsShow(const OrvantaSession& s, QProcess& program)
{
    program.waitForFinished(0);
    const auto shown = [&](const QString& title) {
        const QString id = s.VisibleWindow(title);
        return id.isEmpty() ? QStringLiteral("not shown") : QStringLiteral("shown as %1").arg(id);
    };
    return QStringLiteral("the program %1; the viewer %2, the main dialog %3, dialogs \"%4\", "
                          "the keyboard on %5; its trace \"%6\"")
        .arg(program.state() == QProcess::NotRunning
                 ? QStringLiteral("ended with %1").arg(program.exitCode())
                 : QStringLiteral("runs"),
             shown(kViewer), shown(kMain), s.ModalTitles().join(u'|'), s.FocusedWindow(),
             s.Trace().join(u'|'))
        .toStdString();
}

// What a start that showed no picture left, for a failure message; a
// screenshot is kept.
inline std::string WhatTheStartShows(OrvantaSession& s, QProcess& program)
{
    s.Shot(QStringLiteral("no-picture"));
    return WhatTheWindowsShow(s, program);
}

// How many fence keys (Pause) the program has come to so far: it traces one
// once every key typed before it has been handled.
inline qsizetype FencesHandled(const OrvantaSession& s)
{
    return s.Trace().count(QStringLiteral("input handled"));
}

// Whether the program comes to a key sent now to the window of that title:
// it traces the fence key, Pause, when it comes to it, and keeps it for
// itself. For a failure message, it tells a key that went astray from a
// program that takes no key at all.
inline bool TakesAKey(const OrvantaSession& s, const QString& title)
{
    const qsizetype before = FencesHandled(s);
    return s.Key(title, QStringLiteral("Pause")) &&
           OrvantaSession::WaitFor([&] { return FencesHandled(s) > before; });
}

// The viewer is up, its band on the picture it begins with (as "[2/5").
inline void ExpectViewerAt(const OrvantaSession& s, const char* band)
{
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(band); }))
        << s.LastBand().toStdString();
}

// Starts the program on the picture and waits for the viewer to show it.
inline QProcess& StartViewer(OrvantaSession& s, const QString& picture)
{
    QProcess& program = s.Start({picture});
    EXPECT_TRUE(ViewerShowsAPicture(s));
    return program;
}

// F8 over the picture shown, "压缩成RAR文件" ticked with a click on its box
// at the mail dialog's bottom left, beside the buttons, and Enter.
inline void MailAsArchive(OrvantaSession& s)
{
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F8")));
    ASSERT_FALSE(s.WaitForWindow(kMailDialog).isEmpty()) << "F8 opened no dialog";
    const QRect dialog = s.WindowGeometry(kMailDialog);
    ASSERT_TRUE(s.Click(kMailDialog, 44, dialog.height() - 21));
    s.Shot(QStringLiteral("rar-checked"));
    ASSERT_TRUE(s.Key(kMailDialog, QStringLiteral("Return")));
}

// Escape leaves the viewer for the main dialog; Escape there ends the
// program, which must exit with 0. Escape is pressed once no dialog holds
// the viewer's keys any more, as a user presses it: a dialog still closing
// after its last message would take the Escape from the viewer.
inline void LeaveViewerAndQuit(const OrvantaSession& s, QProcess& program)
{
    QStringList modal;
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return (modal = s.ModalTitles()).isEmpty(); }))
        << "a dialog stays open: " << modal.join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    if (s.WaitForWindow(kMain).isEmpty()) {
        // What shows first: the fence key moves the keyboard to the viewer.
        const std::string shown = WhatTheWindowsShow(s, program);
        FAIL() << "the main dialog did not come back: " << shown
               << "; a key sent to the viewer after that was "
               << (TakesAKey(s, kViewer) ? "taken" : "not taken");
    }
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

} // namespace program_windows
