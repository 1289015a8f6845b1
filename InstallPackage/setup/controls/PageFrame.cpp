/*
 * Carries each new window to where the previous page stood and gives the pages common fonts and
 * input handling. A page that tracks its position stores its rectangle from OnMove, and
 * CenterOnLastPage later reads it, under a mutex because boxes may open on other threads. Fonts
 * are resolved to installed faces and created once into the global handles, which stay null until
 * CreatePageFonts has run. A page starts with HideWhileBuilding and ends with ShowCentered; both
 * pass through position (0, 0), which OnMove ignores.
 */
#include "PageFrame.h"

#include <mutex>

#include "Layout.h"

namespace {

// Guards the rectangle as a whole, so a reader cannot see the left edge of one page with the right
// edge of another.
std::mutex g_lastPageMutex;
RECT g_lastPage{-1, -1, 0, 0};

UiLayout::Rect ToLayout(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

RECT GetLastPageRect()
{
    std::lock_guard<std::mutex> lock(g_lastPageMutex);
    return g_lastPage;
}

void SetLastPageRect(const RECT& rect)
{
    std::lock_guard<std::mutex> lock(g_lastPageMutex);
    g_lastPage = rect;
}

void ResetLastPageRect()
{
    SetLastPageRect(RECT{-1, -1, 0, 0});
}

void CenterOnLastPage(HWND window)
{
    RECT own{}, desktop{};
    GetWindowRect(window, &own);
    GetWindowRect(GetDesktopWindow(), &desktop);
    const UiLayout::Point p = UiLayout::CenterOnLastPage(ToLayout(GetLastPageRect()), ToLayout(desktop),
                                                         own.right - own.left, own.bottom - own.top);
    // SWP_NOSIZE makes the two zeros for width and height meaningless; the window keeps its size.
    SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void InvalidateCtrlArea(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return;
    RECT rect{};
    GetWindowRect(control, &rect);
    // Treats the RECT as two points and turns screen into client coordinates. With the client
    // origin at (100, 200), a control at (120, 236)-(432, 260) becomes (20, 36)-(332, 60).
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    InvalidateRect(dialog, &rect, TRUE);
}

void DragWindowFrom(HWND window, POINT clientPoint)
{
    // The caption click carries the point in screen coordinates.
    ClientToScreen(window, &clientPoint);
    // Posted rather than sent, so the system's modal move loop starts after the current mouse
    // handler has returned.
    PostMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(clientPoint.x, clientPoint.y));
}

HFONT g_fontTitle = nullptr;
HFONT g_fontBold = nullptr;
HFONT g_fontText = nullptr;
HFONT g_fontLarge = nullptr;
HFONT g_fontOption = nullptr;
HFONT g_fontUpgradeTitle = nullptr;
HFONT g_fontUpgradeText = nullptr;
HFONT g_fontConfigTitle = nullptr;
HFONT g_fontConfigText = nullptr;
HFONT g_fontConfigBold = nullptr;

namespace {

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    // Zero stops the enumeration: being called at all proves that the face exists.
    return 0;
}

HFONT MakePageFont(int height, int weight, const wchar_t* face)
{
    // Resolved first because CreateFontW does not fail for a missing face; GDI silently
    // substitutes one of its own choice.
    const std::wstring resolved = ResolveFontFace(face);
    HFONT font = CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH, resolved.c_str());
    // The stock GUI font as the last resort: a page never goes without a font.
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

} // namespace

bool IsFontFaceInstalled(const std::wstring& face)
{
    // LF_FACESIZE is 32 with the terminator, so 31 characters is the longest name that fits. The
    // zeroed structure supplies the terminator after the copy below.
    if (face.empty() || face.size() >= LF_FACESIZE)
        return false;
    LOGFONTW query{};
    // With a face name given, this charset finds the face whatever character sets it supports.
    query.lfCharSet = DEFAULT_CHARSET;
    face.copy(query.lfFaceName, face.size());
    bool found = false;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return false;
    EnumFontFamiliesExW(dc, &query, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

std::wstring ResolveFontFace(const std::wstring& face)
{
    if (IsFontFaceInstalled(face))
        return face;
    // Installed faces of the same kind, best first; the system's own substitution when none is.
    static const wchar_t* const chinese[] = {
        L"Microsoft YaHei UI", L"WenQuanYi Micro Hei", L"SimHei", L"SimSun", L"Tahoma", L"Arial"};
    static const wchar_t* const latin[] = {L"Tahoma", L"DejaVu Sans", L"Arial", L"Liberation Sans"};
    // Only this exact name selects the Chinese list; any other missing face uses the Latin one. If
    // Segoe UI and Tahoma are both missing but DejaVu Sans is installed, the result is DejaVu
    // Sans.
    const bool isChinese = face == L"Microsoft YaHei";
    for (const wchar_t* candidate : isChinese ? std::vector<const wchar_t*>(std::begin(chinese), std::end(chinese))
                                              : std::vector<const wchar_t*>(std::begin(latin), std::end(latin))) {
        if (IsFontFaceInstalled(candidate))
            return candidate;
    }
    return face;
}

void CreatePageFonts()
{
    static std::once_flag once;
    // Concurrent callers wait here until the first has filled all the handles, so each may use the
    // fonts as soon as its own call returns.
    std::call_once(once, [] {
        g_fontTitle = MakePageFont(19, FW_BOLD, L"Microsoft YaHei");
        g_fontBold = MakePageFont(17, FW_BOLD, L"Microsoft YaHei");
        g_fontText = MakePageFont(17, FW_NORMAL, L"Microsoft YaHei");
        g_fontLarge = MakePageFont(19, FW_NORMAL, L"Microsoft YaHei");
        g_fontOption = MakePageFont(17, FW_NORMAL, L"Microsoft YaHei");
        g_fontUpgradeTitle = MakePageFont(28, FW_NORMAL, L"Segoe UI");
        g_fontUpgradeText = MakePageFont(20, FW_NORMAL, L"Segoe UI");
        g_fontConfigTitle = MakePageFont(20, FW_BOLD, L"Segoe UI");
        g_fontConfigText = MakePageFont(18, FW_NORMAL, L"Segoe UI");
        g_fontConfigBold = MakePageFont(18, FW_BOLD, L"Segoe UI");
    });
}

CPageWindow::CPageWindow(UINT templateId, HWND owner, Frame frame) : CDialogWindow(templateId, owner), m_frame(frame)
{}

void CPageWindow::HideWhileBuilding()
{
    SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, 0, 0, SWP_NOZORDER);
}

void CPageWindow::ShowCentered(int width, int height, bool appWindow)
{
    HWND hwnd = GetSafeHwnd();
    // The size must be final before centring, which computes the position from it.
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER);
    if (appWindow) {
        SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
        ShowWindow(hwnd, SW_SHOW);
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    // For a page that tracks its position, this move also reaches OnMove, which records the place
    // for the next window.
    CenterOnLastPage(hwnd);
}

void CPageWindow::AddRelayedToolTip(WinUI::CToolTip* tip)
{
    // Only the pointer is kept, so a tooltip must stay alive as long as the page relays messages
    // to it. Null is ignored.
    if (tip)
        m_tips.push_back(tip);
}

bool CPageWindow::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_MOUSELEAVE) {
        // Relaying does not consume the message; it goes on to the checks and the base class
        // below.
        for (WinUI::CToolTip* tip : m_tips)
            tip->RelayEvent(msg);
    }
    if (m_frame.swallowEscape && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return true;
    return CDialogWindow::PreTranslateMessage(msg);
}

bool CPageWindow::OnEraseBackground(HDC, BOOL* erased)
{
    // In Skip mode the background is reported as erased though nothing was drawn, so the page's
    // own painting must cover every pixel or old content shows through.
    if (m_frame.erase == Erase::System)
        return false;
    *erased = TRUE;
    return true;
}

void CPageWindow::OnLButtonDown(UINT, POINT point)
{
    DragWindowFrom(GetSafeHwnd(), point);
}

void CPageWindow::OnMove(int x, int y)
{
    // Position (0, 0) is where pages are parked while being built; storing it would lose the
    // previous page's place before ShowCentered can use it.
    if (!m_frame.tracksPosition || (x == 0 && y == 0))
        return;
    RECT rect{};
    // The message carries only the client area's position, while centring also needs the size, so
    // the full window rectangle is read.
    GetWindowRect(GetSafeHwnd(), &rect);
    SetLastPageRect(rect);
}

void CPageWindow::PlaceControl(int id, int x, int y, int w, int h)
{
    SetWindowPos(GetItem(id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPageWindow::SetControlText(int id, const CString& text, HFONT font)
{
    HWND control = GetItem(id);
    SetWindowTextW(control, text.c_str());
    // A null font leaves the control's current one in place.
    if (font)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

CString CPageWindow::ControlText(int id) const
{
    HWND control = GetItem(id);
    const int length = GetWindowTextLengthW(control);
    // One element more than the length leaves room for the terminator and keeps &text[0] usable
    // for an empty control; the resize below drops it again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(control, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return CString(text);
}
