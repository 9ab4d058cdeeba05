#include "win32/uia.h"

namespace win32::uia {
namespace {

template <class Function>
void look_up(HMODULE dll, const char* name, Function& function) {
    // Through a function of no arguments, which GCC lets any function
    // pointer be cast to without a warning.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

Functions loaded() {
    Functions f;
    // The system's own, never one beside the program.
    HMODULE dll = LoadLibraryExW(L"UIAutomationCore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (dll == nullptr) {
        return f;
    }
    look_up(dll, "UiaReturnRawElementProvider", f.return_raw_element_provider);
    look_up(dll, "UiaHostProviderFromHwnd", f.host_provider_from_hwnd);
    look_up(dll, "UiaRaiseAutomationEvent", f.raise_automation_event);
    look_up(dll, "UiaClientsAreListening", f.clients_are_listening);
    look_up(dll, "UiaDisconnectProvider", f.disconnect_provider);
    look_up(dll, "UiaGetReservedNotSupportedValue", f.get_reserved_not_supported_value);
    return f;
}

}  // namespace

Functions& functions() {
    static Functions f = loaded();
    return f;
}

}  // namespace win32::uia
