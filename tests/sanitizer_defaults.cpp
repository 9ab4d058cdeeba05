// Run-time settings of the sanitizers for the test programs of a sanitized
// build. Settings given in ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS still
// take precedence.

extern "C" {

const char* __asan_default_options();
const char* __ubsan_default_options();
const char* __lsan_default_suppressions();

const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1"
           ":detect_stack_use_after_return=1:strict_string_checks=1";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks that LeakSanitizer would report inside the libraries we use (Qt,
// fontconfig, glib...), never in our code: one "leak:<library>.so" line each,
// with a comment saying what the library keeps and why it is not ours to
// free. The suite leaks nothing today, so there are none.
const char* __lsan_default_suppressions() {
    return "";
}

}  // extern "C"
