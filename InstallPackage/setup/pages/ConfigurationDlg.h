#pragma once
// The configuration-warning page: the computer is below the recommended configuration, and which
// configuration that is. Next returns IDOK and the start goes on; Cancel and the X button end the
// program with exit code 0 once the user confirms.
#include <windows.h>

#include "controls/ButtonST.h"
#include "controls/MyButton.h"
#include "controls/PageFrame.h"
#include "winui/ToolTip.h"

class CConfigurationDlg : public CPageWindow {
public:
    explicit CConfigurationDlg(HWND parent = nullptr);
    ~CConfigurationDlg() override;

    // The recommended configuration, the same in every UI language.
    static const wchar_t kRequirementText[];
    void FillRequirementText();

    void OnBnClickedNext();
    void OnBnClickedCancel();
    void OnBnClickedClose() { OnBnClickedCancel(); }

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;

private:
    CButtonST m_btnClose;
    CMyButton m_btnNext;
    CMyButton m_btnCancel;
    WinUI::CToolTip* m_tip = nullptr;
};
