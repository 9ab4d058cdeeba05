#include "win32/listing_font.h"

#include <cmath>
#include <iterator>

#include "app/design.h"

namespace win32 {
namespace {

constexpr const app::design::Font& designed = app::design::listing_font;

// The face as designed.
std::wstring listing_face() {
    return {designed.face.begin(), designed.face.end()};
}

// Fixed-pitch Japanese faces that Windows, or a Linux desktop under Wine,
// may have, in the order they are preferred.
const wchar_t* const preferred_faces[] = {
    L"MS Gothic", L"ＭＳ ゴシック", L"IPAGothic",   L"IPAゴシック",   L"Noto Sans Mono CJK JP",
    L"VL Gothic", L"VL ゴシック",   L"TakaoGothic", L"Takaoゴシック",
};

int CALLBACK add_face(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM list) {
    auto& faces = *reinterpret_cast<std::vector<Face>*>(list);
    Face face;
    face.name = font->lfFaceName;
    // TMPF_FIXED_PITCH set means a variable pitch (the name says the opposite).
    face.fixed_pitch = (metrics->tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
    face.scalable = (type & TRUETYPE_FONTTYPE) != 0 || (metrics->tmPitchAndFamily & TMPF_VECTOR);
    faces.push_back(std::move(face));
    return 1;
}

}  // namespace

std::wstring choose_face(const std::vector<Face>& faces) {
    const auto usable = [](const Face& face) {
        return face.fixed_pitch && !face.name.empty() && face.name[0] != L'@';
    };
    for (const Face& face : faces) {
        if (face.name == listing_face()) {
            return face.name;
        }
    }
    for (const wchar_t* preferred : preferred_faces) {
        for (const Face& face : faces) {
            if (usable(face) && face.scalable && face.name == preferred) {
                return face.name;
            }
        }
    }
    for (const bool scalable : {true, false}) {
        for (const Face& face : faces) {
            if (usable(face) && face.scalable == scalable) {
                return face.name;
            }
        }
    }
    return listing_face();
}

std::vector<Face> japanese_faces() {
    std::vector<Face> faces;
    HDC screen = GetDC(nullptr);
    LOGFONTW wanted{};
    wanted.lfCharSet = static_cast<BYTE>(designed.character_set);
    EnumFontFamiliesExW(screen, &wanted, add_face, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, screen);
    return faces;
}

HFONT create_listing_font(int dpi) {
    static const std::wstring face = choose_face(japanese_faces());
    LOGFONTW font{};
    // A negative height asks for the character height, as points measure it.
    font.lfHeight = -static_cast<LONG>(std::lround(designed.points * dpi / 72.0));
    font.lfWeight = designed.weight;
    font.lfItalic = designed.italic;
    font.lfUnderline = designed.underline;
    font.lfStrikeOut = designed.strike_out;
    font.lfCharSet = static_cast<BYTE>(designed.character_set);
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    face.copy(font.lfFaceName, std::size(font.lfFaceName) - 1);
    return CreateFontIndirectW(&font);
}

}  // namespace win32
