/*
 * Opens message boxes with MB_ style flags and checks that keys, clicks and closing give the right
 * ID codes, on the main thread and from a worker. A call does not return before its box is closed,
 * so the answer is set up first through WhenModal. The buttons are found by place, left, middle or
 * right, because the same place stands for different answers in different styles.
 */
#include "base/ui/MessageDlg.h"
#include "base/MessageBoxCodes.h"
#include "base/MetadataViewerFlag.h"
#include "support/EventWait.h"
#include "support/ModalHelper.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

QPushButton* ButtonOf(QWidget* box, const char* name)
{
    return box->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Focuses the named button (none when null) and presses the key there.
void PressKey(QWidget* box, Qt::Key key, const char* focusName = nullptr)
{
    box->activateWindow();
    // EXPECT and not ASSERT: after a failed wait the key is still pressed, so the box can close
    // and the test does not hang.
    EXPECT_TRUE(QTest::qWaitForWindowActive(box));
    // Without a named button the key goes to the box itself, which tests its default button and
    // its Escape handling.
    QWidget* target = box;
    if (focusName) {
        target = ButtonOf(box, focusName);
        target->setFocus();
    }
    QTest::keyClick(target, key);
}

} // namespace

TEST(MessageDlg, KeysGiveTheSystemCodes)
{
    struct Case
    {
        unsigned style;
        Qt::Key key;
        const char* focus;
        int expected;
    };
    // Enter takes the default button, the first unless an MB_DEFBUTTON flag moves it, or else the
    // focused one. Escape takes Cancel where there is one, No in a Yes/No box, and OK when that is
    // the only button.
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_Escape, nullptr, IDNO},
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_Return, nullptr, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Enter, nullptr, IDNO},
        {MB_YESNO, Qt::Key_Return, "MessageRight", IDNO},
        {MB_YESNOCANCEL, Qt::Key_Escape, nullptr, IDCANCEL},
        {MB_YESNOCANCEL, Qt::Key_Return, nullptr, IDYES},
        {MB_YESNOCANCEL, Qt::Key_Return, "MessageMiddle", IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, Qt::Key_Return, nullptr, IDCANCEL},
        {MB_OKCANCEL, Qt::Key_Escape, nullptr, IDCANCEL},
        {MB_OKCANCEL, Qt::Key_Return, nullptr, IDOK},
        {MB_OK | MB_ICONINFORMATION, Qt::Key_Return, nullptr, IDOK},
        {MB_OK | MB_ICONINFORMATION, Qt::Key_Escape, nullptr, IDOK},
    };
    for (const Case& c : cases) {
        WhenModal([&](QWidget* box) { PressKey(box, c.key, c.focus); });
        EXPECT_EQ(ShowNotice(nullptr, QStringLiteral("继续吗？"), c.style), c.expected)
            << std::hex << c.style << " key " << c.key;
    }
}

TEST(MessageDlg, ButtonsShowTheirTextsAndGiveTheirCodes)
{
    struct Case
    {
        unsigned style;
        const char* click;
        int expected;
    };
    // The buttons fill the places from the right: a lone OK is MessageRight, a pair uses the
    // middle and the right, and only three buttons reach MessageLeft. So Yes is in the middle for
    // MB_YESNO but on the left for MB_YESNOCANCEL.
    const Case cases[] = {
        {MB_YESNOCANCEL, "MessageLeft", IDYES},
        {MB_YESNOCANCEL, "MessageMiddle", IDNO},
        {MB_YESNOCANCEL, "MessageRight", IDCANCEL},
        {MB_YESNO, "MessageMiddle", IDYES},
        {MB_OKCANCEL, "MessageMiddle", IDOK},
        {MB_OK | MB_ICONINFORMATION, "MessageRight", IDOK},
    };
    for (const Case& c : cases) {
        WhenModal([&](QWidget* box) { QTest::mouseClick(ButtonOf(box, c.click), Qt::LeftButton); });
        EXPECT_EQ(ShowMessageDlg(nullptr, QStringLiteral("文本"), QStringLiteral("标题"), c.style),
                  c.expected)
            << c.click;
    }

    QStringList seen;
    WhenModal([&](QWidget* box) {
        seen << box->findChild<QLabel*>(QStringLiteral("MessageCaption"))->text()
             << box->findChild<QLabel*>(QStringLiteral("MessageText"))->text();
        // Read while the box is open, as visibility is lost once it closes. An unused place is
        // recorded as an empty string, here the left one.
        for (const char* name : {"MessageLeft", "MessageMiddle", "MessageRight"}) {
            QPushButton* b = ButtonOf(box, name);
            seen << (b->isVisible() ? b->text() : QString());
        }
        QTest::keyClick(box, Qt::Key_Escape);
    });
    ShowNotice(nullptr, QStringLiteral("删除这张图片吗？"), MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(seen, QStringList({"请注意！", "删除这张图片吗？", "", "是", "否"}));
}

TEST(MessageDlg, OwnerWithoutWindowGetsOkAtOnce)
{
    QWidget neverShown;
    // One look, no lasting poll: a box that did open would be closed here.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            opened = true;
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    // IDOK comes back although a Yes/No box has no such button, so a caller that compares with
    // IDYES does not take it for consent.
    EXPECT_EQ(ShowNotice(&neverShown, QStringLiteral("x"), MB_YESNO), IDOK);
    // The call above may not have run an event loop, so the timer gets its turn here, before its
    // result is checked.
    QApplication::processEvents();
    EXPECT_FALSE(opened);

    // A window that was shown and hidden again still owns a box.
    QWidget hidden;
    hidden.show();
    hidden.hide();
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(ShowNotice(&hidden, QStringLiteral("x"), MB_YESNO), IDNO);
}

TEST(MessageDlg, ClosingByTheIconLeavesNoResult)
{
    WhenModal([](QWidget* box) { QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(10, 10)); });
    // -1 is none of the ID codes: code that tests for "not IDCANCEL" would take this way of
    // closing for an OK.
    EXPECT_EQ(ShowNotice(nullptr, QStringLiteral("x"), MB_OKCANCEL), -1);
}

TEST(MessageDlg, AWorkerThreadWaitsForTheAnswer)
{
    // 0 means not answered yet; it is none of the codes a button gives. Atomic, because the worker
    // writes it while this thread polls.
    std::atomic<int> answer{0};
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    std::thread worker(
        [&] { answer = ShowNotice(nullptr, QStringLiteral("重命名失败！"), MB_OKCANCEL); });
    // Widgets live on the main thread, so it has to go on processing events while the worker
    // waits. Joining first would block both threads for good.
    EXPECT_TRUE_WITHIN(10000, answer != 0);
    worker.join();
    EXPECT_EQ(answer, IDCANCEL);
}

TEST(MessageDlg, TopmostOnlyForTheMetadataViewer)
{
    {
        CMessageDlg box(nullptr, QStringLiteral("c"), QStringLiteral("t"), MB_OK);
        EXPECT_FALSE(box.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(box.GetTitle(), QStringLiteral("Orvanta"));
    }
    SetMetadataViewerFlag(true);
    CMessageDlg box(nullptr, QStringLiteral("c"), QStringLiteral("t"), MB_OK);
    // Cleared before the check on purpose: the box keeps its topmost hint, which shows that the
    // flag is read on construction. It also keeps later boxes from being topmost.
    SetMetadataViewerFlag(false);
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
}

TEST(MessageDlg, LastErrorMessageShowsTheSystemText)
{
    QWidget owner;
    // The owner has to be shown, or no box would open. errno is set afterwards, since showing a
    // window may change it.
    owner.show();
    errno = ENOENT;
    QString shown;
    WhenModal([&shown](QWidget* box) {
        shown = box->findChild<QLabel*>(QStringLiteral("MessageText"))->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    ShowLastErrorMessage(&owner, QStringLiteral("打开"));
    EXPECT_EQ(shown, QString::fromLocal8Bit(strerror(ENOENT)));
}
