/*
 * Paints a dark combo box and lets the user delete entries from its drop-down list. In
 * drop-down-list style the list window is subclassed: its mouse moves and clicks are sent to the
 * combo box as a private message, which tracks a delete zone at the right of the selected row and
 * removes the entry on a click there. Row painting sets that zone, so hit testing relies on the
 * last painted selection. The kept text, recorded on selection change and on loss of focus, is
 * what gets selected again after a deletion.
 */
#include "MyComboBox.h"

#include <commctrl.h>

#include <algorithm>

#include "Layout.h"
#include "PageFrame.h"

namespace {
const UINT kListMessage = 0x700;
// Identifies the subclass together with ListProc; installing and removing must use the same value.
const UINT_PTR kListSubclass = 0x434D4342;
const COLORREF kFrame = RGB(0x56, 0x56, 0x56);
const COLORREF kField = RGB(0x19, 0x19, 0x19);
const COLORREF kText = RGB(0xB2, 0xB2, 0xB2);
const COLORREF kDisabledText = RGB(0x66, 0x66, 0x66);
const COLORREF kHighlight = RGB(0x00, 0x78, 0xD7);
const COLORREF kDelete = RGB(0xE7, 0x11, 0x23);
} // namespace

CMyComboBox::~CMyComboBox()
{
    // The subclass holds a raw pointer to this object, so it must be gone before the object is.
    // The list window may already have been destroyed, in which case ListProc has cleared m_list.
    if (m_list && IsWindow(m_list))
        RemoveWindowSubclass(m_list, ListProc, kListSubclass);
}

void CMyComboBox::OnAttached()
{
    HWND hwnd = GetSafeHwnd();
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(hwnd, &info);
    // The low two style bits hold the combo box type. Only the drop-down-list type gets its list
    // subclassed, so the other types have no delete zone.
    if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST) {
        m_dropDownList = 1;
        m_list = info.hwndList;
        if (m_list)
            SetWindowSubclass(m_list, ListProc, kListSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    // Item index -1 addresses the selection field, not the rows of the list.
    SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 18);
    const std::wstring face = ResolveFontFace(L"Microsoft YaHei");
    m_font.Reset(CreateFontW(19, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH, face.c_str()));
    // A first value only; OnPaint queries the button rectangle again each time.
    m_button = info.rcButton;
}

int CMyComboBox::SelectItem(int index)
{
    HWND hwnd = GetSafeHwnd();
    const int result = static_cast<int>(SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
    // CB_SETCURSEL raises no CBN_SELCHANGE, so the parent is told here. The message is posted and
    // arrives after this call has returned, whatever the result was.
    PostMessageW(GetParentWindow(), WM_MYCOMBOBOX_SELCHANGE, static_cast<WPARAM>(GetId()), 0);
    Invalidate();
    return result;
}

CString CMyComboBox::ItemText(int index) const
{
    HWND hwnd = GetSafeHwnd();
    const LRESULT length = SendMessageW(hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return CString();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got =
        SendMessageW(hwnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    // The reported length may exceed the real one, so the text is cut to the count actually
    // copied. A failed read gives an empty text.
    text.resize(got == CB_ERR ? 0 : static_cast<size_t>(got));
    return CString(text);
}

DrawnTextLayout CMyComboBox::TextLayout() const
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(GetSafeHwnd(), &info);
    DrawnTextLayout layout;
    layout.room = info.rcItem;
    layout.format = DT_VCENTER | DT_SINGLELINE;
    layout.font = m_font.Get();
    return layout;
}

LRESULT CMyComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The request number is registered at run time, so it cannot be a case label. The pointer in
    // lParam is written directly and must belong to this process.
    if (message == DrawnTextLayoutRequest() && lParam) {
        *reinterpret_cast<DrawnTextLayout*>(lParam) = TextLayout();
        return 1;
    }
    if (message == WM_PAINT) {
        OnPaint();
        return 0;
    }
    if (message == kListMessage)
        return OnListMessage(wParam, lParam);
    return Default(message, wParam, lParam);
}

bool CMyComboBox::OnReflectedCommand(int code)
{
    switch (code) {
    case CBN_DROPDOWN: OnCbnDropDown(); return true;
    case CBN_SELCHANGE: OnCbnSelChange(); return true;
    case CBN_KILLFOCUS: OnCbnKillFocus(); return true;
    default: return false;
    }
}

void CMyComboBox::OnPaint()
{
    HWND hwnd = GetSafeHwnd();
    WinUI::CPaintScope paint(hwnd);
    HDC dc = paint.Dc();
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(hwnd, &info);
    m_button = info.rcButton;
    SetBkMode(dc, TRANSPARENT);

    RECT client{};
    GetClientRect(hwnd, &client);
    WinUI::FillSolid(dc, client, kFrame);
    RECT field = client;
    // Filling the whole client area first and then an area one pixel smaller on each side leaves
    // the frame visible.
    InflateRect(&field, -1, -1);
    WinUI::FillSolid(dc, field, kField);

    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, &text[0], length + 1)));
    {
        // Painting takes its rectangle, flags and font from TextLayout, the same source that
        // answers the layout request. Keep both on it, or measured and drawn text will differ.
        DrawnTextLayout layout = TextLayout();
        WinUI::CSelection useFont(dc, layout.font);
        SetTextColor(dc, enabled ? kText : kDisabledText);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &layout.room, layout.format);
    }
    const UiLayout::Rect button{m_button.left, m_button.top, m_button.right, m_button.bottom};
    for (const UiLayout::Point& p : UiLayout::ComboArrowPixels(button))
        SetPixel(dc, p.x, p.y, kText);
}

bool CMyComboBox::OnDrawItem(DRAWITEMSTRUCT* dis)
{
    // An itemID of -1 means there is no item to draw, as in an empty list.
    if (static_cast<int>(dis->itemID) == -1)
        return true;
    HDC dc = dis->hDC;
    RECT text = dis->rcItem;
    if (dis->itemState & ODS_SELECTED) {
        m_deleteZone = dis->rcItem;
        // The zone is the last 20 pixels of the selected row, in the list's client coordinates,
        // the same ones its mouse messages use. A row from 0 to 150 gives 130 to 150; the max
        // keeps the zone inside a narrower row.
        m_deleteZone.left = std::max(dis->rcItem.left, dis->rcItem.right - 20);
        WinUI::FillSolid(dc, dis->rcItem, kHighlight);
        if (m_deleteHovered) {
            WinUI::FillSolid(dc, m_deleteZone, kDelete);
            // Shortens the label's room so the text does not run under the delete cross.
            text.right = m_deleteZone.left;
            WinUI::CPen pen(CreatePen(PS_SOLID, 2, kText));
            WinUI::CSelection usePen(dc, pen.Get());
            const RECT& z = m_deleteZone;
            MoveToEx(dc, z.left + 5, z.top + 5, nullptr);
            LineTo(dc, z.right - 5, z.bottom - 5);
            MoveToEx(dc, z.right - 5, z.top + 5, nullptr);
            LineTo(dc, z.left + 5, z.bottom - 5);
        }
    } else {
        WinUI::FillSolid(dc, dis->rcItem, kField);
    }
    const CString label = ItemText(static_cast<int>(dis->itemID));
    SetTextColor(dc, kText);
    SetBkMode(dc, TRANSPARENT);
    text.left += 2;
    DrawTextW(dc, label.GetString(), label.GetLength(), &text, DT_VCENTER | DT_SINGLELINE);
    return true;
}

LRESULT CALLBACK CMyComboBox::ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* self = reinterpret_cast<CMyComboBox*>(data);
    if (message == WM_MOUSEMOVE && self->GetSafeHwnd()) {
        // The low and high words are at most 65535, so a position can never be mistaken for the
        // click marker -1 used below.
        SendMessageW(self->GetSafeHwnd(), kListMessage, LOWORD(lParam), HIWORD(lParam));
    } else if (message == WM_LBUTTONDOWN && self->GetSafeHwnd()) {
        // The answer is needed at once, hence a sent message. On 1 an entry was handled as a
        // deletion and the click is swallowed, so the list does not also treat it as a selection.
        if (SendMessageW(self->GetSafeHwnd(), kListMessage, static_cast<WPARAM>(-1), 0) == 1)
            return 0;
    } else if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message the list receives, so the subclass is removed here and
        // the message still passed on.
        RemoveWindowSubclass(hwnd, ListProc, kListSubclass);
        if (self->m_list == hwnd)
            self->m_list = nullptr;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CMyComboBox::OnListMessage(WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = GetSafeHwnd();
    if (m_deleteHovered && wParam == static_cast<WPARAM>(-1)) {
        const LRESULT current = SendMessageW(hwnd, CB_GETCURSEL, 0, 0);
        if (current != CB_ERR)
            SendMessageW(hwnd, CB_DELETESTRING, static_cast<WPARAM>(current), 0);
        // Deleting the current entry leaves no selection, so the first entry beginning with the
        // kept text is selected instead. If none matches, the selection stays empty.
        SendMessageW(hwnd, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_keptText.GetString()));
        return 1;
    }
    // A click outside the delete zone answers 0 and goes on to the list as usual.
    if (wParam == static_cast<WPARAM>(-1))
        return 0;
    const POINT point{static_cast<LONG>(wParam), static_cast<LONG>(lParam)};
    const bool inside = PtInRect(&m_deleteZone, point) != FALSE;
    // Repaints only when the pointer enters or leaves the zone, not on each move; the repaint
    // makes OnDrawItem show or remove the cross.
    if (inside != (m_deleteHovered != 0)) {
        m_deleteHovered = inside ? 1 : 0;
        if (m_list)
            InvalidateRect(m_list, &m_deleteZone, TRUE);
    }
    return 0;
}

void CMyComboBox::OnCbnDropDown()
{
    HWND hwnd = GetSafeHwnd();
    WinUI::CWindowDc dc(hwnd);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    WinUI::CSelection useFont(dc.Dc(), font);
    int widest = 0;
    const int count = static_cast<int>(SendMessageW(hwnd, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const CString text = ItemText(i);
        SIZE size{};
        if (dc.Dc() && GetTextExtentPoint32W(dc.Dc(), text.GetString(), text.GetLength(), &size))
            widest = std::max(widest, static_cast<int>(size.cx));
    }
    // CBN_DROPDOWN comes before the list is shown, so the width takes effect for this opening. A
    // widest text of 100 pixels gives 125, an empty list 35.
    SendMessageW(hwnd, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(UiLayout::ComboDroppedWidth(widest)), 0);
}

void CMyComboBox::OnCbnSelChange()
{
    const LRESULT current = SendMessageW(GetSafeHwnd(), CB_GETCURSEL, 0, 0);
    // Remembered so that OnListMessage can select this entry again after a deletion.
    m_keptText = current == CB_ERR ? CString() : ItemText(static_cast<int>(current));
    PostMessageW(GetParentWindow(), WM_MYCOMBOBOX_SELCHANGE, static_cast<WPARAM>(GetId()), 0);
}

void CMyComboBox::OnCbnKillFocus()
{
    HWND hwnd = GetSafeHwnd();
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, &text[0], length + 1)));
    m_keptText = text;
    // CB_FINDSTRING compares beginnings and ignores case, so the text is added only when no entry
    // starts with it: "80" is not added while "8080" is listed.
    if (!m_keptText.IsEmpty() && SendMessageW(hwnd, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(m_keptText.GetString())) == CB_ERR)
        SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_keptText.GetString()));
}
