#pragma once
// The maintenance page: the first page of an interactive run when the same version of the product is
// installed. It offers Modify (add or remove parts, with the database folder and collation of an
// added server part), Repair (everything installed again) and Remove. Next runs the checked action's
// checks and hands over: Repair and Modify to the progress page, which starts the engine's repair or
// modify; Remove takes the removal's own road (Pages::RunRemoveRoad). Which actions show, their numbers
// and places and what Modify's boxes decide are in MaintenanceRules; this page applies them to its
// controls.
// SecondInstallDlg.cpp holds the window, SecondInstallDlgNext.cpp the actions, SecondInstallDlgHandOver.cpp
// the hand-over.
#include <windows.h>

#include <string>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/MyButton.h"
#include "controls/MyComboBox.h"
#include "controls/PageFrame.h"
#include "pages/MaintenanceRules.h"
#include "winui/CString.h"
#include "winui/ToolTip.h"

class CSecondInstallDlg : public CPageWindow {
public:
    // initialModify: Modify checked when the page opens (else Remove, as the start-up opens it).
    explicit CSecondInstallDlg(bool initialModify, HWND parent = nullptr);
    ~CSecondInstallDlg() override;

    void OnBnClickedNext();
    void EnableNextButton(bool enable);
    void EnableCloseButtons(bool enable);

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;

private:
    void LoadConfigValues();
    void InitTexts();
    void InitCollationList();
    void LayoutActions(bool modifyOffered);
    void ShowInstalledParts();
    void EnablePartBoxes(bool enable);
    void UpdateFreeSpaceText();
    void SkinBrowseButton(bool enabled);
    void AddTip(int id, const CString& text);

    void OnBnClickedClose();
    void OnBnClickedModify();
    void OnBnClickedRepair();
    void OnBnClickedRemove();
    void OnBnClickedServerPart();
    void OnBnClickedStreamPart();
    void OnBnClickedBrowseDataPath();
    void CheckOnly(int radio);

    // The actions (SecondInstallDlgNext.cpp): each check true = stop, told in a box.
    void NextModify();
    void NextRepair();
    void NextRemove();
    bool CheckBeforeModify();
    bool CheckBeforeRepair();
    bool RunPreCheck(Pages::MaintenanceAction action);
    // The programs the action ends unasked (the web engine's processes, the agent's desktop program),
    // ended only once nothing can refuse the action any more.
    void EndProgramsBefore(Pages::MaintenanceAction action);
    void Tell(const CString& message);
    // The hand-over (SecondInstallDlgHandOver.cpp): the page ends and the progress page runs inside Next.
    void RunProgressPage();

    CMyButton m_btnNext;
    CMyButton m_btnCancel;
    CButtonST m_btnClose;
    CButtonST m_radModify, m_radRepair, m_radRemove;
    CButtonST m_chkServer, m_chkClient, m_chkStream, m_chkDatabaseSet;
    CButtonST m_btnBrowse;
    CMyComboBox m_cmbCollation;
    std::vector<WinUI::CToolTip*> m_tips;

    bool m_initialModify = false;
    bool m_partsEnabled = false;
    bool m_serverInstalled = false;
    int m_brandType = 0;
    int m_productType = -1;
    int m_uiLanguage = 0;
    std::wstring m_brandName;
    std::wstring m_version;
    int m_productBitmap = 0;
    CString m_dataPath;
};
