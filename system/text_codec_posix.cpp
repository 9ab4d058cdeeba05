// The text conversions on POSIX: iconv from the encoding to the C library's
// wide characters (UCS-4), and the locale's character set (LC_CTYPE, of the
// thread's locale at the time) for the text that goes out.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>

#include "system/text_codec.h"
#include "system/translation.h"

namespace sys {

struct TextCodec::System {
    iconv_t to_wide = reinterpret_cast<iconv_t>(-1);
    ~System() {
        if (to_wide != reinterpret_cast<iconv_t>(-1)) {
            ::iconv_close(to_wide);
        }
    }
};

TextCodec::TextCodec(std::unique_ptr<System> system, CharacterSet out)
    : system_(std::move(system)), out_(out) {}

TextCodec::~TextCodec() = default;

std::unique_ptr<TextCodec> TextCodec::open(MultibyteEncoding encoding, CharacterSet out,
                                           std::string& error) {
    const char* name = encoding == MultibyteEncoding::shift_jis ? "CP932"
                       : encoding == MultibyteEncoding::euc_jp  ? "EUC-JP"
                                                                : "UTF-8";
    auto system = std::make_unique<System>();
    system->to_wide = ::iconv_open("WCHAR_T", name);
    if (system->to_wide == reinterpret_cast<iconv_t>(-1)) {
        const std::string reason = std::strerror(errno);
        error = fill(_("cannot convert from %s: %s"), {name, reason});
        return nullptr;
    }
    return std::unique_ptr<TextCodec>(new TextCodec(std::move(system), out));
}

Decoded TextCodec::decode(const unsigned char* p, std::size_t size) const {
    const iconv_t cd = system_->to_wide;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
    std::size_t in_left = size;
    wchar_t wide[2];
    char* to = reinterpret_cast<char*>(wide);
    std::size_t out_left = sizeof wide;
    if (::iconv(cd, &in, &in_left, &to, &out_left) == static_cast<std::size_t>(-1)) {
        return {errno == EINVAL ? Decoded::longer : Decoded::none, 0};
    }
    if (in_left != 0 || out_left != sizeof wide - sizeof(wchar_t)) {
        return {Decoded::none, 0};
    }
    return {Decoded::character, static_cast<char32_t>(wide[0])};
}

bool TextCodec::encode(char32_t code, char (&text)[4], std::size_t& size) const {
    if (out_ == CharacterSet::utf_8) {
        return utf_8_of(code, text, size);
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(code), &state);
    if (n == static_cast<std::size_t>(-1) || n > sizeof text) {
        return false;
    }
    std::memcpy(text, bytes, n);
    size = n;
    return true;
}

bool TextCodec::out_is_ascii() const {
    return out_ == CharacterSet::locale &&
           std::strcmp(::nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0;
}

}  // namespace sys
