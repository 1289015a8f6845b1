#pragma once
// The start page of a first installation, and the page through which the language pack starts: a
// compact view (background, licence acceptance, "Install Now", the custom-installation link, the X
// button) and, for packages that offer choices, a details view. "Install Now" validates and stores
// the choices and hands over to the progress page, which runs inside the Next handler; the X button
// asks for confirmation and ends the program.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigXmlHandler.h"
#include "controls/ButtonST.h"
#include "controls/MyButton.h"
#include "controls/MyComboBox.h"
#include "controls/MyTextButton.h"
#include "controls/PageFrame.h"
#include "engine/InstallCompletion.h"
#include "engine/UpgradeOperation.h"
#include "pages/DbUpgradeCheckWait.h"
#include "pages/StartDetails.h"
#include "winui/CString.h"

class CStartDlg : public CPageWindow {
public:
    explicit CStartDlg(HWND parent = nullptr);
    ~CStartDlg() override;

    void SetStartMode(int mode) { m_startMode = mode; }
    int GetStartMode() const { return m_startMode; }
    void SetUpgradeConfig(const std::shared_ptr<SetUp::UpgradeConfig>& config);

    // The checks before anything is installed: a blocking program of the platform is running, or the
    // Windows cannot take the package. A refusal is shown in a box, or only logged in a run without a
    // user; PreInstallRefusal then names the exit code that refusal ends an unattended run with.
    bool PreInstallCheck();
    bool InstallFullClearn();
    // Ends the web engine's processes and the agent's desktop program of this product (nothing else).
    void EndPlatformPrograms();
    bool InstallADSClearn();
    bool InstallSACClearn();
    bool InstallOpenAPIClearn();
    int PreInstallRefusal() const { return m_preInstallRefusal; }
    bool InstallProcess();
    void OnBnClickedNext();
    // The database-upgrade check's result callback (on the check thread): stores the answer in the wait's
    // shared state.
    static void NotifyDbUpgradeType(const std::shared_ptr<Pages::DbUpgradeCheckWait::Shared>& shared, int type,
                                    const CString& message);

    // The folders the page holds now (what the edits show once the page is open).
    const CString& GetProgramFolder() const { return m_programFolder; }
    const CString& GetDataFolder() const { return m_dataFolder; }

    // The free space, in MB, of the drive named by a folder's first character (0 when it cannot be
    // measured).
    static int GetDriveFreeSpaceMB(const CString& folder);

    // Asks for a folder (the page owns the browser; the title says what to choose): false when the user
    // cancelled, else the chosen folder. The shell's folder browser unless a test put its own; an empty
    // chooser puts the shell's back.
    using FolderChooser = std::function<bool(HWND owner, const CString& title, CString& folder)>;
    static void SetFolderChooser(FolderChooser chooser);
    // Asks for a folder with that chooser, titled "choosecontents" (the maintenance page's too).
    static bool ChooseFolderWithBrowser(HWND owner, CString& folder);
    // The database's collation list (the maintenance page's too): the 30 languages by their display names,
    // the UI language's chosen (the first when it is not among them).
    static void FillCollationList(CMyComboBox& list, int uiLanguage);

    // The details view (StartDlgDetails.cpp): the switch between the compact and the details view, the
    // part boxes' and install-type radios' interlocks, the folder browsing and the free-space headings.
    void OnBnClickedDetails();
    void Relayout();
    void ShowDataPathSpace();
    void ShowInstallPathSpace();
    bool IsDetailsShown() const { return m_detailsShown; }
    // What the part boxes, install-type radios, database browse button and language combo show now.
    Pages::DetailsChoices ReadChoices() const;

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;

private:
    void OnBnClickedClose();
    void OnBnClickedAccept();
    void OnBnClickedLicense();
    // The Next handler's last step: runs the progress page (the start page's loop has already been
    // told to end). In StartDlgHandOver.cpp, so that the page can be linked without the progress page.
    void RunProgressPage();
    void InitCompactView();
    void InitDetailsControls();
    void InitFolders();
    void CenterEditText(int id);
    void EnableNext(bool enable);
    bool RefusePreInstall(const CString& message, int exitCode);
    // The details view's handlers and helpers (StartDlgDetails.cpp).
    void OnBnClickedServerBox() { OnPartBoxClicked(Pages::PartBox::kServer); }
    void OnBnClickedStreamBox() { OnPartBoxClicked(Pages::PartBox::kStream); }
    void OnBnClickedDatabaseBox() { OnPartBoxClicked(Pages::PartBox::kDatabase); }
    void OnBnClickedClientBox() { OnPartBoxClicked(Pages::PartBox::kClient); }
    void OnBnClickedNormal() { OnRadioClicked(Pages::InstallTypeRadio::kNormal); }
    void OnBnClickedMirrorHotSpare() { OnRadioClicked(Pages::InstallTypeRadio::kMirror); }
    void OnBnClickedSharedStorage() { OnRadioClicked(Pages::InstallTypeRadio::kShared); }
    void OnPartBoxClicked(Pages::PartBox box);
    void OnRadioClicked(Pages::InstallTypeRadio radio);
    void OnBnClickedBrowseDataPath();
    void OnBnClickedBrowseInstallPath();
    void ApplyStorageRules();
    void ApplyServerPartOnly();
    void ShowChoices(const Pages::DetailsChoices& choices);
    void SkinBrowseButton(CButtonST& button, int id, bool enabled);
    void SetFolderHeading(int id, const CString& heading, int freeMB);
    // The steps of InstallProcess, each false when it refused (its box told why) or the user stopped
    // it. The parts the boxes select and the install type (the part flags are set for this click
    // alone); the program and data folders the edits name, or the installed product's where the mode
    // puts this one beside it; the checks of those folders (this user's profile, the old program
    // folder and the user data cleared on request, the free space); and the hand-over of the choices
    // to the install state (folders, parts, cluster share, the database's collation).
    bool ChooseParts(std::vector<int>& parts);
    bool ChooseFolders(bool shared);
    bool CheckBeforeInstalling();
    void HandOverChoices(const std::vector<int>& parts, bool shared);
    // An installation that did not finish, completed by Install Now (StartDlgCompletion.cpp): found in the
    // run record when the page opens (its folders then shown), its root, data path and parts put in place
    // of the page's, and what it needs before the progress page (this product's programs in the root
    // ended, the data path it began cleared where it created it). False when that refused (a box said why).
    void FindUnfinishedInstallation();
    void TakeUpUnfinishedInstallation(std::vector<int>& parts);
    bool PrepareCompletion();

    CMyButton m_btnNext;
    CButtonST m_btnClose;
    CButtonST m_chkAccept;
    CButtonST m_chkServer, m_chkClient, m_chkStream, m_chkDatabase;
    CButtonST m_radMirror, m_radNormal, m_radShared;
    CMyTextButton m_lnkLicense;
    CMyTextButton m_lnkDetails;
    CButtonST m_btnBrowseData;
    CButtonST m_btnBrowseProgram;
    CButtonST m_btnDetails;
    CMyComboBox m_cmbLanguage;

    int m_brandType = 0;
    int m_productType = -1;
    int m_uiLanguage = 0;
    std::string m_brandName;
    int m_productBitmap = 0;
    bool m_detailsShown = false;
    CString m_dataFolder;
    CString m_defaultDataRoot; // the data folder's root before any choice ("C:\Program Files (x86)")
    CString m_programFolder;
    int m_startMode = 0;
    int m_programDriveSpace = 0;
    int m_dataDriveSpace = 0;
    bool m_licenseNotShown = true;
    int m_preInstallRefusal = 0;
    std::shared_ptr<SetUp::UpgradeConfig> m_upgradeConfig;
    SetUp::InstallCompletion m_completion; // completes nothing unless a run ended halfway
    // The take-over of a product of the upgrade list (StartDlgUpgrade.cpp): its database-upgrade check,
    // run once, with Install Now disabled while it runs; false ends nothing but this click.
    bool CheckTakeOver();
    bool m_takeOverChecking = false;
    bool m_takeOverChecked = false;
    // The check's type for the progress page's upgrade (the implicit one asked for and accepted here).
    int m_takeOverCheckedType = SetUp::kDbUpgradeNotChecked;
};
