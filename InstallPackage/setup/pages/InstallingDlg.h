#pragma once
// The progress page: starts the engine operation the install mode and product type call for, shows
// its progress and status text, and hands over to the finish page when the engine reports 100 %.
// The engine's worker threads reach the page only through a link object that the page cuts before it
// goes away, so a late report never touches a destroyed page.
// InstallingDlg.cpp holds the link and the window, InstallingDlgStart.cpp the start of the operation,
// InstallingDlgEnd.cpp the hand-over to the finish page, InstallingDlgCancel.cpp the cancel and abort.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "AgentCall.h"
#include "controls/ButtonST.h"
#include "controls/MyButton.h"
#include "controls/MyProgress.h"
#include "controls/PageFrame.h"
#include "engine/InstallCompletion.h"
#include "engine/UpgradeOperation.h"
#include "winui/CString.h"
#include "winui/ToolTip.h"

namespace SetUp {
struct UpgradeConfig;
}

#define WM_INSTALL_FINISH (WM_USER + 200)
#define WM_CANCEL_FINISH (WM_USER + 201)
#define WM_INSTALL_ABORT (WM_USER + 202)
#define WM_WAIT_CANCEL (WM_USER + 203)
// Sent by the upgrade's worker: one of its questions (wParam: CInstallingDlg::UpgradeQuestion), answered
// on the page's thread (1 yes, 0 no).
#define WM_UPGRADE_QUESTION (WM_USER + 205)
// Posted by the upgrade's worker at its end (wParam: its exit code).
#define WM_UPGRADE_FINISHED (WM_USER + 206)

namespace SetUp {
class OperationRun;
}

class CTipDlg;

class CInstallingDlg : public CPageWindow {
public:
    explicit CInstallingDlg(HWND parent = nullptr);
    ~CInstallingDlg() override;

    void SetUpgradeConfig(std::shared_ptr<SetUp::UpgradeConfig> config) { m_upgrade = std::move(config); }
    // The page before ran the database-upgrade check and got this type; for the implicit upgrade it has
    // asked its question too and was answered yes. Without it the upgrade runs the check itself.
    void SetCheckedUpgradeType(int type) { m_checkedType = type; }
    // The installation that did not finish which the start page's Install Now completes: the install
    // operation this page starts is given it.
    void SetCompletion(const SetUp::InstallCompletion& completion) { m_completion = completion; }
    // The folder the desktop client's repair reinstalls it into: the one registered for this run's scope
    // (the machine's entry where the machine holds the client, else this user's); empty when none is.
    // In UTF-16 as registered: a folder the path rule refuses is told with every character it has.
    static std::wstring ClientRepairFolder();

    // The questions the upgrade asks the user on the page's thread (WM_UPGRADE_QUESTION).
    enum UpgradeQuestion { kAskImplicitUpgrade = 1, kAskDataPart = 2 };

    // What the engine's threads may reach of a page: the windows to send to and the once-only gates.
    // The page cuts it (Detach) before its windows go; every report after that is dropped.
    struct Link {
        std::mutex mutex;
        HWND page = nullptr;
        HWND progress = nullptr;
        HWND status = nullptr;
        std::atomic<int> finishGate{1};
        // The upgrade's end, not its repair's 100 %, opens the finish page: the take-over follows the
        // repair. The 100 % is only noted then.
        std::atomic<bool> finishHeld{false};
        std::atomic<bool> reachedFull{false};
        std::atomic<bool> cancelFinished{false};
        std::chrono::steady_clock::time_point started;
        // The upgrade's own database-upgrade check refused (under mutex): told at the upgrade's end.
        bool checkRefused = false;
        CString checkRefusal;

        void Detach();
        // The progress body: the bar's position (waited for), the pause, and WM_INSTALL_FINISH once.
        void NotifyProgress(int percent);
        void NotifyImplicitUpgradeProgress(int percent);
        void NotifyStatusText(const std::wstring& text);
        void Post(UINT message, WPARAM wParam = 0);
        // Sends the question to the page and waits for its answer; no page: no.
        bool Ask(UpgradeQuestion question);
    };

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG* msg) override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    void OnTimer(UINT_PTR id) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;

private:
    // The operation this page started (install, client install, modify, repair, upgrade, language pack),
    // held: the page reads its outcome here. The roll-back it asked for after a cancel, held the same way,
    // and the operation that roll-back takes back.
    std::shared_ptr<SetUp::OperationRun> m_operation;
    std::shared_ptr<SetUp::OperationRun> m_rollback;
    std::shared_ptr<SetUp::OperationRun> m_rolledBack;
    // The operation that runs now for this page: the roll-back once asked for, else the one it started
    // (the repair an upgrade runs as its stage, once begun). None before the page started one.
    std::shared_ptr<SetUp::OperationRun> Running() const;
    void LoadConfigValues();
    void RegisterCallbacks();
    void StartWork();
    // The same version installed: the repair (the desktop client's reinstall) or the modify the
    // maintenance page recorded.
    void StartMaintenance();
    // A repair or modify that its operation stopped (a database that could not be initialised): no
    // roll-back takes the installed product away; the run ends with the operation's code once its
    // worker has ended.
    void EndMaintenanceAfterStop();
    CString Heading() const;
    void SetImplicitUpgradeTitle(bool implicit);
    void OnBnClickedCancel();
    void WaitCancelBegin();
    LRESULT InstallFinishCallBack();
    LRESULT CancelCallBack();
    LRESULT AbortCallBack();
    // The end of the abort (or of the roll-back), once its agent call has reported back (or its bound
    // has passed).
    void EndAfterAgentCall(bool reported);
    // The roll-back reached 100 %: the agent is started again on a worker, then the stop message.
    void EndAfterRollback();
    LRESULT WaitCancelCallBack();
    // The upgrade (InstallingDlgUpgrade.cpp): its start as the engine's one upgrade operation, its
    // questions on this page, and its end.
    void StartUpgrade();
    LRESULT AskUpgradeQuestion(WPARAM question);
    LRESULT UpgradeFinishedCallBack(int exitCode);
    // The database of the upgrade's repair could not be initialised: the repair stops, and the upgrade
    // ends with its code.
    void StopUpgradeAfterDbInitFailure();
    void ShowClose(bool shown);

    CButtonST m_btnClose;
    CMyButton m_btnCancel;
    CMyProgress m_progress;
    WinUI::CToolTip* m_tip = nullptr;
    CTipDlg* m_waitBox = nullptr;
    std::shared_ptr<Link> m_link;
    CAgentCall m_agentCall;
    std::shared_ptr<SetUp::UpgradeConfig> m_upgrade;
    std::wstring m_brandName;
    int m_recordedMode = 0;
    bool m_notCancelled = true;
    int m_checkedType = SetUp::kDbUpgradeNotChecked;
    SetUp::InstallCompletion m_completion; // completes nothing unless the start page found a run ended halfway
    // The engine's upgrade runs (its end comes through WM_UPGRADE_FINISHED).
    bool m_upgrading = false;
    bool m_upgradeStopped = false;
    // The cancel question is open: the operation's end and the database step's failure wait for its
    // answer (each noted here), so that no page or box opens inside it.
    bool m_asking = false;
    bool m_finishWaits = false;
    bool m_dbInitFailureWaits = false;
    // A component step's abort ends the run (no roll-back): a cancel after it changes nothing.
    bool m_aborted = false;
    // The roll-back runs (its 100 % ends the run with the stop message).
    bool m_rollingBack = false;
};
