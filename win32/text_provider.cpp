#include "win32/text_provider.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/accessible_names.h"
#include "win32/com_object.h"
#include "win32/uia.h"

namespace win32 {

using uia::ITextProvider2;
using uia::ITextRangeProvider;
using uia::TextPatternRangeEndpoint;
using uia::TextUnit;

namespace {

// Recognises a range of this provider among those that a client hands back.
constexpr IID iid_own_range{
    0x31d60cb3, 0x4dcd, 0x4ad0, {0xb3, 0xa4, 0xd9, 0x94, 0x84, 0xd3, 0x47, 0x94}};

BSTR to_bstr(std::u16string_view text) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
}

bool is_blank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The boundaries of one text unit: characters (a CR LF and a surrogate pair
// are one), words (a word runs to the next one, its blanks and line break
// with it), lines and paragraphs (the rows shown, each with its line
// break), and the document (also for formats and pages: the text has one
// format, and the view no pages).
class Units {
  public:
    Units(const TextSource& source, TextUnit unit) : source_(source), unit_(unit) {}

    // The start of the unit that holds `index`.
    std::size_t start_of(std::size_t index) const {
        const std::size_t size = source_.text().size();
        index = std::min(index, size);
        switch (unit_) {
            case uia::unit_character:
                return index == size ? size
                                     : source_.previous_position(source_.next_position(index));
            case uia::unit_word:
                return is_word_start(index) ? index : previous(index);
            case uia::unit_line:
            case uia::unit_paragraph:
                return source_.line_start(source_.line_of(index));
            default:
                return 0;
        }
    }

    // The first boundary after `index`; the end of the text at its end.
    std::size_t next(std::size_t index) const {
        const std::size_t size = source_.text().size();
        if (index >= size) {
            return size;
        }
        switch (unit_) {
            case uia::unit_character:
                return source_.next_position(index);
            case uia::unit_word: {
                std::size_t at = index + 1;
                while (at < size && !is_word_start(at)) {
                    ++at;
                }
                return at;
            }
            case uia::unit_line:
            case uia::unit_paragraph: {
                const std::size_t line = source_.line_of(index) + 1;
                return line < source_.line_count() ? source_.line_start(line) : size;
            }
            default:
                return size;
        }
    }

    // The last boundary before `index`; 0 at the start.
    std::size_t previous(std::size_t index) const {
        index = std::min(index, source_.text().size());
        if (index == 0) {
            return 0;
        }
        switch (unit_) {
            case uia::unit_character:
                return source_.previous_position(index);
            case uia::unit_word: {
                std::size_t at = index - 1;
                while (at > 0 && !is_word_start(at)) {
                    --at;
                }
                return at;
            }
            case uia::unit_line:
            case uia::unit_paragraph: {
                const std::size_t line = source_.line_of(index);
                const std::size_t start = source_.line_start(line);
                return start < index ? start : source_.line_start(line - 1);
            }
            default:
                return 0;
        }
    }

    // Moves from `index` by `count` units, backwards where it is below 0,
    // as far as the text goes, and tells in `moved` how far it went.
    // `to_end`: whether the end of the text, where no unit starts, is a
    // place to stop at.
    std::size_t step(std::size_t index, int count, int* moved, bool to_end = true) const {
        const std::size_t size = source_.text().size();
        for (*moved = 0; *moved < count; ++*moved) {
            const std::size_t after = next(index);
            if (after == index || (!to_end && after >= size)) {
                break;
            }
            index = after;
        }
        for (; *moved > count; --*moved) {
            const std::size_t before = previous(index);
            if (before == index) {
                break;
            }
            index = before;
        }
        return index;
    }

  private:
    bool is_word_start(std::size_t index) const {
        const std::u16string& text = source_.text();
        if (index == 0 || index >= text.size()) {
            return true;
        }
        return (!is_blank(text[index]) && is_blank(text[index - 1])) ||
               source_.line_start(source_.line_of(index)) == index;
    }

    const TextSource& source_;
    TextUnit unit_;
};

}  // namespace

// The element: its properties and the Text pattern.
class TextProvider final : public ComObject<IRawElementProviderSimple, ITextProvider2> {
  public:
    TextProvider(TextSource& source, const app::Accessible& about)
        : source_(&source), about_(about) {}

    TextSource* source() const { return source_; }
    void detach() { source_ = nullptr; }
    // A new range, with its reference.
    ITextRangeProvider* range(std::size_t start, std::size_t end);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, __uuidof(IUnknown)) ||
            IsEqualIID(iid, uia::iid_raw_element_provider_simple)) {
            *object = static_cast<IRawElementProviderSimple*>(this);
        } else if (IsEqualIID(iid, uia::iid_text_provider) ||
                   IsEqualIID(iid, uia::iid_text_provider2)) {
            *object = static_cast<ITextProvider2*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
        if (options == nullptr) {
            return E_POINTER;
        }
        // Called on the window's thread, through its messages.
        *options = ProviderOptions_ServerSideProvider;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** provider) override {
        if (provider == nullptr) {
            return E_POINTER;
        }
        *provider = nullptr;
        if (source_ == nullptr) {
            return uia::element_not_available;
        }
        if (pattern == uia::text_pattern || pattern == uia::text_pattern2) {
            *provider = static_cast<ITextProvider2*>(this);
            AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE
    get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        if (host == nullptr) {
            return E_POINTER;
        }
        *host = nullptr;
        // The window's own provider: where it stands, its parent, its id.
        const auto make_host = uia::functions().host_provider_from_hwnd;
        if (source_ == nullptr || make_host == nullptr) {
            return source_ == nullptr ? uia::element_not_available : S_OK;
        }
        return make_host(source_->hwnd(), host);
    }

    // ITextProvider
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** ranges) override {
        // The selection, or where the caret stands.
        return give(ranges, [](const TextSource& view) {
            const std::size_t anchor = view.anchor();
            const std::size_t caret = view.caret();
            return std::pair(std::min(anchor, caret), std::max(anchor, caret));
        });
    }
    HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** ranges) override {
        // The lines shown, whole, however far they are scrolled sideways.
        return give(ranges, [](const TextSource& view) {
            const std::size_t top = std::min(view.top_line(), view.line_count() - 1);
            const std::size_t below = top + view.visible_lines();
            return std::pair(view.line_start(top), below < view.line_count()
                                                       ? view.line_start(below)
                                                       : view.text().size());
        });
    }
    HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple*,
                                             ITextRangeProvider** range) override {
        if (range == nullptr) {
            return E_POINTER;
        }
        *range = nullptr;
        return E_INVALIDARG;  // the text has no children
    }
    HRESULT STDMETHODCALLTYPE RangeFromPoint(uia::UiaPoint point,
                                             ITextRangeProvider** found) override {
        return give(found, [point](const TextSource& view) {
            POINT at{static_cast<LONG>(point.x), static_cast<LONG>(point.y)};
            ScreenToClient(view.hwnd(), &at);
            const std::size_t index = view.position_at(at);
            return std::pair(index, index);
        });
    }
    HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** document) override {
        return give(document, [](const TextSource& view) {
            return std::pair(std::size_t{0}, view.text().size());
        });
    }
    HRESULT STDMETHODCALLTYPE
    get_SupportedTextSelection(uia::SupportedTextSelection* selection) override {
        if (selection == nullptr) {
            return E_POINTER;
        }
        *selection = uia::selection_single;
        return S_OK;
    }

    // ITextProvider2
    HRESULT STDMETHODCALLTYPE RangeFromAnnotation(IRawElementProviderSimple*,
                                                  ITextRangeProvider** range) override {
        if (range == nullptr) {
            return E_POINTER;
        }
        *range = nullptr;
        return E_INVALIDARG;  // the text has no annotations
    }
    HRESULT STDMETHODCALLTYPE GetCaretRange(BOOL* is_active, ITextRangeProvider** caret) override {
        if (is_active == nullptr) {
            return E_POINTER;
        }
        *is_active = source_ != nullptr && source_->has_focus() ? TRUE : FALSE;
        return give(caret,
                    [](const TextSource& view) { return std::pair(view.caret(), view.caret()); });
    }

  private:
    // Hands out the range from and to the indices that `where` finds in the
    // view, or answers why not.
    template <class Where>
    HRESULT give(ITextRangeProvider** out, Where where) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        if (source_ == nullptr) {
            return uia::element_not_available;
        }
        const auto [from, to] = where(*source_);
        *out = range(from, to);
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    // The same, as an array of the one range.
    template <class Where>
    HRESULT give(SAFEARRAY** out, Where where) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        ITextRangeProvider* one = nullptr;
        const HRESULT given = give(&one, where);
        if (FAILED(given)) {
            return given;
        }
        *out = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
        LONG first = 0;
        const HRESULT put =
            *out != nullptr ? SafeArrayPutElement(*out, &first, one) : E_OUTOFMEMORY;
        one->Release();  // the array holds a reference of its own
        if (FAILED(put) && *out != nullptr) {
            SafeArrayDestroy(*out);
            *out = nullptr;
        }
        return put;
    }

    TextSource* source_;
    const app::Accessible& about_;
};

HRESULT TextProvider::GetPropertyValue(PROPERTYID property, VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    VariantInit(value);
    if (source_ == nullptr) {
        return uia::element_not_available;
    }
    const auto text = [value](std::u16string_view text) {
        value->vt = VT_BSTR;
        value->bstrVal = to_bstr(text);
        return value->bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
    };
    const auto flag = [value](bool on) {
        value->vt = VT_BOOL;
        value->boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    };
    switch (property) {
        case UIA_NamePropertyId:
            return text(about_.name);
        case UIA_HelpTextPropertyId:
            return text(about_.description);
        case UIA_ControlTypePropertyId:
            value->vt = VT_I4;
            value->lVal = uia::edit_control;
            return S_OK;
        case UIA_IsKeyboardFocusablePropertyId:
            return flag(true);
        case UIA_HasKeyboardFocusPropertyId:
            return flag(source_->has_focus());
        case UIA_IsPasswordPropertyId:
            return flag(false);
        default:
            return S_OK;  // the window's own provider answers the rest
    }
}

// A range of the text: [start_, end_), kept inside the text as it changes.
class TextRange final : public ComObject<ITextRangeProvider> {
  public:
    TextRange(TextProvider* provider, std::size_t start, std::size_t end)
        : provider_(provider), start_(start), end_(end) {
        provider_->AddRef();
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, uia::iid_text_range_provider) ||
            IsEqualIID(iid, iid_own_range)) {
            *object = static_cast<ITextRangeProvider*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // ITextRangeProvider
    HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** range) override {
        if (range == nullptr) {
            return E_POINTER;
        }
        *range = provider_->range(start_, end_);
        return *range != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* same) override {
        if (same == nullptr) {
            return E_POINTER;
        }
        *same = FALSE;
        TextRange* other = own(range);
        if (other == nullptr) {
            return E_INVALIDARG;
        }
        if (source() == nullptr) {
            return uia::element_not_available;
        }
        other->source();
        *same = other->provider_ == provider_ && other->start_ == start_ && other->end_ == end_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CompareEndpoints(TextPatternRangeEndpoint endpoint,
                                               ITextRangeProvider* target,
                                               TextPatternRangeEndpoint target_endpoint,
                                               int* order) override {
        if (order == nullptr) {
            return E_POINTER;
        }
        *order = 0;
        TextRange* other = own(target);
        if (other == nullptr || other->provider_ != provider_) {
            return E_INVALIDARG;
        }
        if (source() == nullptr) {
            return uia::element_not_available;
        }
        other->source();
        const std::size_t mine = at(endpoint);
        const std::size_t theirs = other->at(target_endpoint);
        *order = mine < theirs ? -1 : mine > theirs ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) override {
        const TextSource* text = source();
        if (text == nullptr) {
            return uia::element_not_available;
        }
        const Units units(*text, unit);
        start_ = units.start_of(start_);
        end_ = units.next(start_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID, VARIANT, BOOL,
                                            ITextRangeProvider** found) override {
        if (found == nullptr) {
            return E_POINTER;
        }
        // The text has no attributes that change along it.
        *found = nullptr;
        return source() == nullptr ? uia::element_not_available : S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindText(BSTR wanted, BOOL backward, BOOL ignore_case,
                                       ITextRangeProvider** found) override;
    HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute,
                                                VARIANT* value) override {
        if (value == nullptr) {
            return E_POINTER;
        }
        VariantInit(value);
        if (source() == nullptr) {
            return uia::element_not_available;
        }
        if (attribute == uia::is_read_only) {
            value->vt = VT_BOOL;
            value->boolVal = VARIANT_FALSE;
            return S_OK;
        }
        if (const auto not_supported = uia::functions().get_reserved_not_supported_value) {
            value->vt = VT_UNKNOWN;
            return not_supported(&value->punkVal);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rectangles) override;
    HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** element) override {
        if (element == nullptr) {
            return E_POINTER;
        }
        *element = nullptr;
        if (source() == nullptr) {
            return uia::element_not_available;
        }
        *element = provider_;
        provider_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) override {
        if (text == nullptr) {
            return E_POINTER;
        }
        *text = nullptr;
        if (max_length < -1) {
            return E_INVALIDARG;
        }
        const TextSource* view = source();
        if (view == nullptr) {
            return uia::element_not_available;
        }
        std::u16string_view part = std::u16string_view(view->text()).substr(start_, end_ - start_);
        if (max_length >= 0) {
            part = part.substr(0, static_cast<std::size_t>(max_length));
        }
        *text = to_bstr(part);
        return *text != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) override;
    HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint, TextUnit unit,
                                                 int count, int* moved) override;
    HRESULT STDMETHODCALLTYPE
    MoveEndpointByRange(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                        TextPatternRangeEndpoint target_endpoint) override {
        TextRange* other = own(target);
        if (other == nullptr || other->provider_ != provider_) {
            return E_INVALIDARG;
        }
        if (source() == nullptr) {
            return uia::element_not_available;
        }
        other->source();
        set(endpoint, other->at(target_endpoint));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Select() override {
        TextSource* view = source();
        if (view == nullptr) {
            return uia::element_not_available;
        }
        view->select(start_, end_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddToSelection() override {
        return source() == nullptr ? uia::element_not_available : uia::invalid_operation;
    }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override {
        return source() == nullptr ? uia::element_not_available : uia::invalid_operation;
    }
    HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL align_to_top) override {
        TextSource* view = source();
        if (view == nullptr) {
            return uia::element_not_available;
        }
        view->bring_into_view(align_to_top ? end_ : start_);
        view->bring_into_view(align_to_top ? start_ : end_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** children) override {
        if (children == nullptr) {
            return E_POINTER;
        }
        *children = nullptr;
        if (source() == nullptr) {
            return uia::element_not_available;
        }
        *children = SafeArrayCreateVector(VT_UNKNOWN, 0, 0);
        return *children != nullptr ? S_OK : E_OUTOFMEMORY;
    }

  private:
    ~TextRange() override { provider_->Release(); }

    // The view, or null once its window has gone; the range is brought
    // inside the text, which may have become shorter since.
    TextSource* source() {
        TextSource* view = provider_->source();
        if (view != nullptr) {
            end_ = std::min(end_, view->text().size());
            start_ = std::min(start_, end_);
        }
        return view;
    }
    // A range of this kind, or null.
    static TextRange* own(ITextRangeProvider* range) {
        void* found = nullptr;
        if (range == nullptr || FAILED(range->QueryInterface(iid_own_range, &found))) {
            return nullptr;
        }
        range->Release();  // the caller holds it
        return static_cast<TextRange*>(static_cast<ITextRangeProvider*>(found));
    }
    std::size_t at(TextPatternRangeEndpoint endpoint) const {
        return endpoint == uia::endpoint_start ? start_ : end_;
    }
    // Moves one endpoint; the other follows where they would cross.
    void set(TextPatternRangeEndpoint endpoint, std::size_t index) {
        if (endpoint == uia::endpoint_start) {
            start_ = index;
            end_ = std::max(end_, start_);
        } else {
            end_ = index;
            start_ = std::min(start_, end_);
        }
    }

    TextProvider* provider_;
    std::size_t start_;
    std::size_t end_;
};

ITextRangeProvider* TextProvider::range(std::size_t start, std::size_t end) {
    return new (std::nothrow) TextRange(this, start, end);
}

HRESULT TextRange::FindText(BSTR wanted, BOOL backward, BOOL ignore_case,
                            ITextRangeProvider** found) {
    if (found == nullptr) {
        return E_POINTER;
    }
    *found = nullptr;
    if (wanted == nullptr || SysStringLen(wanted) == 0) {
        return E_INVALIDARG;
    }
    const TextSource* view = source();
    if (view == nullptr) {
        return uia::element_not_available;
    }
    try {
        std::u16string within = view->text().substr(start_, end_ - start_);
        std::u16string needle(reinterpret_cast<const char16_t*>(wanted), SysStringLen(wanted));
        if (ignore_case) {
            for (std::u16string* text : {&within, &needle}) {
                CharUpperBuffW(reinterpret_cast<wchar_t*>(text->data()),
                               static_cast<DWORD>(text->size()));
            }
        }
        const std::size_t at = backward ? within.rfind(needle) : within.find(needle);
        if (at != std::u16string::npos) {
            *found = provider_->range(start_ + at, start_ + at + needle.size());
            return *found != nullptr ? S_OK : E_OUTOFMEMORY;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT TextRange::GetBoundingRectangles(SAFEARRAY** rectangles) {
    if (rectangles == nullptr) {
        return E_POINTER;
    }
    *rectangles = nullptr;
    const TextSource* view = source();
    if (view == nullptr) {
        return uia::element_not_available;
    }
    // A box for each line of the range that the view shows: from where the
    // range starts on the line to where it ends or the line's characters
    // do, within the view.
    const std::size_t first = view->line_of(start_);
    std::size_t last = view->line_of(end_);
    if (end_ > start_ && view->line_start(last) == end_) {
        --last;  // the range ends with a line break
    }
    const std::size_t top = view->top_line();
    const std::size_t bottom = std::min(top + view->visible_lines(), view->line_count());
    RECT client{};
    GetClientRect(view->hwnd(), &client);
    std::vector<double> boxes;
    try {
        for (std::size_t line = std::max(first, top); line <= last && line < bottom; ++line) {
            const std::size_t line_start = view->line_start(line);
            const std::size_t line_end = view->line_end(line);
            const std::size_t to = std::min(end_, line_end);
            const std::size_t from = std::min(std::max(start_, line_start), to);
            RECT box = view->character_box(from, to);
            box.left = std::clamp(box.left, client.left, client.right);
            box.right = std::clamp(box.right, box.left, client.right);
            POINT corner{box.left, box.top};
            ClientToScreen(view->hwnd(), &corner);
            boxes.insert(boxes.end(), {double(corner.x), double(corner.y),
                                       double(box.right - box.left), double(box.bottom - box.top)});
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *rectangles = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(boxes.size()));
    if (*rectangles == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (!boxes.empty()) {
        void* data = nullptr;
        SafeArrayAccessData(*rectangles, &data);
        std::copy(boxes.begin(), boxes.end(), static_cast<double*>(data));
        SafeArrayUnaccessData(*rectangles);
    }
    return S_OK;
}

HRESULT TextRange::Move(TextUnit unit, int count, int* moved) {
    if (moved == nullptr) {
        return E_POINTER;
    }
    *moved = 0;
    const TextSource* view = source();
    if (view == nullptr) {
        return uia::element_not_available;
    }
    // An empty range moves by whole units and stays empty. Any other starts
    // at the start of its unit, moves by whole units and then holds the one
    // unit there; it does not move to the end of the text, where no unit
    // starts.
    const Units units(*view, unit);
    const bool empty = start_ == end_;
    const std::size_t at = units.step(empty ? start_ : units.start_of(start_), count, moved, empty);
    start_ = at;
    end_ = empty ? at : units.next(at);
    return S_OK;
}

HRESULT TextRange::MoveEndpointByUnit(TextPatternRangeEndpoint endpoint, TextUnit unit, int count,
                                      int* moved) {
    if (moved == nullptr) {
        return E_POINTER;
    }
    *moved = 0;
    const TextSource* view = source();
    if (view == nullptr) {
        return uia::element_not_available;
    }
    const std::size_t index = Units(*view, unit).step(at(endpoint), count, moved);
    set(endpoint, index);
    return S_OK;
}

// ---------------------------------------------------------------------------
// The view's side.

TextAutomation::TextAutomation(TextSource& source, const app::Accessible& about)
    : source_(source), about_(about) {}

TextAutomation::~TextAutomation() {
    disconnect();
}

IRawElementProviderSimple* TextAutomation::provider() {
    if (gone_) {
        return nullptr;
    }
    if (provider_ == nullptr) {
        provider_ = new (std::nothrow) TextProvider(source_, about_);
        if (provider_ == nullptr) {
            return nullptr;
        }
        anchor_ = source_.anchor();
        caret_ = source_.caret();
    }
    provider_->AddRef();
    return provider_;
}

LRESULT TextAutomation::get_object(WPARAM wparam, LPARAM lparam) {
    // The object id comes as a 32-bit number, whatever the width of LPARAM.
    if (static_cast<LONG>(lparam) != uia::root_object_id) {
        return accessible_object(source_.hwnd(), wparam, lparam, about_);
    }
    const auto give = uia::functions().return_raw_element_provider;
    if (give == nullptr) {
        return 0;
    }
    IRawElementProviderSimple* element = provider();
    if (element == nullptr) {
        return 0;
    }
    const LRESULT answer = give(source_.hwnd(), wparam, lparam, element);
    element->Release();
    return answer;
}

void TextAutomation::raise(EVENTID event) const {
    const uia::Functions& f = uia::functions();
    if (f.raise_automation_event != nullptr &&
        (f.clients_are_listening == nullptr || f.clients_are_listening())) {
        f.raise_automation_event(provider_, event);
    }
}

void TextAutomation::text_changed() {
    if (provider_ == nullptr) {
        return;
    }
    raise(uia::text_changed);
    selection_changed();
}

void TextAutomation::selection_changed() {
    if (provider_ == nullptr || (source_.anchor() == anchor_ && source_.caret() == caret_)) {
        return;
    }
    anchor_ = source_.anchor();
    caret_ = source_.caret();
    raise(uia::text_selection_changed);
}

void TextAutomation::disconnect() {
    gone_ = true;
    if (provider_ == nullptr) {
        return;
    }
    provider_->detach();
    const uia::Functions& f = uia::functions();
    if (f.disconnect_provider != nullptr) {
        f.disconnect_provider(provider_);
    }
    // UI Automation lets go of what it holds for the window.
    if (f.return_raw_element_provider != nullptr && IsWindow(source_.hwnd())) {
        f.return_raw_element_provider(source_.hwnd(), 0, 0, nullptr);
    }
    provider_->Release();
    provider_ = nullptr;
}

}  // namespace win32
