/*
 * Turns a standard button into an owner-drawn one with pictures for its states, hover colours and
 * an optional check state. OnAttached switches the style, WindowProc and the reflected messages
 * keep the hover, check and default flags, and OnDrawItem paints from those flags. Because the
 * owner-draw style replaces the button's own type, this class has to remember what Windows would
 * otherwise track. The button owns its bitmaps and masks, as well as a cached copy of the parent's
 * pixels, which lasts until DropBackgroundCache is called.
 */
#include "ButtonST.h"

#include <commctrl.h>
#include <windowsx.h>

#include <string>

#include "winui/DialogWindow.h"
#include "winui/Gdi.h"

namespace {
// Indexes into m_colours, where even slots are backgrounds and odd slots are text colours; the
// constructor relies on that alternation.
enum { BackIn = 0, TextIn = 1, BackOut = 2, TextOutside = 3, BackFocus = 4, TextFocus = 5 };
// Pixels left of a picture drawn beside a caption, and between the picture and the caption.
const int kPictureMargin = 3;
// Used for measuring, for drawing and for the answer of TextLayout, so that all three break lines
// alike.
const UINT kCaptionFormat = DT_WORDBREAK | DT_CENTER;
} // namespace

CButtonST::CButtonST()
{
    for (int i = 0; i < 6; ++i)
        m_colours[i] = GetSysColor(i % 2 == 0 ? COLOR_BTNFACE : COLOR_BTNTEXT);
}

CButtonST::~CButtonST()
{
    DropBackgroundCache();
    FreeImages(TRUE);
}

void CButtonST::OnAttached()
{
    HWND hwnd = GetSafeHwnd();
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // The low four bits hold the button type and must be read before they are overwritten below.
    // Every type other than the two push buttons is treated as a check box.
    const LONG_PTR type = style & 0x0F;
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)
        m_checkBoxMode = 1;
    if (type == BS_DEFPUSHBUTTON)
        m_default = 1;
    // The type bits are replaced, not added to: a BS_AUTOCHECKBOX (0x03) becomes BS_OWNERDRAW
    // (0x0B).
    style = (style & ~static_cast<LONG_PTR>(0x1F)) | BS_OWNERDRAW;
    SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    // Windows caches part of the style; SWP_FRAMECHANGED makes the change take effect without
    // moving or resizing the button.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

DWORD CButtonST::LoadStateImages(UINT idHover, UINT idPressed, UINT idNormal, UINT idDisabled, UINT idDisabledChecked,
                                 COLORREF transHover, COLORREF transPressed, COLORREF transNormal)
{
    HINSTANCE module = WinUI::CDialogWindow::ResourceModule();
    auto load = [module](UINT id) -> HBITMAP {
        return id ? static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)) : nullptr;
    };
    HBITMAP h0 = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(idHover), IMAGE_BITMAP, 0, 0, 0));
    HBITMAP h1 = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(idPressed), IMAGE_BITMAP, 0, 0, 0));
    HBITMAP h2 = load(idNormal);
    HBITMAP h3 = load(idDisabled);
    HBITMAP h4 = load(idDisabledChecked);
    if (!h0) {
        // Without the first image the button has none; the others would be lost.
        for (HBITMAP h : {h1, h2, h3, h4})
            if (h)
                DeleteObject(h);
    }
    // If the first image failed, the other handles are already deleted here. That is harmless only
    // because the call below returns on a null first image before it looks at them.
    return InstallStateImages(h0, h1, h2, h3, h4, transHover, transPressed, transNormal);
}

// Takes over all five bitmaps and frees the previous set first, even if the new one then fails.
// Returns 0 on success and also when there is no hover image, 1 when a bitmap cannot be read, and
// 2 when a mask cannot be made. After a failure the button has no images and none of the handles
// passed in survives.
DWORD CButtonST::InstallStateImages(HBITMAP hover, HBITMAP pressed, HBITMAP normal, HBITMAP disabled,
                                    HBITMAP disabledChecked, COLORREF transHover, COLORREF transPressed,
                                    COLORREF transNormal)
{
    FreeImages(TRUE);
    if (!hover) {
        Invalidate();
        return 0;
    }
    HBITMAP handles[5] = {hover, pressed, normal, disabled, disabledChecked};
    const COLORREF trans[5] = {transHover, transPressed, transNormal, 0, 0};
    for (int i = 0; i < 5; ++i) {
        if (!handles[i])
            continue;
        BITMAP info{};
        if (!GetObjectW(handles[i], sizeof(info), &info)) {
            FreeImages(TRUE);
            // Bitmap i is not stored yet, so FreeImages did not reach it and the loop starts at i.
            for (int j = i; j < 5; ++j)
                if (handles[j])
                    DeleteObject(handles[j]);
            return 1;
        }
        m_images[i].bitmap = handles[i];
        m_images[i].width = info.bmWidth;
        m_images[i].height = info.bmHeight;
        m_images[i].transparent = trans[i];
        m_images[i].mask = CreateImageMask(handles[i], info.bmWidth, info.bmHeight, trans[i]);
        if (!m_images[i].mask) {
            FreeImages(TRUE);
            // Here bitmap i is already stored and was freed by FreeImages; starting at i would
            // delete it twice.
            for (int j = i + 1; j < 5; ++j)
                if (handles[j])
                    DeleteObject(handles[j]);
            return 2;
        }
    }
    Invalidate();
    return 0;
}

// With FALSE the handles are only forgotten, not deleted, which suits bitmaps that belong to
// someone else.
void CButtonST::FreeImages(BOOL free)
{
    for (Image& image : m_images) {
        if (free) {
            if (image.bitmap)
                DeleteObject(image.bitmap);
            if (image.mask)
                DeleteObject(image.mask);
        }
        image = Image{};
    }
}

void CButtonST::DropBackgroundCache()
{
    if (m_cacheDc) {
        // A bitmap cannot be deleted while it is selected into a device context, so the original
        // one goes back first.
        if (m_cacheOldBitmap)
            SelectObject(m_cacheDc, m_cacheOldBitmap);
        DeleteDC(m_cacheDc);
    }
    if (m_cacheBitmap)
        DeleteObject(m_cacheBitmap);
    // The null context is what makes the next PaintParentBackground take a new copy.
    m_cacheDc = nullptr;
    m_cacheBitmap = nullptr;
    m_cacheOldBitmap = nullptr;
}

void CButtonST::UseParentBackground(BOOL repaint)
{
    m_parentBackground = 1;
    // The old copy may show outdated pixels; the next paint fetches them again.
    DropBackgroundCache();
    if (repaint)
        Invalidate();
}

DWORD CButtonST::SetBorderVisible(BOOL visible, BOOL repaint)
{
    // This only permits the border: OnDrawItem draws it while the button is pressed or hovered.
    m_borderVisible = visible ? 1 : 0;
    if (repaint)
        Invalidate();
    return 0;
}

DWORD CButtonST::SetCheckState(int check, BOOL repaint)
{
    // A plain push button ignores the call and still returns 0; for a check box any nonzero value
    // counts as checked.
    if (m_checkBoxMode) {
        m_check = check ? 1 : 0;
        if (repaint)
            Invalidate();
    }
    return 0;
}

// Builds the one-bit mask for a bitmap and also changes the bitmap itself, blackening its
// transparent pixels. DrawStateImage needs both: the mask clears the shape on the target, and the
// black pixels then add nothing when the image is combined by OR. Returns null on failure, with
// the bitmap unchanged.
HBITMAP CButtonST::CreateImageMask(HBITMAP bitmap, int width, int height, COLORREF transparent)
{
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask)
        return nullptr;
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    if (!source || !target) {
        if (source)
            DeleteDC(source);
        if (target)
            DeleteDC(target);
        DeleteObject(mask);
        return nullptr;
    }
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    HGDIOBJ oldTarget = SelectObject(target, mask);
    // Pixels of the transparency colour become 1 in the mask, the others 0.
    const COLORREF oldBack = SetBkColor(source, transparent);
    BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // The transparent pixels of the image itself become black.
    SetBkColor(source, RGB(0, 0, 0));
    // Copying from one bit to colour turns 0 into the text colour and 1 into the background
    // colour. White keeps a pixel under AND and black clears it, so only the transparent pixels
    // change.
    const COLORREF oldText = SetTextColor(source, RGB(255, 255, 255));
    BitBlt(source, 0, 0, width, height, target, 0, 0, SRCAND);
    SetTextColor(source, oldText);
    SetBkColor(source, oldBack);
    // Both bitmaps outlive these contexts and are deselected so that they can be used elsewhere.
    SelectObject(target, oldTarget);
    SelectObject(source, oldSource);
    DeleteDC(target);
    DeleteDC(source);
    return mask;
}

// For a check box "pressed" means checked, and it outranks hovering: checked and disabled gives
// ImageDisabledChecked. A push button has no disabled picture, so a disabled one shows the normal
// picture even if pressed.
int CButtonST::ImageIndexFor(bool checkBoxMode, bool pressed, bool disabled, bool hovered)
{
    if (checkBoxMode) {
        if (pressed)
            return disabled ? ImageDisabledChecked : ImagePressed;
        if (disabled)
            return ImageDisabled;
        return hovered ? ImageHover : ImageNormal;
    }
    if (disabled)
        return ImageNormal;
    if (pressed)
        return ImagePressed;
    return hovered ? ImageHover : ImageNormal;
}

int CButtonST::CurrentImageIndex() const
{
    const bool disabled = !IsWindowEnabled(GetSafeHwnd());
    const bool pressed = m_checkBoxMode ? m_check == 1 : false;
    const int index = ImageIndexFor(m_checkBoxMode != 0, pressed, disabled, m_hover != 0);
    // -1 means that the state's slot is empty; there is no fallback to another picture.
    return m_images[index].bitmap ? index : -1;
}

RECT CButtonST::CaptionRoom(const RECT& item, int imageIndex, bool hasCaption) const
{
    RECT room = item;
    const Image& image = m_images[imageIndex];
    // The caption moves right only if a picture is really drawn, which also needs slot 0 filled,
    // as in OnDrawItem. A picture 16 wide at left edge 0 puts the caption at 3 + 16 + 3 = 22.
    if (hasCaption && m_images[0].bitmap && image.bitmap)
        room.left = item.left + kPictureMargin + image.width + kPictureMargin;
    return room;
}

// Reports the space and format that painting would use. The state comes from the window and the
// check flag rather than from the flags of the last paint, so the answer also holds before the
// first paint.
DrawnTextLayout CButtonST::TextLayout() const
{
    DrawnTextLayout layout;
    RECT item{};
    GetClientRect(GetSafeHwnd(), &item);
    const bool disabled = !IsWindowEnabled(GetSafeHwnd());
    const bool pressed = m_checkBoxMode ? m_check == 1 : false;
    const int index = ImageIndexFor(m_checkBoxMode != 0, pressed, disabled, m_hover != 0);
    layout.room = CaptionRoom(item, index, GetWindowTextLengthW(GetSafeHwnd()) > 0);
    layout.format = kCaptionFormat;
    return layout;
}

// Paints from back to front: background, border, picture, caption. The state flags are stored
// first because the paint helpers read them.
bool CButtonST::OnDrawItem(DRAWITEMSTRUCT* dis)
{
    HDC dc = dis->hDC;
    const RECT item = dis->rcItem;
    // A checked box counts as pressed for as long as it stays checked, which picks its picture and
    // colours.
    m_pressed = (dis->itemState & ODS_SELECTED) || (m_checkBoxMode && m_check == 1) ? 1 : 0;
    m_focused = (dis->itemState & ODS_FOCUS) ? 1 : 0;
    m_disabled = (dis->itemState & ODS_DISABLED) ? 1 : 0;
    SetBkMode(dc, TRANSPARENT);

    if (m_parentBackground)
        PaintParentBackground(dc);
    else
        PaintBackground(dc, item);

    if (m_borderVisible && (m_pressed || m_hover))
        PaintBorder(dc, item);

    const int length = GetWindowTextLengthW(GetSafeHwnd());
    // The extra character is room for the terminator; the resize below then cuts the string to
    // what was really copied.
    std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
    caption.resize(static_cast<size_t>(GetWindowTextW(GetSafeHwnd(), &caption[0], length + 1)));
    const int imageIndex = ImageIndexFor(m_checkBoxMode != 0, m_pressed != 0, m_disabled != 0, m_hover != 0);
    RECT title = CaptionRoom(item, imageIndex, !caption.empty());

    if (m_images[0].bitmap) {
        // When the mask is copied, its 1 bits take this background colour. White under AND leaves
        // the pixels behind the transparent parts as they are.
        SetBkColor(dc, RGB(255, 255, 255));
        DrawStateImage(dc, item, imageIndex, !caption.empty());
    }

    if (!caption.empty()) {
        if (m_pressed && !m_checkBoxMode)
            OffsetRect(&title, 1, 1);
        RECT centred = title;
        // This call only measures: it shrinks the rectangle to the wrapped text, which the next
        // step centres. Text 40 wide in a room of 100 moves right by (100 - 40) / 2 = 30.
        DrawTextW(dc, caption.c_str(), -1, &centred, kCaptionFormat | DT_CALCRECT);
        OffsetRect(&centred, ((title.right - title.left) - (centred.right - centred.left)) / 2,
                   ((title.bottom - title.top) - (centred.bottom - centred.top)) / 2);
        if (!m_disabled) {
            const bool active = m_hover || m_pressed;
            SetTextColor(dc, m_colours[active ? TextIn : TextOutside]);
            SetBkColor(dc, m_colours[active ? BackIn : BackOut]);
            DrawTextW(dc, caption.c_str(), -1, &centred, kCaptionFormat);
        }
    }
    return true;
}

void CButtonST::PaintBackground(HDC dc, const RECT& rect)
{
    COLORREF colour = m_colours[BackOut];
    // Hovering and pressing outrank the focus colour.
    if (m_hover || m_pressed)
        colour = m_colours[BackIn];
    else if (m_focused)
        colour = m_colours[BackFocus];
    WinUI::FillSolid(dc, rect, colour);
}

void CButtonST::PaintBorder(HDC dc, const RECT& rect)
{
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // Swapping the light and dark edges makes the button look sunken while it is pressed.
    const COLORREF topLeft = m_pressed ? shadow : light, bottomRight = m_pressed ? light : shadow;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // The top and left strips stop one pixel short, so the shared corners belong to the bottom and
    // right strips.
    WinUI::FillSolid(dc, RECT{rect.left, rect.top, rect.left + w - 1, rect.top + 1}, topLeft);
    WinUI::FillSolid(dc, RECT{rect.left, rect.top, rect.left + 1, rect.top + h - 1}, topLeft);
    WinUI::FillSolid(dc, RECT{rect.left + w - 1, rect.top, rect.right, rect.bottom}, bottomRight);
    WinUI::FillSolid(dc, RECT{rect.left, rect.top + h - 1, rect.right, rect.bottom}, bottomRight);
}

// Imitates transparency by copying the parent's pixels at the button's position. They are read
// once and reused, so a changed picture behind the button, or a new position or size, shows only
// after the cache is dropped.
void CButtonST::PaintParentBackground(HDC dc)
{
    HWND parent = GetParentWindow();
    RECT client{}, window{};
    GetClientRect(GetSafeHwnd(), &client);
    GetWindowRect(GetSafeHwnd(), &window);
    // Both corners are converted from screen to parent coordinates, to serve as the source
    // position of the copy.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);
    const int w = client.right - client.left, h = client.bottom - client.top;
    if (!m_cacheDc) {
        WinUI::CWindowDc parentDc(parent);
        if (!parentDc.Dc())
            return;
        m_cacheDc = CreateCompatibleDC(parentDc.Dc());
        m_cacheBitmap = CreateCompatibleBitmap(parentDc.Dc(), w, h);
        // Either object may exist without the other; dropping the cache frees whichever was made
        // and lets the next paint try again.
        if (!m_cacheDc || !m_cacheBitmap) {
            DropBackgroundCache();
            return;
        }
        m_cacheOldBitmap = SelectObject(m_cacheDc, m_cacheBitmap);
        BitBlt(m_cacheDc, 0, 0, w, h, parentDc.Dc(), window.left, window.top, SRCCOPY);
    }
    BitBlt(dc, 0, 0, w, h, m_cacheDc, 0, 0, SRCCOPY);
}

void CButtonST::DrawStateImage(HDC dc, const RECT& item, int imageIndex, bool hasCaption)
{
    const Image& image = m_images[imageIndex];
    if (!image.bitmap)
        return;
    const int itemW = item.right - item.left, itemH = item.bottom - item.top;
    // Beside a caption the picture stands at the left margin, otherwise in the middle: 16 wide in
    // a button of 40 starts at 12.
    int x = hasCaption ? item.left + kPictureMargin : item.left + (itemW - image.width) / 2;
    int y = item.top + (itemH - image.height) / 2;
    // The same one-pixel shift as the caption's, so that both move together on a press.
    if (m_pressed && !m_checkBoxMode) {
        ++x;
        ++y;
    }
    WinUI::CMemoryDc memory(dc);
    if (!memory.Dc())
        return;
    {
        // First step of two: AND with the mask blackens the picture's shape on the target. The OR
        // below then fills in the picture, and its black transparent pixels leave the background
        // visible.
        WinUI::CSelection useMask(memory.Dc(), image.mask);
        BitBlt(dc, x, y, image.width, image.height, memory.Dc(), 0, 0, SRCAND);
    }
    WinUI::CSelection useImage(memory.Dc(), image.bitmap);
    BitBlt(dc, x, y, image.width, image.height, memory.Dc(), 0, 0, SRCPAINT);
}

void CButtonST::CancelHover()
{
    // Repaints only on a real change, since several messages end up here.
    if (m_hover) {
        m_hover = 0;
        Invalidate();
    }
}

void CButtonST::OnMouseMove(WPARAM flags, LPARAM position)
{
    POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ClientToScreen(GetSafeHwnd(), &point);
    // Asks which window is on top at that point, because a button that holds the mouse capture
    // also gets moves from outside its area.
    HWND under = WindowFromPoint(point);
    // With the left button held, hovering does not start, so dragging across the button does not
    // light it up.
    if ((flags & MK_LBUTTON) && !m_hover)
        return;
    if (under == GetSafeHwnd()) {
        if (!m_hover) {
            m_hover = 1;
            Invalidate();
            // Windows reports a leave once per request, so each new hover has to ask again;
            // otherwise the highlight could stay after the pointer has gone.
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, GetSafeHwnd(), 0};
            _TrackMouseEvent(&track);
        }
    } else {
        CancelHover();
    }
}

bool CButtonST::OnReflectedCommand(int code)
{
    if (code == BN_CLICKED) {
        SetFocus(GetSafeHwnd());
        if (m_checkBoxMode) {
            // An owner-drawn button no longer toggles by itself, so the check state is switched
            // here, before the parent handles the click.
            m_check = m_check ? 0 : 1;
            Invalidate();
        }
    }
    return false; // the parent sees the click as well
}

HBRUSH CButtonST::OnReflectedCtlColor(HDC, UINT)
{
    // An empty brush paints nothing, which leaves the background to OnDrawItem.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

LRESULT CButtonST::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDBLCLK:
        // A double click counts as two clicks.
        return Default(WM_LBUTTONDOWN, wParam, lParam);
    case WM_MOUSEMOVE: {
        LRESULT result = Default(message, wParam, lParam);
        OnMouseMove(wParam, lParam);
        return result;
    }
    case WM_MOUSELEAVE: CancelHover(); return 0;
    case WM_KILLFOCUS:
    case WM_CANCELMODE: {
        LRESULT result = Default(message, wParam, lParam);
        CancelHover();
        return result;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            CancelHover();
        break;
    case WM_ENABLE:
        if (!wParam) {
            HWND parent = GetParentWindow();
            // A disabled window that kept the focus would leave the keyboard dead. The focus goes
            // to the next tab stop, or to the parent when the search finds none or comes back to
            // this button.
            if (GetFocus() == GetSafeHwnd()) {
                HWND next = GetNextDlgTabItem(parent, GetSafeHwnd(), FALSE);
                SetFocus(next && next != GetSafeHwnd() ? next : parent);
            }
            CancelHover();
        }
        break;
    case WM_SYSCOLORCHANGE: {
        LRESULT result = Default(message, wParam, lParam);
        // The parent's pixels may change with the system colours, so the copy is no longer valid.
        DropBackgroundCache();
        return result;
    }
    case WM_GETDLGCODE: {
        LRESULT code = Default(message, wParam, lParam);
        // The dialog manager uses these two bits to find the button that Enter presses. The
        // owner-draw style no longer tells, so the answer comes from m_default, with exactly one
        // bit set.
        code &= ~static_cast<LRESULT>(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
        return code | (m_default ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
    case BM_SETSTYLE: {
        // Dialogs send this message to move the default mark, and the plain type would end owner
        // drawing. BS_DEFPUSHBUTTON (0x01) is therefore noted in m_default and passed on as
        // BS_OWNERDRAW (0x0B).
        const WPARAM type = wParam & 0x0F;
        if (type == BS_DEFPUSHBUTTON)
            m_default = 1;
        else if (type == BS_PUSHBUTTON)
            m_default = 0;
        return Default(message, (wParam & ~static_cast<WPARAM>(0x1F)) | BS_OWNERDRAW, lParam);
    }
    case BM_SETCHECK:
        // There are only two states here: indeterminate is stored as checked and BM_GETCHECK then
        // returns 1.
        m_check = (wParam == BST_CHECKED || wParam == BST_INDETERMINATE) ? 1 : 0;
        Invalidate();
        return 0;
    case BM_GETCHECK: return m_check;
    default:
        // The sender passes the address of a DrawnTextLayout to fill in; the result 1 tells it
        // that the button understood the request.
        if (message == DrawnTextLayoutRequest() && lParam) {
            *reinterpret_cast<DrawnTextLayout*>(lParam) = TextLayout();
            return 1;
        }
        break;
    }
    return Default(message, wParam, lParam);
}
