// UTF-16 text as bytes and back, keeping lone surrogates: WTF-8, which is
// UTF-8 but for a lone surrogate, written as the three bytes UTF-8 would
// give it. A Windows file name is UTF-16 that need not be valid; as WTF-8 it
// passes through the engine's byte strings and comes back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace sys {

std::string to_wtf8(std::u16string_view text);

// Bytes that are not WTF-8 (a cut sequence, an overlong form, a stray
// continuation byte) each become U+FFFD.
std::u16string from_wtf8(std::string_view bytes);

}  // namespace sys
