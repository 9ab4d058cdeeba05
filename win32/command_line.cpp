#include "win32/command_line.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace win32 {
namespace {

const std::u16string help =
    u"使い方: plim.exe [オプション] [ファイル]\n"
    u"\n"
    u"Plim はファイルを 1 ページ 256 バイトずつ 16 進数で一覧にするウィンドウです。\n"
    u"\n"
    u"オプション:\n"
    u"  -h, --help, /?   この説明を表示します。\n"
    u"  -v, --version    バージョンを表示します。\n"
    u"\n"
    u"引数:\n"
    u"  ファイル   ウィンドウが開くとすぐに表示するファイル。";

CommandLine misuse(const std::u16string& what) {
    CommandLine result;
    result.message = what + u"\n\n" + help;
    result.exit_status = 2;
    return result;
}

}  // namespace

CommandLine read_command_line(const std::vector<std::u16string>& arguments) {
    CommandLine result;
    bool options = true;
    for (const std::u16string& argument : arguments) {
        if (options && argument == u"--") {
            options = false;
        } else if (options && (argument == u"-h" || argument == u"--help" || argument == u"/?")) {
            result.message = help;
            return result;
        } else if (options && (argument == u"-v" || argument == u"--version")) {
            result.message = u"Plim " PLIM_VERSION;
            return result;
        } else if (options && argument.size() > 1 && argument[0] == u'-') {
            return misuse(u"不明なオプションです: " + argument);
        } else if (result.file) {
            return misuse(u"一度に表示できるファイルは一つだけです。");
        } else {
            result.file = argument;
        }
    }
    return result;
}

std::vector<std::u16string> program_arguments() {
    std::vector<std::u16string> arguments;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        const std::wstring word(words[i]);
        arguments.emplace_back(word.begin(), word.end());
    }
    LocalFree(words);
    return arguments;
}

}  // namespace win32
