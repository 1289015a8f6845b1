#pragma once
// The installer's one-button message box (400 x 200, dark skin, warning icon, message, X button and
// one action button), and in wait mode its modal wait box: the icon and a status line whose dots are
// animated until the owner closes the box. Opened modally on the calling thread, with or without an
// owner window.
//   DoModal: IDCLOSE for the X button (or OnBnClickedClose), IDCANCEL for the action button.
//   A wait box ends only through OnBnClickedClose: Esc and the system menu's Close do nothing.
#include <windows.h>

#include <mutex>

#include "ButtonST.h"
#include "MyButton.h"
#include "winui/CString.h"
#include "winui/DialogWindow.h"
#include "winui/ToolTip.h"

class CTipDlg : public WinUI::CDialogWindow {
public:
    explicit CTipDlg(HWND parent = nullptr);
    ~CTipDlg() override;

    void SetMessageText(const CString& text) { m_message = text; }
    void SetWaitText(const CString& text) { m_waitText = text; }
    void SetWaitMode() { m_wait = true; }
    void SetButtonText(const CString& text) { m_buttonCaption = text; }

    // Ends the box with IDCLOSE: the X button, and the owner's way to close a wait box. Callable on
    // the box's thread (from a handler its loop dispatches) or, for a wait box, from any thread. A
    // request that comes before the box's window exists is kept: the box then ends as soon as it
    // opens. A request after the box has ended is ignored.
    void OnBnClickedClose();

    bool HasToolTip() const { return m_tip != nullptr && m_tip->GetSafeHwnd() != nullptr; }

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG* msg) override;
    bool OnCommand(int id, int code, HWND control) override;
    void OnOK() override;
    void OnCancel() override;
    bool OnPaint() override;
    bool OnEraseBackground(HDC dc, BOOL* erased) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;

private:
    CButtonST m_btnClose;
    CMyButton m_btnAction;
    CString m_message;
    CString m_waitText;
    CString m_buttonCaption;
    bool m_wait = false;
    WinUI::CToolTip* m_tip = nullptr;
    HWND m_edit = nullptr;

    // Where the window is, for a close asked for from another thread.
    enum class Window { NotYetOpen, Open, Ended };
    std::mutex m_closeLock;
    Window m_window = Window::NotYetOpen;
    bool m_closeRequested = false;
};
