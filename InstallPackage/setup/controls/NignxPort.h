#pragma once
// The port prompt: tells the user that a TCP port a component wants is taken and asks for another
// one, checked with the port checker before the prompt lets the user go on. Component steps open it
// on their worker thread without an owner window.
//   DoModal: IDOK once a free port was entered (GetPort returns it); IDCANCEL for the system menu's
//   Close. Esc does nothing. In an unattended run it never opens: it logs and returns IDCANCEL at
//   once, with the port unchanged.
#include <windows.h>

#include "MyButton.h"
#include "winui/CString.h"
#include "winui/DialogWindow.h"

class CNignxPort : public WinUI::CDialogWindow {
public:
    // Answers true when a TCP port cannot be used.
    using PortBusyCheck = bool (*)(unsigned short port);

    explicit CNignxPort(unsigned short port, HWND parent = nullptr);

    void SetPort(unsigned short port) { m_port = port; }
    unsigned short GetPort() const { return m_port; }

    INT_PTR DoModal() override;

    // The port checker every prompt asks (the installer's process-wide one unless replaced).
    static void SetPortBusyCheck(PortBusyCheck check);

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG* msg) override;
    bool OnCommand(int id, int code, HWND control) override;
    void OnOK() override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    void OnLButtonDown(UINT flags, POINT point) override;

private:
    void ShowPortPrompt(unsigned short port);
    void OnEnChangePort();
    void OnEnSetFocusPort();
    void OnBnClickedOk();
    CString EditText() const;
    void SetEditText(const wchar_t* text);

    CMyButton m_btnOk;
    unsigned short m_port = 0;
    bool m_placeholder = true;
    CString m_placeholderText;
    bool m_settingText = false;
};
