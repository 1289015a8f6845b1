/*
 * Only the painting of the progress bar is replaced here; range and position stay in the native
 * control. OnPaint asks for both with PBM_GETRANGE and PBM_GETPOS on each repaint, so this class
 * holds no copy that could fall out of step.
 */
#include "MyProgress.h"

#include <commctrl.h>

#include "Layout.h"
#include "winui/Gdi.h"

LRESULT CMyProgress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        OnPaint();
        return 0;
    }
    // OnPaint covers the whole client area, so a separate erase would only add flicker.
    if (message == WM_ERASEBKGND)
        return TRUE;
    return Default(message, wParam, lParam);
}

void CMyProgress::OnPaint()
{
    HWND hwnd = GetSafeHwnd();
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE,
                      GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_STATICEDGE));
    WinUI::CPaintScope paint(hwnd);
    HDC dc = paint.Dc();
    RECT client{};
    GetClientRect(hwnd, &client);
    PBRANGE range{};
    SendMessageW(hwnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    const int position = static_cast<int>(SendMessageW(hwnd, PBM_GETPOS, 0, 0));
    const int bar = UiLayout::ProgressBarWidth(position, range.iLow, range.iHigh, client.right - client.left);

    WinUI::FillSolid(dc, client, m_track);
    WinUI::CBrush barBrush(CreateSolidBrush(m_bar));
    WinUI::CBrush trackBrush(CreateSolidBrush(m_track));
    // With the null pen RoundRect draws no outline and stops a pixel short at the right and
    // bottom; the track fill above already covers that strip.
    WinUI::CSelection usePen(dc, GetStockObject(NULL_PEN));
    {
        WinUI::CSelection useBrush(dc, barBrush.Get());
        RoundRect(dc, client.left, client.top, client.left + bar, client.bottom, 0, 0);
    }
    WinUI::CSelection useBrush(dc, trackBrush.Get());
    RoundRect(dc, client.left + bar, client.top, client.right, client.bottom, 0, 0);
}
