#pragma once
// What every wizard page and every box of the installer shares: the rectangle of the last page that
// new windows centre on, the page fonts, the repaint of a transparent control's area, and the page
// frame itself (borderless, dragged by any free spot, deaf to Esc, centred on the page before it).
#include <windows.h>

#include <string>
#include <vector>

#include "winui/CString.h"
#include "winui/DialogWindow.h"
#include "winui/ToolTip.h"

// The last page's window rectangle in screen coordinates; (-1, -1, 0, 0) while no page has been
// placed. Pages write it when they move; boxes only read it. Safe from any thread.
RECT GetLastPageRect();
void SetLastPageRect(const RECT& rect);
void ResetLastPageRect();

// Moves a window (keeping its size) over the centre of the last page, or of the desktop while no page
// has been placed; never to a negative position.
void CenterOnLastPage(HWND window);

// Invalidates, with erase, the part of the dialog that the control with that id covers, so that a
// transparent control is painted again over the dialog's own background.
void InvalidateCtrlArea(HWND dialog, int id);

// Posts the caption click that lets the system drag a borderless window from a client point.
void DragWindowFrom(HWND window, POINT clientPoint);

// The page fonts, made once for the whole run (CreatePageFonts may be called from any thread, any
// number of times). A face that is not installed is replaced by an installed one of the same kind.
extern HFONT g_fontTitle;        // "Microsoft YaHei" 19 bold
extern HFONT g_fontBold;         // "Microsoft YaHei" 17 bold
extern HFONT g_fontText;         // "Microsoft YaHei" 17
extern HFONT g_fontLarge;        // "Microsoft YaHei" 19
extern HFONT g_fontOption;       // "Microsoft YaHei" 17
extern HFONT g_fontUpgradeTitle; // "Segoe UI" 28
extern HFONT g_fontUpgradeText;  // "Segoe UI" 20
extern HFONT g_fontConfigTitle;  // "Segoe UI" 20 bold
extern HFONT g_fontConfigText;   // "Segoe UI" 18
extern HFONT g_fontConfigBold;   // "Segoe UI" 18 bold
void CreatePageFonts();
// The face a page font of that name is made with on this machine.
std::wstring ResolveFontFace(const std::wstring& face);
bool IsFontFaceInstalled(const std::wstring& face);

// Base of the wizard pages: the shared handlers of the page frame.
class CPageWindow : public WinUI::CDialogWindow {
public:
    enum class Erase { Skip, System };
    struct Frame {
        Erase erase = Erase::Skip;  // WM_ERASEBKGND: skip (the page paints everything) or the system's
        bool swallowEscape = true;  // Esc never closes the page
        bool tracksPosition = true; // moves are stored as the last page's rectangle
    };

    CPageWindow(UINT templateId, HWND owner, Frame frame);

protected:
    // First step of OnInitDialog: nothing shows while the page builds its controls.
    void HideWhileBuilding();
    // Last step of OnInitDialog: the page's fixed size, a taskbar button when asked, shown and
    // centred on the last page.
    void ShowCentered(int width, int height, bool appWindow);
    // Tooltips whose mouse messages the page relays.
    void AddRelayedToolTip(WinUI::CToolTip* tip);
    // A control of the page: placed (page coordinates), its text set (with a font, when given), its text.
    void PlaceControl(int id, int x, int y, int w, int h);
    void SetControlText(int id, const CString& text, HFONT font);
    CString ControlText(int id) const;

    bool PreTranslateMessage(MSG* msg) override;
    bool OnEraseBackground(HDC dc, BOOL* erased) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMove(int x, int y) override;

private:
    Frame m_frame;
    std::vector<WinUI::CToolTip*> m_tips;
};
