#pragma once

#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The batch tools' dialogs as the tests meet them: the file-conflict dialog
// answered with the mouse, and what the program said (band texts and
// message boxes, from its trace).
namespace batch_dialogs {

inline const QString kConflict = QStringLiteral("图片覆盖");
inline const QString kCopyMove = QStringLiteral("Orvanta 文件操作");

// The message boxes the program showed, as "caption：text".
inline QStringList Messages(const OrvantaSession& s)
{
    QStringList boxes;
    for (const QString& line : s.Trace())
        if (line.startsWith(QStringLiteral("消息框：")))
            boxes << line.mid(4);
    return boxes;
}

inline bool SaidSomething(const OrvantaSession& s, const QString& part)
{
    return Messages(s).join(u'|').contains(part) || s.Trace().join(u'|').contains(part);
}

// The conflict dialog lays its buttons out from its right edge, 72 pixels
// wide and 6 apart, 22 from the edge, the row 12 from the bottom, "总是" at
// the left (38 from the edge): the points a user clicks.
enum class ConflictButton
{
    Cancel,
    Rename,
    Skip,
    Overwrite
};

inline QPoint ButtonCentre(const QRect& dialog, ConflictButton button)
{
    const int fromRight = 22 + 36 + int(button) * 78;
    return {dialog.width() - fromRight, dialog.height() - 24};
}

// Waits for a conflict dialog other than the one answered before, and
// clicks what the user clicks.
inline QString AnswerConflict(OrvantaSession& s, const QString& previous, ConflictButton button,
                              bool always = false)
{
    QString id;
    const bool came = OrvantaSession::WaitFor([&] {
        id = s.VisibleWindow(kConflict);
        return !id.isEmpty() && id != previous;
    });
    if (!came) {
        ADD_FAILURE() << "no conflict dialog came";
        return {};
    }
    const QRect dialog = s.WindowGeometry(kConflict);
    s.Shot(QStringLiteral("conflict"));
    if (always) {
        EXPECT_TRUE(s.Click(kConflict, 46, dialog.height() - 24));
    }
    const QPoint at = ButtonCentre(dialog, button);
    EXPECT_TRUE(s.Click(kConflict, at.x(), at.y()));
    return id;
}

// The last target of Ctrl+M, as a returning user has it: a folder "kept"
// beside the picture folder, with a "PS" folder in it. Empty when it could
// not be made.
inline QString MakeCopyTarget(OrvantaSession& s, const QString& folder)
{
    const QString target = QFileInfo(folder).path() + QStringLiteral("/kept");
    if (!QDir().mkpath(target + QStringLiteral("/PS")))
        return {};
    s.SetProfileValue(QStringLiteral("CopyPhotoDir"), target);
    return target;
}

// Ctrl+M in the viewer, then the keys in the copy and move dialog (as
// "ctrl+c Return": copy the current picture).
inline void CopyOrMoveWithKeys(OrvantaSession& s, const QString& keys)
{
    ASSERT_TRUE(s.Key(program_windows::kViewer, QStringLiteral("ctrl+m")));
    ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty()) << "Ctrl+M opened no dialog";
    s.Shot(QStringLiteral("copy-move"));
    ASSERT_TRUE(s.Key(kCopyMove, keys));
}

} // namespace batch_dialogs
