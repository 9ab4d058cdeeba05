// What the listing view's UI Automation provider needs of UI Automation and
// MinGW-w64 does not give: the Text pattern's interfaces and identifiers,
// which its uiautomationcore.h lacks, and the functions of
// UIAutomationCore.dll, for which it has no import library (they are looked
// up in the system's DLL when first needed) and whose declarations
// (uiautomationcoreapi.h) do not compile as C++.
#pragma once

#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>
#include <windows.h>

namespace win32::uia {

// Identifiers (UIAutomationClient.h and UIAutomationCoreApi.h of the
// Windows SDK).
inline constexpr LONG root_object_id = -25;               // UiaRootObjectId
inline constexpr PATTERNID text_pattern = 10014;          // UIA_TextPatternId
inline constexpr PATTERNID text_pattern2 = 10024;         // UIA_TextPattern2Id
inline constexpr EVENTID text_selection_changed = 20014;  // UIA_Text_TextSelectionChangedEventId
inline constexpr EVENTID text_changed = 20015;            // UIA_Text_TextChangedEventId
inline constexpr CONTROLTYPEID edit_control = 50004;      // UIA_EditControlTypeId
inline constexpr TEXTATTRIBUTEID is_read_only = 40015;    // UIA_IsReadOnlyAttributeId
inline constexpr HRESULT element_not_available = static_cast<HRESULT>(0x80040201);
inline constexpr HRESULT invalid_operation = static_cast<HRESULT>(0x80131509);

enum TextPatternRangeEndpoint : int { endpoint_start = 0, endpoint_end = 1 };
enum TextUnit : int {
    unit_character = 0,
    unit_format = 1,
    unit_word = 2,
    unit_line = 3,
    unit_paragraph = 4,
    unit_page = 5,
    unit_document = 6,
};
enum SupportedTextSelection : int { selection_none = 0, selection_single = 1 };

struct UiaPoint {
    double x;
    double y;
};

// The interfaces, method for method in the order of their vtables.
struct ITextRangeProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* same) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(TextPatternRangeEndpoint endpoint,
                                                       ITextRangeProvider* target,
                                                       TextPatternRangeEndpoint target_endpoint,
                                                       int* order) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID attribute, VARIANT value,
                                                    BOOL backward, ITextRangeProvider** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignore_case,
                                               ITextRangeProvider** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute,
                                                        VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rectangles) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint,
                                                         TextUnit unit, int count, int* moved) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    MoveEndpointByRange(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                        TextPatternRangeEndpoint target_endpoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL align_to_top) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** children) = 0;
};

struct ITextProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** ranges) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** ranges) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* child,
                                                     ITextRangeProvider** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point,
                                                     ITextRangeProvider** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_SupportedTextSelection(SupportedTextSelection* selection) = 0;
};

struct ITextProvider2 : ITextProvider {
    virtual HRESULT STDMETHODCALLTYPE RangeFromAnnotation(IRawElementProviderSimple* annotation,
                                                          ITextRangeProvider** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCaretRange(BOOL* is_active,
                                                    ITextRangeProvider** range) = 0;
};

inline constexpr IID iid_raw_element_provider_simple{
    0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};
inline constexpr IID iid_text_provider{
    0x3589c92c, 0x63f3, 0x4367, {0x99, 0xbb, 0xad, 0xa6, 0x53, 0xb7, 0x7c, 0xf2}};
inline constexpr IID iid_text_provider2{
    0x0dc5e6ed, 0x3e16, 0x4bf1, {0x8f, 0x9a, 0xa9, 0x79, 0x87, 0x8b, 0xc1, 0x95}};
inline constexpr IID iid_text_range_provider{
    0x5347ad7b, 0xc355, 0x46f8, {0xaf, 0xf5, 0x90, 0x90, 0x33, 0x58, 0x2f, 0x63}};

// The functions of UIAutomationCore.dll that the provider calls, looked up
// when first asked for. One the system lacks (UiaDisconnectProvider came
// with Windows 8) is null, and so is every one where the DLL is missing.
// Tests put stubs in their place.
struct Functions {
    LRESULT(WINAPI* return_raw_element_provider)
    (HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* host_provider_from_hwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* raise_automation_event)(IRawElementProviderSimple*, EVENTID) = nullptr;
    BOOL(WINAPI* clients_are_listening)() = nullptr;
    HRESULT(WINAPI* disconnect_provider)(IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* get_reserved_not_supported_value)(IUnknown**) = nullptr;
};
Functions& functions();

}  // namespace win32::uia
