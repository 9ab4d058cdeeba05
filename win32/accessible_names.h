// Each control's name, role and description for assistive technology, from
// app/accessibility.h, through Microsoft Active Accessibility (which UI
// Automation reads too): the control answers WM_GETOBJECT with the system's
// own accessible object for it, but for these.
#pragma once

#include <windows.h>

#include "app/accessibility.h"

namespace win32 {

// `control`, one of the system's, tells what `about` says of it, for as
// long as it lives; `about` must outlive it (the entries of
// app/accessibility.h do).
void describe_control(HWND control, const app::Accessible& about);

// The answer of a window of ours to WM_GETOBJECT for its client area or
// its window (OBJID_CLIENT, OBJID_WINDOW): the system's object, but for
// what `about` says; 0 for another object.
LRESULT accessible_object(HWND control, WPARAM wparam, LPARAM lparam, const app::Accessible& about);

// The interface id of IAccessible. MinGW-w64's liboleacc.a gives
// IID_IAccessible the bytes of an import thunk instead (ddaa25ff-...), so
// that the system answers E_NOINTERFACE to it.
inline constexpr IID iid_accessible{
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

}  // namespace win32
