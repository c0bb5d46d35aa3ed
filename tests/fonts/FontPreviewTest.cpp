// The font window's sample and information line, and its key map from Qt's
// keys through the shared virtual-key layer.
#include "fonts/FontPreview.h"
#include "fonts/FontCommands.h"

#include <gtest/gtest.h>

using namespace font_cmd;

// The user's text is never a format: only its first "%s" becomes the family.
TEST(FontPreview, TheFamilyNameFillsTheFirstPlaceholderOnly)
{
    const QString family = QStringLiteral("DejaVu Sans");
    const struct
    {
        const char* text;
        const char* filled;
    } rows[] = {
        {"%s", "DejaVu Sans"},
        {"%s%s", "DejaVu Sans%s"},
        {"%n%d%x %s %p", "%n%d%x DejaVu Sans %p"},
        {"100%", "100%"},
        {"%%s", "%DejaVu Sans"},
        {"no placeholder", "no placeholder"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FillFamilyName(QString::fromUtf8(row.text), family),
                  QString::fromUtf8(row.filled))
            << row.text;

    CFontPreview preview;
    const QString standard = preview.SampleText(family);
    EXPECT_TRUE(
        standard.startsWith(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnop")));
    EXPECT_TRUE(standard.contains(QStringLiteral("~`!@#$%^&*()_+-=[]{}|\\:;\"'<>,.?/\n")));
    EXPECT_TRUE(standard.endsWith(QStringLiteral("中文字体示例（DejaVu Sans）\n\n")));

    preview.ToggleCustomText(QStringLiteral("%s%s %n 你好"));
    EXPECT_EQ(preview.SampleText(family), QStringLiteral("DejaVu Sans%s %n 你好\n\n"));
    preview.ToggleCustomText(QStringLiteral("ignored"));
    EXPECT_EQ(preview.SampleText(family), standard);
    preview.ToggleCustomText(QString());
    EXPECT_EQ(preview.SampleText(family),
              QStringLiteral("Sorry, No Information to set to be displayed\n还没有设置显示信息"));
}

TEST(FontPreview, SizesStopAtTheTableEndsAndTheLineNamesSizeAndStyles)
{
    CFontPreview preview(42);
    EXPECT_EQ(preview.GetSize(), 36);
    while (preview.Enlarge()) {
    }
    EXPECT_EQ(preview.GetSize(), 120);
    while (preview.Shrink()) {
    }
    EXPECT_EQ(preview.GetSize(), 6);
    preview.bold = preview.strikeout = true;
    EXPECT_EQ(preview.SizeText(), QStringLiteral("6pt bold strikeout "));
    EXPECT_EQ(CFontPreview::InfoLine(1, 30, QStringLiteral("Liberation Mono"), preview.SizeText()),
              QStringLiteral("[2/30] Liberation Mono : 6pt bold strikeout "));
    preview.Restore();
    EXPECT_EQ(preview.SizeText(), QStringLiteral("36pt "));
    EXPECT_FALSE(preview.IsStyled());
}

TEST(FontKeys, KeysMapToTheFontCommands)
{
    const Qt::KeyboardModifiers N = Qt::NoModifier;
    const Qt::KeyboardModifiers C = Qt::ControlModifier;
    const Qt::KeyboardModifiers S = Qt::ShiftModifier;
    const Qt::KeyboardModifiers A = Qt::AltModifier;
    const Qt::KeyboardModifiers K = Qt::KeypadModifier;
    using Act = FontKeyAction;
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        Act action;
        int command;
    } rows[] = {
        {Qt::Key_Plus, S, Act::Command, ID_ZOOM_IN},
        {Qt::Key_Equal, N, Act::Command, ID_ZOOM_IN},
        {Qt::Key_Plus, K, Act::Command, ID_ZOOM_IN},
        {Qt::Key_Plus, C | S, Act::Command, ID_ZOOM_IN},
        {Qt::Key_Minus, N, Act::Command, ID_ZOOM_OUT},
        {Qt::Key_Minus, K, Act::Command, ID_ZOOM_OUT},
        {Qt::Key_Backspace, N, Act::Command, ID_RESTORE},
        {Qt::Key_Tab, N, Act::Command, ID_RESTORE},
        {Qt::Key_Tab, C, Act::Command, ID_SWITCH_PICTURES},
        {Qt::Key_PageDown, N, Act::Command, ID_NEXT},
        {Qt::Key_Right, N, Act::Command, ID_NEXT},
        {Qt::Key_Up, N, Act::Command, ID_PREV},
        {Qt::Key_PageDown, C, Act::Command, ID_FORWARD_TENTH},
        {Qt::Key_Left, C, Act::Command, ID_BACK_TENTH},
        {Qt::Key_Escape, N, Act::Command, ID_EXIT},
        {Qt::Key_Return, N, Act::Command, ID_SHOW_MAIN},
        {Qt::Key_F, C, Act::Command, ID_STANDARD_TEXT},
        {Qt::Key_S, C, Act::Command, ID_STRIKEOUT},
        {Qt::Key_F2, N, Act::Command, ID_SET_TEXT},
        {Qt::Key_I, A, Act::Command, ID_INSTALL},
        {Qt::Key_F1, N, Act::Help, 0},
        {Qt::Key_Menu, N, Act::ContextMenu, 0},
        {Qt::Key_F4, A, Act::CloseProgram, 0},
        {Qt::Key_5, N, Act::Consume, 0},
        {Qt::Key_5, C, Act::Consume, 0},
        {Qt::Key_Shift, S, Act::Consume, 0},
        {Qt::Key_Control, C, Act::Consume, 0},
        {Qt::Key_5, A, Act::Undefined, 0},
        {Qt::Key_Q, N, Act::Undefined, 0},
        {Qt::Key_I, N, Act::Undefined, 0},
        {Qt::Key_PageDown, S, Act::Undefined, 0},
    };
    for (const auto& row : rows) {
        const FontKeyDecision d = DecideFontKey(ViewerKeyInputFromQt(row.key, row.modifiers));
        EXPECT_EQ(int(d.action), int(row.action))
            << std::hex << row.key << " " << int(row.modifiers);
        EXPECT_EQ(d.command, row.command) << std::hex << row.key << " " << int(row.modifiers);
    }
}
