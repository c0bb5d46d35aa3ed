/*
 * Checks how a message box style is turned into three button slots, a default button and an icon
 * id. Describe flattens a slot into one string, so a single comparison covers its visibility, text
 * and result code. The icon test sends styles through the same LayOutMessageBox and looks at the
 * icon id alone.
 */
#include "base/MessageBoxLayout.h"
#include "base/MessageBoxCodes.h"

#include <gtest/gtest.h>

namespace {

// "" for a hidden button, else "text=result".
std::string Describe(const MessageBoxButton& b)
{
    if (!b.visible)
        return "";
    return b.text.toStdString() + "=" + std::to_string(b.result);
}

} // namespace

TEST(MessageBoxLayout, ButtonSetsTextsResultsAndDefaults)
{
    struct Case
    {
        unsigned style;
        const char* left;
        const char* middle;
        const char* right;
        // A slot number from 1 at the left to 3 at the right, hidden slots counted too: a lone OK
        // button sits in slot 3, so its default is 3 even with MB_DEFBUTTON2.
        int defaultButton;
    };
    const Case cases[] = {
        {MB_OK, "", "", "确定=1", 3},
        {MB_OK | MB_DEFBUTTON2, "", "", "确定=1", 3},
        {MB_OKCANCEL, "", "确定=1", "取消=2", 2},
        {MB_OKCANCEL | MB_DEFBUTTON2, "", "确定=1", "取消=2", 3},
        {MB_YESNO, "", "是=6", "否=7", 2},
        {MB_YESNO | MB_DEFBUTTON2, "", "是=6", "否=7", 3},
        {MB_YESNOCANCEL, "是=6", "否=7", "取消=2", 1},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "是=6", "否=7", "取消=2", 2},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, "是=6", "否=7", "取消=2", 3},
        // Button sets the box does not know are shown as a plain OK box.
        {MB_RETRYCANCEL, "", "", "确定=1", 3},
        {MB_ABORTRETRYIGNORE, "", "", "确定=1", 3},
    };
    for (const Case& c : cases) {
        const MessageBoxLayout layout = LayOutMessageBox(c.style);
        EXPECT_EQ(Describe(layout.left), c.left) << std::hex << c.style;
        EXPECT_EQ(Describe(layout.middle), c.middle) << std::hex << c.style;
        EXPECT_EQ(Describe(layout.right), c.right) << std::hex << c.style;
        EXPECT_EQ(layout.defaultButton, c.defaultButton) << std::hex << c.style;
    }
}

TEST(MessageBoxLayout, IconFollowsTheIconBits)
{
    EXPECT_EQ(LayOutMessageBox(MB_OK).iconId, 128);
    EXPECT_EQ(LayOutMessageBox(MB_ICONHAND).iconId, 191);
    EXPECT_EQ(LayOutMessageBox(MB_YESNO | MB_ICONQUESTION).iconId, 192);
    EXPECT_EQ(LayOutMessageBox(MB_ICONEXCLAMATION).iconId, 187);
    EXPECT_EQ(LayOutMessageBox(MB_OKCANCEL | MB_ICONINFORMATION).iconId, 186);
    // 0x50 is none of the icon values used above, so the id falls back to 128, as for a style
    // without an icon.
    EXPECT_EQ(LayOutMessageBox(0x50).iconId, 128);
}
