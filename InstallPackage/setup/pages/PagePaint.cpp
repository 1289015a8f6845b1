/*
 * Paints a page by composing it off screen: the page bitmap is stretched over a canvas, an
 * optional panel bitmap goes on top, and one BitBlt then moves the finished frame to the window,
 * so the steps in between are not seen. The short overload passes panel bitmap id 0, which means
 * no panel.
 */
#include "PagePaint.h"

#include "winui/DialogWindow.h"
#include "winui/Gdi.h"

void PaintPageBitmap(HWND page, UINT bitmapId)
{
    PaintPageBitmap(page, bitmapId, RECT{}, 0);
}

void PaintPageBitmap(HWND page, UINT bitmapId, const RECT& panel, UINT panelBitmapId)
{
    WinUI::CPaintScope paint(page);
    RECT client{};
    GetClientRect(page, &client);
    WinUI::CMemoryDc frame(paint.Dc());
    HBITMAP canvas = CreateCompatibleBitmap(paint.Dc(), client.right, client.bottom);
    // Without a memory device context or canvas there is nothing to compose on, so the window
    // itself gets the flat fill and the panel is skipped.
    if (!frame.Dc() || !canvas) {
        if (canvas)
            DeleteObject(canvas);
        WinUI::FillSolid(paint.Dc(), client, RGB(0x1E, 0x1F, 0x24));
        return;
    }
    HGDIOBJ oldCanvas = SelectObject(frame.Dc(), canvas);
    HBITMAP picture = static_cast<HBITMAP>(
        LoadImageW(WinUI::CDialogWindow::ResourceModule(), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, 0));
    BITMAP info{};
    if (picture && GetObjectW(picture, sizeof(info), &info)) {
        WinUI::CMemoryDc source(paint.Dc());
        HGDIOBJ old = SelectObject(source.Dc(), picture);
        SetStretchBltMode(frame.Dc(), HALFTONE);
        // HALFTONE mode calls for the brush origin to be set after it is selected, or the brush
        // can be misaligned.
        SetBrushOrgEx(frame.Dc(), 0, 0, nullptr);
        StretchBlt(frame.Dc(), 0, 0, client.right, client.bottom, source.Dc(), 0, 0, info.bmWidth, info.bmHeight,
                   SRCCOPY);
        SelectObject(source.Dc(), old);
    } else {
        WinUI::FillSolid(frame.Dc(), client, RGB(0x1E, 0x1F, 0x24));
    }
    if (picture)
        DeleteObject(picture);
    HBITMAP panelPicture =
        panelBitmapId ? static_cast<HBITMAP>(LoadImageW(WinUI::CDialogWindow::ResourceModule(),
                                                        MAKEINTRESOURCEW(panelBitmapId), IMAGE_BITMAP, 0, 0, 0))
                      : nullptr;
    if (panelPicture) {
        WinUI::CMemoryDc source(paint.Dc());
        HGDIOBJ old = SelectObject(source.Dc(), panelPicture);
        BitBlt(frame.Dc(), panel.left, panel.top, panel.right - panel.left, panel.bottom - panel.top, source.Dc(), 0,
               0, SRCCOPY);
        SelectObject(source.Dc(), old);
        DeleteObject(panelPicture);
    }
    BitBlt(paint.Dc(), 0, 0, client.right, client.bottom, frame.Dc(), 0, 0, SRCCOPY);
    // The canvas must leave the device context first: a bitmap still selected into one cannot be
    // deleted.
    SelectObject(frame.Dc(), oldCanvas);
    DeleteObject(canvas);
}
