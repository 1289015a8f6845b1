/*
 * Runs a dialog template modally by creating it modeless and pumping messages itself. DoModal
 * creates the window, whose WM_INITDIALOG ties handle and object together through a window
 * property, then disables the thread's other windows and loops until EndDialog sets m_ended.
 * StaticProc finds the object again by that property, and Proc turns messages into handler calls,
 * asking an attached control first where the message concerns one. The other windows are enabled
 * again before the dialog is destroyed.
 */
#include "DialogWindow.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "ControlWindow.h"

namespace WinUI {

namespace {
std::atomic<HINSTANCE> g_resourceModule{nullptr};
const wchar_t kDialogProperty[] = L"WinUI.Dialog";
} // namespace

void CDialogWindow::SetResourceModule(HINSTANCE module)
{
    g_resourceModule = module;
}

HINSTANCE CDialogWindow::ResourceModule()
{
    HINSTANCE module = g_resourceModule;
    return module ? module : GetModuleHandleW(nullptr);
}

CDialogWindow* DialogFromHandle(HWND hwnd)
{
    return hwnd ? static_cast<CDialogWindow*>(GetPropW(hwnd, kDialogProperty)) : nullptr;
}

CDialogWindow::CDialogWindow(UINT templateId, HWND owner) : m_templateId(templateId), m_owner(owner)
{}

CDialogWindow::~CDialogWindow()
{
    // Without the property, messages sent during the destruction find no object, so no handler
    // runs on one that is half gone.
    if (m_hwnd) {
        RemovePropW(m_hwnd, kDialogProperty);
        DestroyWindow(m_hwnd);
    }
}

namespace {

struct ThreadWindows {
    HWND except;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM param)
{
    auto* windows = reinterpret_cast<ThreadWindows*>(param);
    // The dialog's own popups (its tooltips) belong to it and stay as they are.
    const bool dialogs = window == windows->except || GetWindow(window, GW_OWNER) == windows->except;
    // Windows already disabled are left out, so they are not enabled by mistake later. If page P
    // opens box A and A opens box B, B's list holds A but not P, and P stays disabled until A
    // ends.
    if (!dialogs && IsWindowVisible(window) && IsWindowEnabled(window))
        windows->found.push_back(window);
    return TRUE;
}

} // namespace

// As the system's modal boxes do, with or without an owner: no window of this thread under the dialog
// (a page, the page that opened it, another box) takes input while the dialog runs, so nothing a page
// offers can be started behind the dialog's back.
std::vector<HWND> CDialogWindow::DisableThreadWindows(HWND dialog, HWND owner)
{
    ThreadWindows windows{dialog, {}};
    EnumThreadWindows(GetCurrentThreadId(), &CollectEnabledWindow, reinterpret_cast<LPARAM>(&windows));
    // An owner on another thread takes no input either.
    if (owner && IsWindowEnabled(owner) &&
        std::find(windows.found.begin(), windows.found.end(), owner) == windows.found.end())
        windows.found.push_back(owner);
    for (HWND window : windows.found)
        EnableWindow(window, FALSE);
    return windows.found;
}

void CDialogWindow::EnableWindowsAgain(const std::vector<HWND>& windows)
{
    for (HWND window : windows) {
        if (IsWindow(window))
            EnableWindow(window, TRUE);
    }
}

INT_PTR CDialogWindow::DoModal()
{
    // Both are set before the window exists, because OnInitDialog may already call EndDialog; the
    // loop is then skipped and its result kept.
    m_ended = false;
    m_result = IDCANCEL;
    HWND wasActive = GetActiveWindow();
    HWND hwnd = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(m_templateId), m_owner, StaticProc,
                                   reinterpret_cast<LPARAM>(this));
    if (!hwnd) {
        m_hwnd = nullptr;
        return -1;
    }
    const std::vector<HWND> disabled = DisableThreadWindows(hwnd, m_owner);
    if (!m_ended && !IsWindowVisible(hwnd))
        ShowWindow(hwnd, SW_SHOWNORMAL);

    MSG msg;
    while (!m_ended) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1)
            break;
        // WM_QUIT is posted again so that the loop outside this one ends too; the dialog itself
        // counts as cancelled.
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            m_result = IDCANCEL;
            break;
        }
        // Thread messages without a window and messages for other windows skip
        // PreTranslateMessage.
        const bool ours = msg.hwnd && m_hwnd && (msg.hwnd == m_hwnd || IsChild(m_hwnd, msg.hwnd));
        if (ours && PreTranslateMessage(&msg))
            continue;
        // IsDialogMessageW does the keyboard navigation and dispatches what it accepts, so such a
        // message must not be dispatched twice.
        if (m_hwnd && IsDialogMessageW(m_hwnd, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    // Enabled again before the dialog goes, so that the activation returns to them and not to
    // another program's window.
    EnableWindowsAgain(disabled);
    if (m_hwnd && GetActiveWindow() == m_hwnd) {
        HWND back = m_owner && IsWindow(m_owner) ? m_owner : wasActive;
        if (back && IsWindow(back))
            SetActiveWindow(back);
    }
    if (m_hwnd) {
        HWND done = m_hwnd;
        // OnDestroy runs while the window and its controls still exist. Property and handle go
        // before DestroyWindow, so late messages reach no handler and the destructor has nothing
        // left to destroy.
        OnDestroy();
        RemovePropW(done, kDialogProperty);
        m_hwnd = nullptr;
        DestroyWindow(done);
    }
    return m_result;
}

// Only records the result and stops the loop; the window lives until DoModal cleans up, so a
// handler may still use it after this call.
void CDialogWindow::EndDialog(INT_PTR result)
{
    m_result = result;
    m_ended = true;
    // Wakes the loop if it is waiting for a message.
    if (m_hwnd)
        PostMessageW(m_hwnd, WM_NULL, 0, 0);
}

bool CDialogWindow::PreTranslateMessage(MSG*)
{
    return false;
}

bool CDialogWindow::OnCommand(int id, int, HWND)
{
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

INT_PTR CALLBACK CDialogWindow::StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialogWindow* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CDialogWindow*>(lParam);
        self->m_hwnd = hwnd;
        SetPropW(hwnd, kDialogProperty, self);
    } else {
        // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no property and get
        // the default handling.
        self = DialogFromHandle(hwnd);
    }
    return self ? self->Proc(message, wParam, lParam) : FALSE;
}

// A dialog procedure's return value only says whether the message was handled; the answer for the
// sender travels in DWLP_MSGRESULT.
INT_PTR CDialogWindow::Result(LRESULT value)
{
    SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, value);
    return TRUE;
}

INT_PTR CDialogWindow::Proc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: BindControls(); return OnInitDialog();
    case WM_COMMAND: {
        HWND control = reinterpret_cast<HWND>(lParam);
        const int code = HIWORD(wParam);
        if (CControlWindow* child = CControlWindow::FromHandle(control)) {
            if (child->OnReflectedCommand(code))
                return Result(0);
        }
        if (OnCommand(LOWORD(wParam), code, control))
            return Result(0);
        break;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (CControlWindow* child = CControlWindow::FromHandle(dis->hwndItem)) {
            if (child->OnDrawItem(dis))
                return Result(TRUE);
        }
        break;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // WM_MEASUREITEM carries no window handle, only the control's id, so the control is looked
        // up by it.
        if (CControlWindow* child = CControlWindow::FromHandle(GetItem(static_cast<int>(mis->CtlID)))) {
            if (child->OnMeasureItem(mis))
                return Result(TRUE);
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        HWND control = reinterpret_cast<HWND>(lParam);
        // The messages are numbered in the order of the CTLCOLOR_ constants: WM_CTLCOLORSTATIC
        // (0x0138) less WM_CTLCOLORMSGBOX (0x0132) gives 6, CTLCOLOR_STATIC.
        const UINT type = message - WM_CTLCOLORMSGBOX;
        if (CControlWindow* child = CControlWindow::FromHandle(control)) {
            // The brush is returned directly, not through Result: for colour messages the system
            // takes the dialog procedure's own return value.
            if (HBRUSH brush = child->OnReflectedCtlColor(dc, type))
                return reinterpret_cast<INT_PTR>(brush);
        }
        if (HBRUSH brush = OnCtlColor(dc, control, type))
            return reinterpret_cast<INT_PTR>(brush);
        break;
    }
    case WM_TIMER: OnTimer(wParam); return Result(0);
    case WM_PAINT:
        // True means the handler has validated the window; otherwise WM_PAINT would keep coming.
        if (OnPaint())
            return Result(0);
        break;
    case WM_ERASEBKGND: {
        // Two answers: the return value says whether the message was handled, erased is what the
        // sender is told.
        BOOL erased = FALSE;
        if (OnEraseBackground(reinterpret_cast<HDC>(wParam), &erased))
            return Result(erased);
        break;
    }
    case WM_LBUTTONDOWN:
        // The macros keep the sign: a low word of 0xFFF6 gives -10, where LOWORD would give 65526.
        OnLButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return Result(0);
    case WM_MOVE: OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return Result(0);
    default: break;
    }
    LRESULT result = 0;
    if (OnMessage(message, wParam, lParam, &result))
        return Result(result);
    return FALSE;
}

} // namespace WinUI
