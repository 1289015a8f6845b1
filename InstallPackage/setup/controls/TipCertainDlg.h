#pragma once
// The installer's two-button question box: the size, skin, placement and message layout of the
// message box, a question-mark icon, a primary button (IDOK) and a secondary one (IDCANCEL).
//   DoModal: IDOK, IDCANCEL (only a click on the secondary button), or IDCLOSE for the X button and for
//   every other close (Alt+F4, the system menu's or the taskbar's Close); callers take only IDOK as yes.
//   Esc never closes it, and Enter does not answer for the user: only a click does.
#include <windows.h>

#include "ButtonST.h"
#include "MyButton.h"
#include "winui/CString.h"
#include "winui/DialogWindow.h"
#include "winui/ToolTip.h"

class CTipCertainDlg : public WinUI::CDialogWindow {
public:
    explicit CTipCertainDlg(HWND parent = nullptr);
    ~CTipCertainDlg() override;

    void SetMessageText(const CString& text) { m_message = text; }
    void SetButtonTexts(const CString& okCaption, const CString& cancelCaption)
    {
        m_okCaption = okCaption;
        m_cancelCaption = cancelCaption;
    }
    bool HasToolTip() const { return m_tip != nullptr && m_tip->GetSafeHwnd() != nullptr; }

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG* msg) override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    bool OnEraseBackground(HDC dc, BOOL* erased) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnBnClickedClose() { EndDialog(IDCLOSE); }
    void OnBnClickedCancel() { OnCancel(); }

    CButtonST m_btnClose;
    CMyButton m_btnOk;
    CMyButton m_btnCancel;
    CString m_message;
    CString m_okCaption;
    CString m_cancelCaption;
    WinUI::CToolTip* m_tip = nullptr;
    HWND m_edit = nullptr;
};
