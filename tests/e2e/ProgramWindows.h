#pragma once

#include "e2e/OrvantaSession.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

// The program's two main windows as the tests find them, by their titles,
// and the user's way out of the program from the viewer.
namespace program_windows {

inline const QString kMain = QStringLiteral("Orvanta 4.4d");
inline const QString kViewer = QStringLiteral("图片浏览");
inline const QString kAbout = QStringLiteral("关于 Orvanta v4.4d");

// The viewer is up and its band names the picture it shows.
inline bool ViewerShowsAPicture(const OrvantaSession& s)
{
    return !s.WaitForWindow(kViewer).isEmpty() &&
           OrvantaSession::WaitFor([&] { return !s.LastBand().isEmpty(); });
}

// Starts the program on the picture and waits for the viewer to show it.
inline QProcess& StartViewer(OrvantaSession& s, const QString& picture)
{
    QProcess& program = s.Start({picture});
    EXPECT_TRUE(ViewerShowsAPicture(s));
    return program;
}

// Escape leaves the viewer for the main dialog; Escape there ends the
// program, which must exit with 0.
inline void LeaveViewerAndQuit(const OrvantaSession& s, QProcess& program)
{
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "the main dialog did not come back";
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

} // namespace program_windows
