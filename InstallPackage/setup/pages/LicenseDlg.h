#pragma once
// The licence page: the licence agreement of the UI language in a rich-text view, printable, with
// an accept box. DoModal returns IDOK when the page is left with the box checked, IDCANCEL
// otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

#include "controls/ButtonST.h"
#include "controls/MyButton.h"
#include "controls/PageFrame.h"

// How many documents the licence is printed as, for the print dialog's copy count and the copies its
// device mode carries (0 when it names none). The printer's device context comes from that device
// mode, so copies it carries are made by the printer from one document; otherwise one document is
// printed per copy the dialog counted. Always at least one.
int LicencePrintDocuments(int dialogCopies, int deviceModeCopies);

class CLicenseDlg : public CPageWindow {
public:
    explicit CLicenseDlg(int acceptState, HWND parent = nullptr);
    ~CLicenseDlg() override;

    // Writes the document of the UI language into the working folder and streams it into the view.
    void LoadLicense();
    // The working-folder path of the document shown (empty before LoadLicense).
    const std::string& LicenseFile() const { return m_licenseFile; }

    void OnBnClickedPrint();
    void OnBnClickedClose();

    static DWORD CALLBACK StreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* read);

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;

private:
    void SetViewAppearance(COLORREF background, COLORREF text);
    // Prints the view's text as one document on the printer's device context; false when the job
    // does not start.
    bool PrintCopy(HDC printer);

    int m_acceptState;
    int m_uiLanguage = 0;
    std::string m_licenseFile;
    CButtonST m_chkAccept;
    CButtonST m_btnClose;
    CMyButton m_btnPrint;
    HBRUSH m_acceptTextBrush = nullptr;
};
