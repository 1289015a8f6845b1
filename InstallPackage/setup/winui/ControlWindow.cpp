/*
 * Routes a window's messages through a C++ object. Attaching installs a subclass with the object
 * as its reference data and stores the same pointer as a window property, so FromHandle can find
 * it. Messages other than WM_NCDESTROY then reach the virtual WindowProc, whose default passes
 * them down the subclass chain.
 */
#include "ControlWindow.h"

#include <commctrl.h>

namespace WinUI {

namespace {
const wchar_t kControlProperty[] = L"WinUI.Control";
const UINT_PTR kSubclassId = 0x57495549; // one subclass of ours per control
} // namespace

CControlWindow::~CControlWindow()
{
    Detach();
}

CControlWindow* CControlWindow::FromHandle(HWND hwnd)
{
    return hwnd ? static_cast<CControlWindow*>(GetPropW(hwnd, kControlProperty)) : nullptr;
}

bool CControlWindow::Attach(HWND dialog, int id)
{
    return AttachWindow(dialog ? GetDlgItem(dialog, id) : nullptr);
}

bool CControlWindow::AttachWindow(HWND hwnd)
{
    Detach();
    // The object has already let go of its old window, so it can take the same one again, but a
    // refused call leaves it attached to nothing.
    if (!hwnd || FromHandle(hwnd))
        return false;
    if (!SetWindowSubclass(hwnd, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    m_hwnd = hwnd;
    SetPropW(hwnd, kControlProperty, this);
    OnAttached();
    return true;
}

void CControlWindow::Detach()
{
    if (!m_hwnd)
        return;
    RemoveWindowSubclass(m_hwnd, SubclassProc, kSubclassId);
    RemovePropW(m_hwnd, kControlProperty);
    m_hwnd = nullptr;
}

LRESULT CControlWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return Default(message, wParam, lParam);
}

LRESULT CControlWindow::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefSubclassProc(m_hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CControlWindow::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR data)
{
    auto* self = reinterpret_cast<CControlWindow*>(data);
    if (message == WM_NCDESTROY) {
        // The rest of the chain runs first, while the subclass is still installed; then the object
        // drops the handle of the dying window.
        LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        if (self->m_hwnd == hwnd)
            self->Detach();
        return result;
    }
    return self->WindowProc(message, wParam, lParam);
}

} // namespace WinUI
