#include "win32/input_method.h"

#include <algorithm>
#include <cstring>

namespace win32 {
namespace {

// A composition string of the context: `what` (GCS_COMPSTR, ...) in bytes.
std::vector<BYTE> read_bytes(HIMC context, DWORD what) {
    const LONG size = ImmGetCompositionStringW(context, what, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    const LONG read =
        ImmGetCompositionStringW(context, what, bytes.data(), static_cast<DWORD>(size));
    bytes.resize(static_cast<std::size_t>(std::clamp<LONG>(read, 0, size)));
    return bytes;
}

std::u16string as_text(const std::vector<BYTE>& bytes) {
    std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    return text;
}

}  // namespace

bool Composition::is_target(std::size_t index) const {
    return index < attributes.size() && (attributes[index] == ATTR_TARGET_CONVERTED ||
                                         attributes[index] == ATTR_TARGET_NOTCONVERTED);
}

Composition read_composition(HWND window) {
    Composition composition;
    if (HIMC context = ImmGetContext(window)) {
        composition.text = as_text(read_bytes(context, GCS_COMPSTR));
        composition.attributes = read_bytes(context, GCS_COMPATTR);
        const LONG cursor = ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
        composition.cursor = cursor < 0 ? composition.text.size()
                                        : std::min<std::size_t>(static_cast<std::size_t>(cursor),
                                                                composition.text.size());
        ImmReleaseContext(window, context);
    }
    return composition;
}

std::u16string read_result(HWND window) {
    std::u16string result;
    if (HIMC context = ImmGetContext(window)) {
        result = as_text(read_bytes(context, GCS_RESULTSTR));
        ImmReleaseContext(window, context);
    }
    return result;
}

void place_input_method(HWND window, POINT caret, int line_height, HFONT font) {
    HIMC context = ImmGetContext(window);
    if (context == nullptr) {
        return;
    }
    COMPOSITIONFORM composition{};
    composition.dwStyle = CFS_POINT;
    composition.ptCurrentPos = caret;
    ImmSetCompositionWindow(context, &composition);
    CANDIDATEFORM candidates{};
    candidates.dwIndex = 0;
    candidates.dwStyle = CFS_EXCLUDE;
    candidates.ptCurrentPos = caret;
    candidates.rcArea = {caret.x, caret.y, caret.x + 1, caret.y + line_height};
    ImmSetCandidateWindow(context, &candidates);
    LOGFONTW logical{};
    if (font != nullptr && GetObjectW(font, sizeof logical, &logical) != 0) {
        ImmSetCompositionFontW(context, &logical);
    }
    ImmReleaseContext(window, context);
}

LRESULT reconvert_string(std::u16string_view line, std::size_t from, std::size_t to,
                         RECONVERTSTRING* out) {
    // A line of any length is not worth handing over whole.
    constexpr std::size_t most = 32 * 1024;
    if (line.size() > most || from > to || to > line.size()) {
        return 0;
    }
    const std::size_t size = sizeof(RECONVERTSTRING) + (line.size() + 1) * sizeof(char16_t);
    if (out == nullptr) {
        return static_cast<LRESULT>(size);
    }
    if (out->dwSize < size) {
        return 0;
    }
    out->dwVersion = 0;
    out->dwStrLen = static_cast<DWORD>(line.size());
    out->dwStrOffset = sizeof(RECONVERTSTRING);
    out->dwCompStrLen = static_cast<DWORD>(to - from);
    out->dwCompStrOffset = static_cast<DWORD>(from * sizeof(char16_t));
    out->dwTargetStrLen = out->dwCompStrLen;
    out->dwTargetStrOffset = out->dwCompStrOffset;
    auto* text = reinterpret_cast<char16_t*>(reinterpret_cast<BYTE*>(out) + out->dwStrOffset);
    std::copy(line.begin(), line.end(), text);
    text[line.size()] = 0;
    return static_cast<LRESULT>(size);
}

}  // namespace win32
