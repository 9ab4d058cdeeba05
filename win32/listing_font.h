// The listing view's font as designed (app/design.h): "Terminal", 13.5
// points, regular, in the Japanese character set (SHIFTJIS_CHARSET). Where
// the system has no such face (Wine has none), a fixed-pitch face with the
// Japanese character set takes its place, so that the columns still line up
// and a Japanese path shows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32 {

// A face that the system offers in the Japanese character set.
struct Face {
    std::wstring name;
    bool fixed_pitch = false;
    bool scalable = false;  // TrueType or OpenType, drawn at any size
};

// The face to use among `faces`: "Terminal" where it is there; else the
// first fixed-pitch, scalable one of the well-known Japanese faces, then of
// any; else any fixed-pitch face; else "Terminal", for the system's own
// choice. Vertical faces ("@MS Gothic") are never chosen.
std::wstring choose_face(const std::vector<Face>& faces);

// The faces that the screen offers in the Japanese character set.
std::vector<Face> japanese_faces();

// The listing font for a screen of `dpi` pixels an inch, vertically. The
// caller owns it (DeleteObject).
HFONT create_listing_font(int dpi);

}  // namespace win32
