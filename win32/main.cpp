// plim.exe: the window, and the file that the command line names.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <ole2.h>

#include <string>

#include "app/commands.h"
#include "win32/command_line.h"
#include "win32/form1.h"
#include "win32/services.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    const win32::CommandLine command_line = win32::read_command_line(win32::program_arguments());
    if (command_line.message) {
        // A program with a window has no console to print to.
        const std::wstring text(command_line.message->begin(), command_line.message->end());
        MessageBoxW(nullptr, text.c_str(), L"Plim",
                    command_line.exit_status == 0 ? MB_ICONINFORMATION : MB_ICONEXCLAMATION);
        return command_line.exit_status;
    }
    // The system's own controls in the platform's look (the manifest asks
    // for version 6 of the common controls).
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
    // Drag and drop of text into the listing view.
    const HRESULT ole = OleInitialize(nullptr);

    win32::Services services;
    win32::Form1 Form1(services);
    Form1.show(show);
    if (command_line.file) {
        // Once the window is up, as if the user had typed the name and
        // pressed 表示.
        Form1.post_display_file(*command_line.file);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!Form1.translate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The window has gone; a save that has begun ends before the program.
    Form1.commands.finish_saves();
    if (SUCCEEDED(ole)) {
        OleUninitialize();
    }
    return static_cast<int>(message.wParam);
}
