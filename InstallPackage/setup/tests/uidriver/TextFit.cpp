// Measures the texts of a window's controls against the room their controls give them (see TextFit.h).
#include "TextFit.h"

#include <algorithm>

#include "controls/DrawnText.h"

namespace UiDriver {

namespace {

std::wstring WindowTextOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], length + 1)));
    return text;
}

// How the system's control draws its text (the flags of DrawText), or false when it draws none: statics
// of the text kinds as the system's static control draws them, push buttons (the owner-drawn ones of
// the pages too) on one line.
bool DrawFormatOf(HWND control, UINT* format, int* boxWidth)
{
    wchar_t name[32] = {};
    GetClassNameW(control, name, 32);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    *boxWidth = 0;
    if (_wcsicmp(name, L"Static") == 0) {
        switch (style & SS_TYPEMASK) {
        case SS_LEFT: *format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK; break;
        case SS_CENTER: *format = DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK; break;
        case SS_RIGHT: *format = DT_RIGHT | DT_EXPANDTABS | DT_WORDBREAK; break;
        case SS_SIMPLE: *format = DT_LEFT | DT_SINGLELINE; break;
        case SS_LEFTNOWORDWRAP: *format = DT_LEFT | DT_EXPANDTABS; break;
        default: return false; // pictures, frames, owner-drawn
        }
        if (style & SS_NOPREFIX)
            *format |= DT_NOPREFIX;
        // A text cut with an ellipsis is cut all the same: measured on one line, whole.
        if ((style & SS_TYPEMASK) != SS_SIMPLE && (style & (SS_CENTERIMAGE | SS_ELLIPSISMASK)))
            *format = (*format & ~DT_WORDBREAK) | DT_SINGLELINE;
        return true;
    }
    if (_wcsicmp(name, L"Button") == 0) {
        switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
        case BS_OWNERDRAW: break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: *boxWidth = GetSystemMetrics(SM_CXMENUCHECK) + 4; break;
        default: return false; // group boxes and the like
        }
        *format = (style & BS_MULTILINE) ? DT_CENTER | DT_WORDBREAK : DT_CENTER | DT_SINGLELINE;
        return true;
    }
    return false;
}

// The part of the control's client area that its parent shows (a control reaching past the page's
// edge is cut there).
RECT ShownClientRect(HWND control)
{
    RECT room{};
    GetClientRect(control, &room);
    HWND parent = GetParent(control);
    if (parent && (GetWindowLongPtrW(control, GWL_STYLE) & WS_CHILD)) {
        RECT parentClient{};
        GetClientRect(parent, &parentClient);
        MapWindowPoints(parent, control, reinterpret_cast<POINT*>(&parentClient), 2);
        IntersectRect(&room, &room, &parentClient);
    }
    return room;
}

void Check(HWND control, std::vector<std::wstring>& cut)
{
    if (!IsWindowVisible(control))
        return;
    // A control of ours that paints its text itself says where and how; any other is measured as the
    // system's control of its class draws.
    DrawnTextLayout drawn;
    const bool drawsItself = SendMessageW(control, DrawnTextLayoutRequest(), 0, reinterpret_cast<LPARAM>(&drawn)) == 1;
    UINT format = drawn.format;
    int boxWidth = 0;
    if (!drawsItself && !DrawFormatOf(control, &format, &boxWidth))
        return;
    const std::wstring text = WindowTextOf(control);
    if (text.empty())
        return;
    const RECT shown = ShownClientRect(control);
    // A control wholly past its page's edge shows nothing: no text of it is seen cut (the progress page's
    // cancel button lies below the page, its close button being the visible way to cancel).
    // A control of no size at all is cut (a layout that forgot it).
    RECT own{};
    GetClientRect(control, &own);
    if (IsRectEmpty(&shown) && !IsRectEmpty(&own))
        return;
    RECT room = shown;
    if (drawsItself && !IntersectRect(&room, &drawn.room, &shown))
        room = RECT{};
    const int roomWidth = std::max(0, static_cast<int>(room.right - room.left) - boxWidth);
    const int roomHeight = std::max(0, static_cast<int>(room.bottom - room.top));

    HDC dc = GetDC(control);
    if (!dc)
        return;
    HFONT font = drawn.font ? drawn.font : reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    // Wrapped texts are laid out in the control's width; the rectangle then says what they need.
    RECT needed{0, 0, roomWidth, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, format | DT_CALCRECT);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);

    const int needWidth = needed.right - needed.left, needHeight = needed.bottom - needed.top;
    if (needWidth <= roomWidth && needHeight <= roomHeight)
        return;
    wchar_t name[32] = {};
    GetClassNameW(control, name, 32);
    const int lineHeight = std::max(1, static_cast<int>(metrics.tmHeight));
    std::wstring line = L"control " + std::to_wstring(GetDlgCtrlID(control)) + L" (" + name + L") \"" + text +
                        L"\": needs " + std::to_wstring(needWidth) + L" x " + std::to_wstring(needHeight) +
                        L" px, has " + std::to_wstring(roomWidth) + L" x " + std::to_wstring(roomHeight) + L" px";
    if (needHeight > lineHeight)
        line += L" (" + std::to_wstring((needHeight + lineHeight - 1) / lineHeight) + L" lines of " +
                std::to_wstring(lineHeight) + L" px)";
    cut.push_back(line);
}

} // namespace

std::vector<std::wstring> MeasureTextsThatDoNotFit(HWND window)
{
    std::vector<std::wstring> cut;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM param) -> BOOL {
            Check(child, *reinterpret_cast<std::vector<std::wstring>*>(param));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&cut));
    return cut;
}

UINT TextFitRequest()
{
    static const UINT request = RegisterWindowMessageW(L"UiDriver.TextFit");
    return request;
}

std::wstring TextFitMappingName(DWORD processId)
{
    return L"Local\\UiDriver.TextFit." + std::to_wstring(processId);
}

} // namespace UiDriver
