// Run-time settings of the sanitizers for the test programs of a sanitized
// build; the leak suppressions are in leak_suppressions.cpp. Settings given in
// ASAN_OPTIONS and UBSAN_OPTIONS still take precedence.

extern "C" {

const char* __asan_default_options();
const char* __ubsan_default_options();

const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1"
           ":detect_stack_use_after_return=1:strict_string_checks=1";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

}  // extern "C"
