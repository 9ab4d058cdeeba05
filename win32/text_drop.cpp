#include "win32/text_drop.h"

#include <ole2.h>
#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <utility>

#include "win32/com_object.h"

namespace win32 {
namespace {

FORMATETC format_of(CLIPFORMAT format) {
    return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

bool offers(IDataObject* data, CLIPFORMAT format) {
    FORMATETC wanted = format_of(format);
    return data != nullptr && data->QueryGetData(&wanted) == S_OK;
}

}  // namespace

std::u16string with_crlf(const wchar_t* text) {
    std::u16string out;
    for (const wchar_t* c = text; *c != 0; ++c) {
        if (*c == L'\r' || *c == L'\n') {
            out += u"\r\n";
            if (*c == L'\r' && c[1] == L'\n') {
                ++c;
            }
        } else {
            out += static_cast<char16_t>(*c);
        }
    }
    return out;
}

class TextDrop::Target final : public ComObject<IDropTarget> {
  public:
    Target(HWND window, Take take) : window_(window), take_(std::move(take)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        what_ = offers(data, CF_HDROP)         ? What::files
                : offers(data, CF_UNICODETEXT) ? What::text
                                               : What::nothing;
        return DragOver(0, {}, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        if (effect != nullptr) {
            *effect = what_ == What::nothing ? DROPEFFECT_NONE : (*effect & DROPEFFECT_COPY);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        what_ = What::nothing;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
        DragEnter(data, 0, at, effect);
        if (what_ == What::files) {
            hand_on_files(data);
        } else if (what_ == What::text) {
            take_text(data, at);
        }
        what_ = What::nothing;
        return S_OK;
    }

  private:
    enum class What { nothing, text, files };

    void take_text(IDataObject* data, POINTL at) {
        FORMATETC wanted = format_of(CF_UNICODETEXT);
        STGMEDIUM medium{};
        if (data->GetData(&wanted, &medium) != S_OK) {
            return;
        }
        std::u16string text;
        if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(medium.hGlobal))) {
            // Up to the first NUL, and no further than the memory goes.
            const std::size_t room = GlobalSize(medium.hGlobal) / sizeof(wchar_t);
            std::wstring bounded(characters, wcsnlen(characters, room));
            GlobalUnlock(medium.hGlobal);
            text = with_crlf(bounded.c_str());
        }
        ReleaseStgMedium(&medium);
        POINT point{at.x, at.y};
        ScreenToClient(window_, &point);
        if (!text.empty()) {
            take_(std::move(text), point);
        }
    }

    // The files go to the parent as if dropped on it: a copy of the list,
    // which the parent's DragFinish gives back.
    void hand_on_files(IDataObject* data) {
        FORMATETC wanted = format_of(CF_HDROP);
        STGMEDIUM medium{};
        if (data->GetData(&wanted, &medium) != S_OK) {
            return;
        }
        const SIZE_T size = GlobalSize(medium.hGlobal);
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
        const void* from = GlobalLock(medium.hGlobal);
        void* to = copy != nullptr ? GlobalLock(copy) : nullptr;
        if (from != nullptr && to != nullptr) {
            std::memcpy(to, from, size);
        }
        if (to != nullptr) {
            GlobalUnlock(copy);
        }
        if (from != nullptr) {
            GlobalUnlock(medium.hGlobal);
        }
        ReleaseStgMedium(&medium);
        if (from == nullptr || to == nullptr ||
            !PostMessageW(GetParent(window_), WM_DROPFILES, reinterpret_cast<WPARAM>(copy), 0)) {
            GlobalFree(copy);
        }
    }

    HWND window_;
    Take take_;
    What what_ = What::nothing;
};

TextDrop::TextDrop(HWND window, Take take)
    : window_(window), target_(new Target(window, std::move(take))) {
    registered_ = RegisterDragDrop(window_, target_) == S_OK;
}

TextDrop::~TextDrop() {
    if (registered_ && IsWindow(window_)) {
        RevokeDragDrop(window_);
    }
    target_->Release();
}

}  // namespace win32
