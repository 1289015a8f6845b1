/*
 * Holds the window work that two dialog boxes share: painting the background, skinning the close
 * button, placing controls and showing the message. Nothing is kept between calls; the caller
 * passes the handles and receives the tooltip. FindMessageEdit supplies the edit that ShowMessage
 * fills and moves.
 */
#include "BoxCommon.h"

#include <commctrl.h>

#include <new>

#include "Layout.h"
#include "PageFrame.h"
#include "res/ui/UiResourceIds.h"
#include "winui/DialogWindow.h"
#include "winui/Gdi.h"

namespace BoxCommon {

HWND FindMessageEdit(HWND box)
{
    // Takes the first direct child, in z-order, whose class is Edit. The short buffer may cut a
    // longer class name, which then still cannot equal the four letters.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(child, cls, 16);
        if (lstrcmpiW(cls, L"Edit") == 0)
            return child;
    }
    return nullptr;
}

void SkinCloseButton(CButtonST& button)
{
    button.UseParentBackground(TRUE);
    // The images go in as hover, pressed, normal; the zero ids load no disabled images, and the
    // zero colours make black the transparent colour.
    button.LoadStateImages(IDB_CLOSE_HOVER, IDB_CLOSE_PRESSED, IDB_CLOSE_NORMAL, 0, 0, 0, 0, 0);
    button.SetBorderVisible(FALSE, TRUE);
}

void PaintBackground(HWND box)
{
    WinUI::CPaintScope paint(box);
    RECT client{};
    GetClientRect(box, &client);
    WinUI::CBitmap picture(static_cast<HBITMAP>(LoadImageW(
        WinUI::CDialogWindow::ResourceModule(), MAKEINTRESOURCEW(IDB_BOX_BACKGROUND), IMAGE_BITMAP, 0, 0, 0)));
    BITMAP info{};
    if (!picture || !GetObjectW(picture.Get(), sizeof(info), &info)) {
        WinUI::FillSolid(paint.Dc(), client, RGB(0x29, 0x29, 0x29));
        return;
    }
    WinUI::CMemoryDc memory(paint.Dc());
    WinUI::CSelection use(memory.Dc(), picture.Get());
    // This mode drops surplus rows and columns when shrinking; the default mode would combine
    // their pixels and distort the colours.
    SetStretchBltMode(paint.Dc(), COLORONCOLOR);
    StretchBlt(paint.Dc(), 0, 0, client.right, client.bottom, memory.Dc(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
}

void MoveWindowTo(HWND control, int x, int y, int width, int height)
{
    if (control)
        SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER);
}

void MoveControl(HWND box, int id, int x, int y, int width, int height)
{
    MoveWindowTo(GetDlgItem(box, id), x, y, width, height);
}

void SetFontOf(HWND box, int id, HFONT font)
{
    if (HWND control = GetDlgItem(box, id))
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void ShowMessage(HWND box, HWND edit, const CString& message, int tipWidth, WinUI::CToolTip** tip)
{
    // On this early return *tip is not written, so the caller's pointer needs a value beforehand.
    if (message.IsEmpty() || !edit)
        return;
    SetWindowTextW(edit, message.GetString());
    SetWindowLongPtrW(edit, GWL_STYLE, GetWindowLongPtrW(edit, GWL_STYLE) | ES_NOHIDESEL);

    auto* made = new (std::nothrow) WinUI::CToolTip();
    // The object is handed out even if its window could not be created, so a non-null pointer does
    // not prove that a tooltip shows. The caller takes it over.
    if (made && made->Create(box, TTS_ALWAYSTIP)) {
        made->SetMaxTipWidth(tipWidth);
        made->SetDelayTime(TTDT_AUTOPOP, 10000);
        made->AddTool(edit, message);
        made->Activate(true);
    }
    *tip = made;

    // Line count measured with the edit's device context as it comes (its default font).
    const TEXTMETRICW tm = WinUI::DefaultTextMetrics(edit);
    // The placement works from the character count and the average character width, not from the
    // measured text; the line height includes the leading between lines.
    const UiLayout::Box placed =
        UiLayout::MessageEditPlacement(message.GetLength(), tm.tmAveCharWidth, tm.tmHeight + tm.tmExternalLeading);
    MoveWindowTo(edit, placed.x, placed.y, placed.width, placed.height);
}

} // namespace BoxCommon
