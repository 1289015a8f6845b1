#pragma once
// The upgrade page: the first page when an older version of the product is installed, or the same
// version with an older patch. It shows both versions and offers Upgrade and Later. Upgrade runs the
// checks the product type calls for (programs that must not run, the "ROZ" warning, the database-upgrade
// check with its wait box and the implicit-upgrade question) and then hands over to the progress page,
// which starts the upgrade. Later asks whether to cancel and ends the program.
#include <windows.h>

#include <memory>
#include <string>

#include "DbUpgradeCheckWait.h"
#include "controls/MyButton.h"
#include "controls/PageFrame.h"
#include "engine/UpgradeOperation.h"
#include "winui/CString.h"
#include "winui/ToolTip.h"

// Posted by the database-upgrade check's callback once it has its answer.
#define WM_DBUPGRADE_CHECKED (WM_USER + 301)

class CUpdataDlg : public CPageWindow {
public:
    explicit CUpdataDlg(HWND parent = nullptr);

    void OnBnClickedNext();
    void OnBnClickedCancel();

    // The check's result callback (on the check thread): stores the answer in the wait's shared state
    // and tells the page.
    static void NotifyDbUpgradeType(const std::shared_ptr<Pages::DbUpgradeCheckWait::Shared>& shared, int type,
                                    const CString& message);

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void LoadConfigValues();
    void SetLabel(int id, int x, int y, int width, int height, HFONT font, const CString& text, int tip);
    void EnableButtons(bool enabled);
    // The platform's checks (FULL and the Varnet products); an empty text lets the upgrade go on.
    CString PlatformChecks();
    CString ProgramsThatMustNotRun();
    // The database-upgrade check; ends the program when the upgrade cannot or shall not go on.
    void CheckDatabaseUpgrade();
    LRESULT ModalCloseCallBack();
    void HandOver();

    int m_productType = 0;
    CString m_brandName;
    CString m_version;
    CMyButton m_btnUpgrade;
    CMyButton m_btnLater;
    std::unique_ptr<WinUI::CToolTip> m_tips[2];
    bool m_busy = false;
    // The database-upgrade check's type once this page ran it (and asked the implicit question).
    int m_checkedType = SetUp::kDbUpgradeNotChecked;
};
