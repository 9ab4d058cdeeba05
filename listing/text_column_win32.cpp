// The character column in other encodings has no Windows side yet: it
// converts with iconv and measures with the locale's wide characters, which
// MinGW lacks. TextColumn::open() says so, and plim-dump --text other than
// ascii fails with that reason.
#include "listing/text_column.h"

#include "system/translation.h"

namespace listing {

namespace text {
struct Converter {};
}  // namespace text

bool TextColumn::locale_is_ascii() {
    return false;
}

std::unique_ptr<TextColumn> TextColumn::open(TextEncoding, std::string& error) {
    error = _("the Windows build shows the character column in ASCII only");
    return nullptr;
}

TextColumn::TextColumn(std::unique_ptr<text::Converter> converter)
    : converter_(std::move(converter)) {}

TextColumn::~TextColumn() = default;

char* TextColumn::put_pages(char* out, std::uint64_t, const unsigned char*, std::size_t,
                            std::size_t) {
    return out;  // there is no column to put them with: open() never gives one
}

}  // namespace listing
