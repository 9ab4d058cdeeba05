// What the character column shows for some bytes of each encoding, written
// out: characters in their cells, those cut by a line's end or by the end of
// the bytes, and bytes that are no character. The same in every build and
// in any character set that has the characters: the Linux suite runs these
// cases in the C.UTF-8 locale (text_column_test.cpp), both suites in UTF-8
// whatever the locale (text_cells_test.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "listing/text_column.h"

namespace text_cases {

// A column of `text`, which takes `cells` cells, filled to 16 and closed.
inline std::string column(const std::string& text, std::size_t cells) {
    return text + std::string(16 - cells, ' ') + " | ";
}

// The character columns of the data lines of `pages`, each with its end
// mark (" | ", or "| " after a character that overhangs the last cell).
inline std::vector<std::string> columns(std::string_view pages) {
    std::vector<std::string> result;
    for (std::size_t at = 0; at < pages.size();) {
        std::size_t end = pages.find("\r\n", at);
        if (end == std::string_view::npos) {
            end = pages.size();
        }
        const std::string_view line = pages.substr(at, end - at);
        if (line.size() > 61 && line[0] >= '0' && line[0] <= '9') {
            result.emplace_back(line.substr(61));
        }
        at = end + 2;
    }
    return result;
}

struct Case {
    const char* name;
    listing::TextEncoding encoding;
    std::string bytes;
    std::vector<std::string> columns;
};

inline std::vector<Case> all() {
    using listing::TextEncoding;
    const std::string fifteen(15, 'a');
    const std::string fourteen(14, 'a');
    return {
        // 日本語 in two bytes each, full width; ｱ in one byte, half width.
        {"Shift_JIS",
         TextEncoding::shift_jis,
         "A\x93\xfa\x96\x7b\x8c\xea\xb1\\~",
         {column("A日本語ｱ\\~", 10)}},
        // NEC's ① and IBM's ⅰ, of one cell (ambiguous width) and a space;
        // IBM's 纊; ～, full width; users' own, private: not shown.
        {"Shift_JIS extensions",
         TextEncoding::shift_jis,
         "\x87\x40\xfa\x40\xed\x40\x81\x60\xf0\x40",
         {column("① ⅰ 纊～..", 10)}},
        // 日本 in two bytes each; ｱ in two bytes (SS2), half width; 丂 in
        // three; 〜 full width.
        {"EUC-JP",
         TextEncoding::euc_jp,
         "\xc6\xfc\xcb\xdc\x8e\xb1z\xa1\xc1",
         {column("日本ｱ z〜", 9)}},
        {"EUC-JP JIS X 0212", TextEncoding::euc_jp, "\x8f\xb0\xa1!", {column("丂 !", 4)}},
        // 日 in three bytes, é in two, 😀 in four, each followed by its
        // spaces; ｱ in three, half width.
        {"UTF-8",
         TextEncoding::utf_8,
         "\xe6\x97\xa5\xc3\xa9\xf0\x9f\x98\x80x\xef\xbd\xb1",
         {column("日 é 😀  xｱ  ", 13)}},
        // A line feed, a lone continuation byte, a lead byte with no trail,
        // an overlong form, a surrogate, DEL, a C1 control (U+0085): all ".".
        // In Shift_JIS and EUC-JP bytes that are no character, a lead byte
        // whose next byte cannot follow it, which then counts on its own,
        // an unassigned pair, and one of the rows for users' own characters.
        {"UTF-8 invalid",
         TextEncoding::utf_8,
         "\n\x80\xc3z\xc0\x80\xed\xa0\x80\x7f\xc2\x85",
         {column("...z........", 12)}},
        {"Shift_JIS invalid",
         TextEncoding::shift_jis,
         "\x80\xa0\x81\x20\xfd\xff\x85\x40",
         {column("... ...@", 8)}},
        {"EUC-JP invalid",
         TextEncoding::euc_jp,
         "\xa1z\x8e\xe0z\xda\x45\xf5\xa1z",
         {column(".z..z.E..z", 10)}},
        // 漢 from the 16th cell: its second half takes the space before "|".
        {"Shift_JIS in the last cell",
         TextEncoding::shift_jis,
         fifteen + "\x8a\xbf"
                   "b",
         {fifteen + "漢| ", column(" b", 2)}},
        // 日 in cells 15 and 16, its third byte on the next line.
        {"UTF-8 of three from cell 15",
         TextEncoding::utf_8,
         fourteen + "\xe6\x97\xa5"
                    "b",
         {fourteen + "日 | ", column(" b", 2)}},
        {"UTF-8 of three from cell 16",
         TextEncoding::utf_8,
         fifteen + "\xe6\x97\xa5"
                   "b",
         {fifteen + "日| ", column("  b", 3)}},
        {"UTF-8 of four from cell 15",
         TextEncoding::utf_8,
         fourteen + "\xf0\x9f\x98\x80"
                    "b",
         {fourteen + "😀 | ", column("  b", 3)}},
        // A character that the end of the bytes cuts is ".".
        {"cut by the end", TextEncoding::shift_jis, "a\x8a", {column("a.", 2)}},
        {"cut by the end, UTF-8",
         TextEncoding::utf_8,
         fourteen + "\xe6\x97",
         {column(fourteen + "..", 16)}},
    };
}

}  // namespace text_cases
