// The keys on a focused button, through real key events: a plain letter
// presses nothing (the dialog manager would take it for an access key, so
// that a stray x ended the program), while Alt with the letter, Enter,
// Space, Tab and the menu work as before.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/win32/window_fixture.h"

namespace {

using ButtonKeysTest = Win32Window;

TEST_F(ButtonKeysTest, APlainLetterOnAFocusedButtonPressesNothing) {
    TestFolder folder;
    const std::u16string path = folder / u"keys.bin";
    write_file(path, counting_bytes(2048));
    set_field(path);
    for (const win32::Control* button :
         {&form->cmd_disp, &form->Command2, &form->Command3, &form->cmd_next}) {
        const std::u16string caption = text_of(button->hwnd);
        SetFocus(button->hwnd);
        ASSERT_TRUE(pump_until([&] { return GetFocus() == button->hwnd; }));
        for (const WORD key : {'N', 'D', 'B', 'X'}) {
            press(key);
            press(key, {VK_SHIFT});
        }
        pump();
        ASSERT_NE(form->hwnd(), nullptr) << "a letter on " << utf8(caption) << " ended the program";
        EXPECT_EQ(GetFocus(), button->hwnd);
    }
    EXPECT_EQ(listing(), u"");
    EXPECT_EQ(form->commands.file_pos, 0);
    EXPECT_TRUE(services.dialogs.empty());
    EXPECT_EQ(field(), path);
}

TEST_F(ButtonKeysTest, AltWithTheLetterEnterSpaceTabAndTheMenuStillWorkFromAButton) {
    TestFolder folder;
    const std::u16string path = folder / u"keys.bin";
    write_file(path, counting_bytes(2048));
    set_field(path);
    SetFocus(form->Command3.hwnd);
    ASSERT_TRUE(pump_until([&] { return GetFocus() == form->Command3.hwnd; }));
    press('D', {VK_MENU});  // 表示, which takes the focus as a click does
    ASSERT_TRUE(pump_until([&] { return form->commands.file_pos == 257; }));
    SetFocus(form->Command3.hwnd);
    press(VK_TAB);  // 終了 → 次
    ASSERT_TRUE(pump_until([&] { return GetFocus() == form->cmd_next.hwnd; }));
    press(VK_RETURN);
    ASSERT_TRUE(pump_until([&] { return form->commands.file_pos == 513; }));
    press(VK_SPACE);
    ASSERT_TRUE(pump_until([&] { return form->commands.file_pos == 769; }));
    press('N', {VK_MENU});
    ASSERT_TRUE(pump_until([&] { return form->commands.file_pos == 1025; }));
    press('F', {VK_MENU});  // the menu, then 開く
    press('O');
    ASSERT_TRUE(pump_until([&] { return services.dialogs.size() == 1; }));
    SetFocus(form->cmd_next.hwnd);
    press('X', {VK_MENU});  // 終了
    EXPECT_TRUE(pump_until([&] { return form->hwnd() == nullptr; }));
}

}  // namespace
