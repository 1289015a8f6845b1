/*
 * Wraps one common-controls tooltip window: Create makes it and stores the owner that AddTool
 * later passes on, and until then the other calls do nothing, AddTool returning false.
 */
#include "ToolTip.h"

#include <commctrl.h>

namespace WinUI {

CToolTip::~CToolTip()
{
    // The system destroys an owned window along with its owner, so the handle may already be dead
    // here.
    if (m_hwnd && IsWindow(m_hwnd))
        DestroyWindow(m_hwnd);
}

bool CToolTip::Create(HWND owner, DWORD style)
{
    // Registers the tooltip class, which CreateWindowExW needs below.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    m_owner = owner;
    m_hwnd = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    return m_hwnd != nullptr;
}

void CToolTip::SetMaxTipWidth(int width)
{
    if (m_hwnd)
        SendMessageW(m_hwnd, TTM_SETMAXTIPWIDTH, 0, width);
}

void CToolTip::SetDelayTime(DWORD which, int milliseconds)
{
    // The time travels in the low word, so it must fit 16 bits: 70000 would arrive as 4464.
    if (m_hwnd)
        SendMessageW(m_hwnd, TTM_SETDELAYTIME, which, MAKELPARAM(milliseconds, 0));
}

bool CToolTip::AddTool(HWND control, const std::wstring& text)
{
    if (!m_hwnd || !control)
        return false;
    m_text = text; // the window keeps its own copy; ours lives as long as the tool
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    // Makes uId a window handle; without TTF_SUBCLASS beside it, the tooltip depends on RelayEvent
    // for mouse messages.
    info.uFlags = TTF_IDISHWND;
    info.hwnd = m_owner;
    info.uId = reinterpret_cast<UINT_PTR>(control);
    info.lpszText = const_cast<wchar_t*>(m_text.c_str());
    return SendMessageW(m_hwnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void CToolTip::Activate(bool active)
{
    if (m_hwnd)
        SendMessageW(m_hwnd, TTM_ACTIVATE, active ? TRUE : FALSE, 0);
}

void CToolTip::RelayEvent(MSG* msg)
{
    if (m_hwnd && msg)
        SendMessageW(m_hwnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
}

} // namespace WinUI
