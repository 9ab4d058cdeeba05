// What assistive technology reads of the window: every control's name, role
// and description through Microsoft Active Accessibility (as Wine has it),
// and the listing through its UI Automation provider's own interfaces
// (Wine's UI Automation client is not complete enough to go through it).
#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/win32/window_fixture.h"
#include "win32/accessible_names.h"
#include "win32/text_provider.h"
#include "win32/uia.h"

namespace {

// Holds one reference to a COM object and lets it go.
template <class T>
class Held {
  public:
    Held() = default;
    explicit Held(T* object) : object_(object) {}
    ~Held() {
        if (object_ != nullptr) {
            object_->Release();
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return object_; }
    T* get() const { return object_; }
    T** put() { return &object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

std::u16string text_of(BSTR text) {
    std::u16string out;
    if (text != nullptr) {
        out.assign(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
        SysFreeString(text);
    }
    return out;
}

VARIANT self() {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = CHILDID_SELF;
    return child;
}

// What a screen reader hears of a control through MSAA.
struct Heard {
    std::u16string name;
    long role = 0;
    std::u16string description;
    std::u16string shortcut;
};

Heard hear(HWND control, LONG object = OBJID_CLIENT) {
    Held<IAccessible> accessible;
    const HRESULT found =
        AccessibleObjectFromWindow(control, static_cast<DWORD>(object), win32::iid_accessible,
                                   reinterpret_cast<void**>(accessible.put()));
    EXPECT_EQ(found, S_OK);
    Heard heard;
    if (!accessible) {
        return heard;
    }
    BSTR text = nullptr;
    accessible->get_accName(self(), &text);
    heard.name = text_of(text);
    text = nullptr;
    accessible->get_accDescription(self(), &text);
    heard.description = text_of(text);
    text = nullptr;
    accessible->get_accKeyboardShortcut(self(), &text);
    heard.shortcut = text_of(text);
    VARIANT role;
    VariantInit(&role);
    if (SUCCEEDED(accessible->get_accRole(self(), &role)) && role.vt == VT_I4) {
        heard.role = role.lVal;
    }
    VariantClear(&role);
    return heard;
}

using AccessibilityTest = Win32Window;

// Each control as the Qt window gives it: a button by its caption without
// the access key, which comes as the shortcut; the field by its label.
TEST_F(AccessibilityTest, EveryControlHasItsNameRoleAndDescription) {
    const struct {
        const char* control;
        HWND hwnd;
        Heard heard;
    } controls[] = {
        {"Text1",
         form->Text1.hwnd,
         {u"ファイル名", ROLE_SYSTEM_TEXT, u"表示するファイルのパス", u""}},
        {"Label1", form->Label1.hwnd, {u"ファイル名", ROLE_SYSTEM_STATICTEXT, u"", u""}},
        {"Text2",
         form->Text2.hwnd,
         {u"一覧", ROLE_SYSTEM_TEXT, u"ファイルの内容を 1 ページ 256 バイトずつ 16 進数で示す一覧",
          u""}},
        {"Command2",
         form->Command2.hwnd,
         {u"参照", ROLE_SYSTEM_PUSHBUTTON, u"ファイルを選んで、その最初のページを表示します",
          u"Alt+B"}},
        {"cmd_disp",
         form->cmd_disp.hwnd,
         {u"表示", ROLE_SYSTEM_PUSHBUTTON, u"ファイル名のファイルを最初のページから表示します",
          u"Alt+D"}},
        {"cmd_next",
         form->cmd_next.hwnd,
         {u"次", ROLE_SYSTEM_PUSHBUTTON, u"次の 256 バイトを一覧の最後に加えます", u"Alt+N"}},
        {"Command3",
         form->Command3.hwnd,
         {u"終了", ROLE_SYSTEM_PUSHBUTTON, u"Plim を終了します", u"Alt+X"}},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.control);
        const Heard heard = hear(control.hwnd);
        EXPECT_EQ(utf8(heard.name), utf8(control.heard.name));
        EXPECT_EQ(heard.role, control.heard.role);
        EXPECT_EQ(utf8(heard.description), utf8(control.heard.description));
        EXPECT_EQ(utf8(heard.shortcut), utf8(control.heard.shortcut));
    }
}

// The label comes right before the field that it names, and both stand
// above the listing view where they overlap it.
TEST_F(AccessibilityTest, TheLabelComesRightBeforeTheField) {
    EXPECT_EQ(GetWindow(form->Label1.hwnd, GW_HWNDNEXT), form->Text1.hwnd);
    EXPECT_EQ(GetWindow(form->Text1.hwnd, GW_HWNDNEXT), form->Text2.hwnd);
}

// However long the listing, its name is its name, for its client area and
// for its window: not its text, which the system would take by WM_GETTEXT.
TEST_F(AccessibilityTest, TheListingsNameIsNeverItsText) {
    TestFolder folder;
    const std::u16string path = folder / u"bytes.bin";
    write_file(path, counting_bytes(4096));
    set_field(path);
    click(form->cmd_disp);
    click(form->cmd_next);
    ASSERT_GT(listing().size(), 1000u);
    EXPECT_EQ(utf8(hear(form->Text2.hwnd).name), "一覧");
    EXPECT_EQ(utf8(hear(form->Text2.hwnd, OBJID_WINDOW).name), "一覧");
}

// ---------------------------------------------------------------------------
// The listing's UI Automation provider.

using win32::uia::ITextProvider2;
using win32::uia::ITextRangeProvider;

std::u16string text_of(ITextRangeProvider* range, int max_length = -1) {
    BSTR text = nullptr;
    EXPECT_EQ(range->GetText(max_length, &text), S_OK);
    return text_of(text);
}

// Stubs in place of UI Automation's functions that the provider calls, for
// as long as this lives: what it raised, and what it let go.
class StubbedUia {
  public:
    struct Raised {
        IRawElementProviderSimple* provider;
        EVENTID event;
    };
    static inline std::vector<Raised> raised;
    static inline std::vector<IRawElementProviderSimple*> disconnected;

    StubbedUia() : kept_(win32::uia::functions()) {
        raised.clear();
        disconnected.clear();
        win32::uia::Functions& f = win32::uia::functions();
        f.clients_are_listening = []() -> BOOL WINAPI { return TRUE; };
        f.raise_automation_event = [](IRawElementProviderSimple* provider,
                                      EVENTID event) -> HRESULT WINAPI {
            raised.push_back({provider, event});
            return S_OK;
        };
        f.disconnect_provider = [](IRawElementProviderSimple* provider) -> HRESULT WINAPI {
            disconnected.push_back(provider);
            return S_OK;
        };
    }
    ~StubbedUia() { win32::uia::functions() = kept_; }
    StubbedUia(const StubbedUia&) = delete;
    StubbedUia& operator=(const StubbedUia&) = delete;

    static std::vector<EVENTID> events() {
        std::vector<EVENTID> events;
        for (const Raised& r : raised) {
            events.push_back(r.event);
        }
        return events;
    }

  private:
    win32::uia::Functions kept_;
};

// Each test's window, with the listing's provider and its Text pattern as UI
// Automation gets them.
class ProviderTest : public Win32Window {
  protected:
    Held<IRawElementProviderSimple> element;
    Held<ITextProvider2> text;

    void SetUp() override {
        Win32Window::SetUp();
        *element.put() = form->listing().automation().provider();
        ASSERT_TRUE(element);
        Held<IUnknown> pattern;
        ASSERT_EQ(element->GetPatternProvider(win32::uia::text_pattern2, pattern.put()), S_OK);
        ASSERT_TRUE(pattern);
        ASSERT_EQ(pattern->QueryInterface(win32::uia::iid_text_provider2,
                                          reinterpret_cast<void**>(text.put())),
                  S_OK);
    }

    void set_listing(std::u16string_view shown) {
        SetWindowTextW(form->Text2.hwnd, wide(shown).c_str());
        pump();
    }

    // The range of the whole text.
    void document(Held<ITextRangeProvider>& range) const {
        ASSERT_EQ(text->get_DocumentRange(range.put()), S_OK);
        ASSERT_TRUE(range);
    }

    // Where `range` starts, counted from the start of the text.
    std::size_t start_of(ITextRangeProvider* range) const {
        Held<ITextRangeProvider> before;
        text->get_DocumentRange(before.put());
        before->MoveEndpointByRange(win32::uia::endpoint_end, range, win32::uia::endpoint_start);
        return text_of(before.get()).size();
    }

    // An empty range at `index`, reached a character at a time.
    void empty_at(Held<ITextRangeProvider>& range, std::size_t index) const {
        document(range);
        range->MoveEndpointByRange(win32::uia::endpoint_end, range.get(),
                                   win32::uia::endpoint_start);
        for (int moved = 1; moved == 1 && text_of(range.get()).size() < index;) {
            range->MoveEndpointByUnit(win32::uia::endpoint_end, win32::uia::unit_character, 1,
                                      &moved);
        }
        range->MoveEndpointByRange(win32::uia::endpoint_start, range.get(),
                                   win32::uia::endpoint_end);
        ASSERT_EQ(start_of(range.get()), index);
    }

    win32::TextSource& view() const { return form->listing(); }
};

// UI Automation's own client (Wine's is complete enough for properties)
// finds the provider through the window and reads the listing's name,
// control type and description.
TEST_F(ProviderTest, UiAutomationFindsTheProviderThroughTheWindow) {
    EXPECT_NE(SendMessageW(form->Text2.hwnd, WM_GETOBJECT, 0,
                           static_cast<LPARAM>(win32::uia::root_object_id)),
              0);
    HMODULE core = GetModuleHandleW(L"UIAutomationCore.dll");
    ASSERT_NE(core, nullptr);
    using Node = void*;
    const auto node_from_handle = reinterpret_cast<HRESULT(WINAPI*)(HWND, Node*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(core, "UiaNodeFromHandle")));
    const auto property_value = reinterpret_cast<HRESULT(WINAPI*)(Node, PROPERTYID, VARIANT*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(core, "UiaGetPropertyValue")));
    const auto node_release = reinterpret_cast<BOOL(WINAPI*)(Node)>(
        reinterpret_cast<void (*)()>(GetProcAddress(core, "UiaNodeRelease")));
    if (node_from_handle == nullptr || property_value == nullptr || node_release == nullptr) {
        GTEST_SKIP() << "this system's UI Automation has no client functions";
    }
    Node node = nullptr;
    ASSERT_EQ(node_from_handle(form->Text2.hwnd, &node), S_OK);
    const auto read = [&](PROPERTYID property) {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(property_value(node, property, &value), S_OK);
        return value;
    };
    VARIANT name = read(UIA_NamePropertyId);
    ASSERT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(utf8(text_of(name.bstrVal)), "一覧");
    VARIANT help = read(UIA_HelpTextPropertyId);
    ASSERT_EQ(help.vt, VT_BSTR);
    EXPECT_EQ(utf8(text_of(help.bstrVal)),
              "ファイルの内容を 1 ページ 256 バイトずつ 16 進数で示す一覧");
    const VARIANT type = read(UIA_ControlTypePropertyId);
    ASSERT_EQ(type.vt, VT_I4);
    EXPECT_EQ(type.lVal, win32::uia::edit_control);
    node_release(node);
}

// The element is the listing: its name never its text, the focus its own.
TEST_F(ProviderTest, TheElementIsTheListingNamedNotByItsText) {
    TestFolder folder;
    write_file(folder / u"bytes.bin", counting_bytes(4096));
    set_field(folder / u"bytes.bin");
    click(form->cmd_disp);
    const auto property = [&](PROPERTYID id) {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(element->GetPropertyValue(id, &value), S_OK);
        return value;
    };
    VARIANT name = property(UIA_NamePropertyId);
    ASSERT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(utf8(text_of(name.bstrVal)), "一覧");
    EXPECT_EQ(property(UIA_IsKeyboardFocusablePropertyId).boolVal, VARIANT_TRUE);
    EXPECT_EQ(property(UIA_HasKeyboardFocusPropertyId).boolVal, VARIANT_FALSE);
    SetFocus(form->Text2.hwnd);
    pump();
    EXPECT_EQ(property(UIA_HasKeyboardFocusPropertyId).boolVal, VARIANT_TRUE);
    ProviderOptions options{};
    EXPECT_EQ(element->get_ProviderOptions(&options), S_OK);
    EXPECT_EQ(options & ProviderOptions_ServerSideProvider, ProviderOptions_ServerSideProvider);
}

// The document range reads back the listing's text, as listed and as typed
// into; a length asked for cuts it short.
TEST_F(ProviderTest, TheDocumentRangeReadsTheListingsText) {
    TestFolder folder;
    write_file(folder / u"hello.bin", "Hello, world!\r\n\x01\x7f\xff");
    set_field(folder / u"hello.bin");
    click(form->cmd_disp);
    ASSERT_GT(listing().size(), 100u);
    Held<ITextRangeProvider> all;
    document(all);
    EXPECT_EQ(utf8(text_of(all.get())), utf8(listing()));
    EXPECT_EQ(utf8(text_of(all.get(), 9)), "File name");

    SetFocus(form->Text2.hwnd);
    type_text(u"ü");
    ASSERT_TRUE(pump_until([&] { return listing().back() == u'ü'; }));
    Held<ITextRangeProvider> again;
    document(again);
    EXPECT_EQ(utf8(text_of(again.get())), utf8(listing()));
    // A range taken before the edit reads the text as it is now.
    EXPECT_EQ(utf8(text_of(all.get())), utf8(listing()).substr(0, utf8(listing()).size() - 2));
}

// Line by line, a range goes through the rows that the view shows, each
// with its line break, whichever that is.
TEST_F(ProviderTest, ItsLinesAreTheRowsShown) {
    set_listing(u"a\r\nb\rc\nd\r\n");
    Held<ITextRangeProvider> line;
    empty_at(line, 0);
    ASSERT_EQ(line->ExpandToEnclosingUnit(win32::uia::unit_line), S_OK);
    std::vector<std::string> rows{utf8(text_of(line.get()))};
    for (int moved = 1; moved == 1;) {
        ASSERT_EQ(line->Move(win32::uia::unit_line, 1, &moved), S_OK);
        if (moved == 1) {
            rows.push_back(utf8(text_of(line.get())));
        }
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"a\r\n", "b\r", "c\n", "d\r\n"}));
    int moved = 0;
    ASSERT_EQ(line->Move(win32::uia::unit_line, -2, &moved), S_OK);
    EXPECT_EQ(moved, -2);
    EXPECT_EQ(utf8(text_of(line.get())), "b\r");
}

// An empty range steps through the text by characters (a CR LF is one),
// words (each with its blanks and line break), lines and the whole text,
// forwards to the end and back to the start.
TEST_F(ProviderTest, RangesMoveByCharactersWordsAndLines) {
    set_listing(u"ab cd\r\nef");
    const struct {
        win32::uia::TextUnit unit;
        std::vector<std::size_t> stops;  // from the start to the end
    } units[] = {
        {win32::uia::unit_character, {0, 1, 2, 3, 4, 5, 7, 8, 9}},
        {win32::uia::unit_word, {0, 3, 7, 9}},
        {win32::uia::unit_line, {0, 7, 9}},
        {win32::uia::unit_paragraph, {0, 7, 9}},
        {win32::uia::unit_document, {0, 9}},
    };
    for (const auto& unit : units) {
        SCOPED_TRACE(unit.unit);
        Held<ITextRangeProvider> range;
        empty_at(range, 0);
        std::vector<std::size_t> forward{0};
        for (int moved = 1; moved == 1;) {
            ASSERT_EQ(range->Move(unit.unit, 1, &moved), S_OK);
            if (moved == 1) {
                forward.push_back(start_of(range.get()));
            }
        }
        EXPECT_EQ(forward, unit.stops);
        std::vector<std::size_t> back{start_of(range.get())};
        for (int moved = -1; moved == -1;) {
            ASSERT_EQ(range->Move(unit.unit, -1, &moved), S_OK);
            if (moved == -1) {
                back.insert(back.begin(), start_of(range.get()));
            }
        }
        EXPECT_EQ(back, unit.stops);
    }
}

// A range grows to the unit around it; a range of one unit moves a unit at
// a time and holds one unit, not going past the last.
TEST_F(ProviderTest, RangesExpandToTheirUnitAndMoveByWholeUnits) {
    set_listing(u"ab cd\r\nef");
    const struct {
        std::size_t at;
        win32::uia::TextUnit unit;
        const char* expanded;
    } cases[] = {
        {4, win32::uia::unit_character, "d"},          {5, win32::uia::unit_character, "\r\n"},
        {4, win32::uia::unit_word, "cd\r\n"},          {1, win32::uia::unit_word, "ab "},
        {4, win32::uia::unit_line, "ab cd\r\n"},       {8, win32::uia::unit_line, "ef"},
        {4, win32::uia::unit_document, "ab cd\r\nef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + " " + c.expanded);
        Held<ITextRangeProvider> range;
        empty_at(range, c.at);
        ASSERT_EQ(range->ExpandToEnclosingUnit(c.unit), S_OK);
        EXPECT_EQ(utf8(text_of(range.get())), c.expanded);
    }
    Held<ITextRangeProvider> word;
    empty_at(word, 1);
    word->ExpandToEnclosingUnit(win32::uia::unit_word);
    int moved = 0;
    ASSERT_EQ(word->Move(win32::uia::unit_word, 5, &moved), S_OK);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(utf8(text_of(word.get())), "ef");
    ASSERT_EQ(word->Move(win32::uia::unit_word, -5, &moved), S_OK);
    EXPECT_EQ(moved, -2);
    EXPECT_EQ(utf8(text_of(word.get())), "ab ");
}

// The selection and the caret: read as the user makes them, and made by a
// screen reader.
TEST_F(ProviderTest, TheSelectionAndTheCaret) {
    set_listing(u"ab cd\r\nef");
    SetFocus(form->Text2.hwnd);
    form->listing().set_caret(3);
    press(VK_RIGHT, {VK_SHIFT});
    press(VK_RIGHT, {VK_SHIFT});
    ASSERT_TRUE(pump_until([&] { return view().caret() == 5; }));

    SAFEARRAY* ranges = nullptr;
    ASSERT_EQ(text->GetSelection(&ranges), S_OK);
    ASSERT_EQ(ranges->rgsabound[0].cElements, 1u);
    LONG first = 0;
    Held<ITextRangeProvider> selected;
    SafeArrayGetElement(ranges, &first, selected.put());
    SafeArrayDestroy(ranges);
    EXPECT_EQ(utf8(text_of(selected.get())), "cd");

    BOOL active = FALSE;
    Held<ITextRangeProvider> caret;
    ASSERT_EQ(text->GetCaretRange(&active, caret.put()), S_OK);
    EXPECT_TRUE(active);
    EXPECT_EQ(start_of(caret.get()), 5u);
    EXPECT_EQ(utf8(text_of(caret.get())), "");

    Held<ITextRangeProvider> word;
    empty_at(word, 8);
    word->ExpandToEnclosingUnit(win32::uia::unit_word);
    ASSERT_EQ(word->Select(), S_OK);
    EXPECT_EQ(view().anchor(), 7u);
    EXPECT_EQ(view().caret(), 9u);
    EXPECT_EQ(word->AddToSelection(), win32::uia::invalid_operation);
}

// What the view shows: the visible rows, a point on them, and where a row
// stands on the screen.
TEST_F(ProviderTest, TheVisibleRowsAPointOnThemAndTheirBoxes) {
    std::u16string shown;
    for (int row = 0; row < 200; ++row) {
        shown += u"row " + std::u16string(1, static_cast<char16_t>(u'A' + row % 26)) + u"\r\n";
    }
    set_listing(shown);
    form->listing().set_caret(shown.size());
    pump();
    const std::size_t top = view().top_line();
    ASSERT_GT(top, 0u);

    SAFEARRAY* ranges = nullptr;
    ASSERT_EQ(text->GetVisibleRanges(&ranges), S_OK);
    LONG first = 0;
    Held<ITextRangeProvider> visible;
    SafeArrayGetElement(ranges, &first, visible.put());
    SafeArrayDestroy(ranges);
    const std::size_t rows = view().visible_lines();
    EXPECT_EQ(utf8(text_of(visible.get())),
              utf8(shown.substr(top * 7, std::min(rows, view().line_count() - top) * 7)));

    // The second row shown, a little inside its top-left corner.
    const RECT second =
        view().character_box(view().line_start(top + 1), view().line_start(top + 1) + 1);
    POINT on{second.left + 1, second.top + 1};
    ClientToScreen(form->Text2.hwnd, &on);
    Held<ITextRangeProvider> at;
    ASSERT_EQ(text->RangeFromPoint({double(on.x), double(on.y)}, at.put()), S_OK);
    EXPECT_EQ(start_of(at.get()), view().line_start(top + 1));

    // One box for the one row, on the screen where the view shows it.
    at->ExpandToEnclosingUnit(win32::uia::unit_line);
    SAFEARRAY* boxes = nullptr;
    ASSERT_EQ(at->GetBoundingRectangles(&boxes), S_OK);
    ASSERT_EQ(boxes->rgsabound[0].cElements, 4u);
    double* box = nullptr;
    SafeArrayAccessData(boxes, reinterpret_cast<void**>(&box));
    POINT corner{second.left, second.top};
    ClientToScreen(form->Text2.hwnd, &corner);
    EXPECT_EQ(box[0], corner.x);
    EXPECT_EQ(box[1], corner.y);
    EXPECT_GT(box[2], 0);
    EXPECT_EQ(box[3], second.bottom - second.top);
    SafeArrayUnaccessData(boxes);
    SafeArrayDestroy(boxes);

    // A row scrolled out of view has no box.
    Held<ITextRangeProvider> hidden;
    empty_at(hidden, 0);
    hidden->ExpandToEnclosingUnit(win32::uia::unit_line);
    ASSERT_EQ(hidden->GetBoundingRectangles(&boxes), S_OK);
    EXPECT_EQ(boxes->rgsabound[0].cElements, 0u);
    SafeArrayDestroy(boxes);
}

// A change of the text raises UIA_Text_TextChangedEventId, a move of the
// caret or the selection UIA_Text_TextSelectionChangedEventId, each once
// UI Automation has the provider; before, nothing is raised.
TEST_F(AccessibilityTest, TextAndSelectionChangesRaiseTheirEvents) {
    StubbedUia stubs;
    SetFocus(form->Text2.hwnd);
    type_text(u"a");
    ASSERT_TRUE(pump_until([&] { return listing() == u"a"; }));
    EXPECT_TRUE(StubbedUia::raised.empty());

    Held<IRawElementProviderSimple> element(form->listing().automation().provider());
    type_text(u"b");
    ASSERT_TRUE(pump_until([&] { return listing() == u"ab"; }));
    EXPECT_EQ(StubbedUia::events(),
              (std::vector<EVENTID>{win32::uia::text_changed, win32::uia::text_selection_changed}));
    for (const auto& raised : StubbedUia::raised) {
        EXPECT_EQ(raised.provider, element.get());
    }

    StubbedUia::raised.clear();
    press(VK_LEFT);
    ASSERT_TRUE(pump_until([&] { return form->listing().caret() == 1; }));
    EXPECT_EQ(StubbedUia::events(), std::vector<EVENTID>{win32::uia::text_selection_changed});

    // A caret put where it stands moves nothing.
    StubbedUia::raised.clear();
    form->listing().set_caret(1);
    EXPECT_TRUE(StubbedUia::raised.empty());

    // A page appended, and the caret to its end.
    TestFolder folder;
    write_file(folder / u"a.bin", "abc");
    set_field(folder / u"a.bin");
    click(form->cmd_disp);
    ASSERT_GT(listing().size(), 100u);
    const std::vector<EVENTID> events = StubbedUia::events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), win32::uia::text_changed);
    EXPECT_EQ(events.back(), win32::uia::text_selection_changed);
}

// When the window goes, UI Automation lets go of the provider, which then
// answers nothing, nor do the ranges that a client still holds; and the
// view's object, which outlives its window, lets go of nothing twice.
TEST_F(AccessibilityTest, TheProviderIsLetGoWhenTheWindowGoes) {
    StubbedUia stubs;
    Held<IRawElementProviderSimple> element(form->listing().automation().provider());
    Held<IUnknown> pattern;
    ASSERT_EQ(element->GetPatternProvider(win32::uia::text_pattern, pattern.put()), S_OK);
    Held<win32::uia::ITextProvider> text;
    pattern->QueryInterface(win32::uia::iid_text_provider, reinterpret_cast<void**>(text.put()));
    Held<ITextRangeProvider> range;
    ASSERT_EQ(text->get_DocumentRange(range.put()), S_OK);

    // 終了 closes the window; the view's object lives on a while.
    click(form->Command3);
    ASSERT_EQ(form->hwnd(), nullptr);
    EXPECT_EQ(StubbedUia::disconnected, std::vector<IRawElementProviderSimple*>{element.get()});
    VARIANT name;
    EXPECT_EQ(element->GetPropertyValue(UIA_NamePropertyId, &name),
              win32::uia::element_not_available);
    BSTR gone = nullptr;
    EXPECT_EQ(range->GetText(-1, &gone), win32::uia::element_not_available);
    Held<ITextRangeProvider> again;
    EXPECT_EQ(text->get_DocumentRange(again.put()), win32::uia::element_not_available);
    form.reset();
    EXPECT_EQ(StubbedUia::disconnected.size(), 1u);
}

}  // namespace
