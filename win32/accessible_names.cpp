#include "win32/accessible_names.h"

// After windows.h, which it needs.
#include <oleacc.h>

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "win32/com_object.h"

namespace win32 {
namespace {

long role_of(app::AccessibleRole role) {
    switch (role) {
        case app::AccessibleRole::editable_text:
            return ROLE_SYSTEM_TEXT;
        case app::AccessibleRole::static_text:
            return ROLE_SYSTEM_STATICTEXT;
        case app::AccessibleRole::push_button:
            return ROLE_SYSTEM_PUSHBUTTON;
    }
    return ROLE_SYSTEM_CLIENT;
}

bool is_self(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

HRESULT put_text(std::u16string_view text, BSTR* out) {
    *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The system's accessible object of a control, but for the name, the
// description and (of its client area) the role that `about` gives.
class Described final : public ComObject<IAccessible> {
  public:
    Described(IAccessible* system, const app::Accessible& about, bool client)
        : system_(system), about_(about), client_(client) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IDispatch)) ||
            IsEqualIID(iid, iid_accessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // What the system's object also is: the window it stands for, and
        // its children in turn. Not IServiceProvider, by which UI Automation
        // would take this for the system's own object and look past it.
        if (IsEqualIID(iid, __uuidof(IOleWindow)) || IsEqualIID(iid, __uuidof(IEnumVARIANT))) {
            return system_->QueryInterface(iid, object);
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return system_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return system_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return system_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* wrong) override {
        return system_->Invoke(id, iid, locale, flags, parameters, result, exception, wrong);
    }

    // IAccessible: what `about` says of the control itself.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (name != nullptr && is_self(child) && !about_.name.empty()) {
            return put_text(about_.name, name);
        }
        return system_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (description != nullptr && is_self(child) && !about_.description.empty()) {
            return put_text(about_.description, description);
        }
        return system_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (role != nullptr && is_self(child) && client_) {
            VariantInit(role);
            role->vt = VT_I4;
            role->lVal = role_of(about_.role);
            return S_OK;
        }
        return system_->get_accRole(child, role);
    }

    // The rest as the system has it.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return system_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return system_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return system_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return system_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return system_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return system_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return system_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return system_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return system_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return system_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return system_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return system_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return system_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return system_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return system_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return system_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return system_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return system_->put_accValue(child, value);
    }

  private:
    ~Described() override { system_->Release(); }

    IAccessible* system_;
    const app::Accessible& about_;
    bool client_;  // the client area's object, not the window's
};

// The controls described, each with the window procedure it had before.
struct DescribedControl {
    HWND hwnd;
    WNDPROC original;
    const app::Accessible* about;
};
std::vector<DescribedControl>& described_controls() {
    static std::vector<DescribedControl> controls;
    return controls;
}

LRESULT CALLBACK answer(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    std::vector<DescribedControl>& controls = described_controls();
    const auto it = std::find_if(controls.begin(), controls.end(),
                                 [hwnd](const DescribedControl& c) { return c.hwnd == hwnd; });
    if (it == controls.end()) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    const DescribedControl control = *it;
    if (message == WM_GETOBJECT) {
        if (const LRESULT object = accessible_object(hwnd, wparam, lparam, *control.about)) {
            return object;
        }
    } else if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control.original));
        controls.erase(it);
    }
    return CallWindowProcW(control.original, hwnd, message, wparam, lparam);
}

}  // namespace

LRESULT accessible_object(HWND control, WPARAM wparam, LPARAM lparam,
                          const app::Accessible& about) {
    // The object id comes as a 32-bit number, whatever the width of LPARAM.
    const LONG object = static_cast<LONG>(lparam);
    IAccessible* system = nullptr;
    if ((object != OBJID_CLIENT && object != OBJID_WINDOW) ||
        FAILED(CreateStdAccessibleObject(control, object, iid_accessible,
                                         reinterpret_cast<void**>(&system)))) {
        return 0;
    }
    auto* described = new (std::nothrow) Described(system, about, object == OBJID_CLIENT);
    if (described == nullptr) {
        system->Release();
        return 0;
    }
    const LRESULT result = LresultFromObject(iid_accessible, wparam, described);
    described->Release();
    return result;
}

void describe_control(HWND control, const app::Accessible& about) {
    // A window procedure in front of the control's own, rather than
    // SetWindowSubclass: under Wine that looks the subclass up in the
    // window's properties, a call to the server, for every message (2 to 3
    // ms more for each press of 次 under Wine).
    const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    described_controls().push_back({control, original, &about});
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(answer));
}

}  // namespace win32
