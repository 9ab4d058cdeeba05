// The leaks that LeakSanitizer is not to report, linked into the test
// programs and into plim of a sanitized build. Suppressions given in
// LSAN_OPTIONS come on top. (plim takes none of the stricter settings of
// sanitizer_defaults.cpp: on X11, libxkbcommon-x11 hands strndup() names that
// end in no NUL, which strict_string_checks reports.)
//
// Only leaks inside the libraries we use (Qt, fontconfig, glib...), never in
// our code: one "leak:<library>.so" line each (or the library's own function,
// where the library is the C library itself), with a comment saying what the
// library keeps and why it is not ours to free.

extern "C" {

const char* __lsan_default_suppressions();

const char* __lsan_default_suppressions() {
    // libdbus: Qt's D-Bus thread asks it for the session bus, and where no
    // session bus address is set but an X display is, libdbus tries to start
    // one over X11 (autolaunch). When that fails, 1,032 bytes that it read
    // along the way (in _dbus_read) are never freed, and every exit of plim
    // on such a display reported them. Only libdbus's frames hold them.
    //
    // The C library: newlocale() and setlocale() with LOCPATH set (the tests'
    // own locales, tests/locales.h) build the list of folders to search with
    // __argz_add_sep() and never free it; freelocale() cannot.
    return "leak:libdbus-1.so\n"
           "leak:__argz_add_sep\n";
}

}  // extern "C"
