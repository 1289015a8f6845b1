// The uninstall progress page: its link to the engine's worker, its window, the start of the removal and
// the hand-over to the finish page or the restart page.
#include "UninstallingDlg.h"

#include <commctrl.h>

#include <thread>

#include "ExitCodes.h"
#include "PagePaint.h"
#include "PageRun.h"
#include "PageSkin.h"
#include "PageText.h"
#include "RemoveRules.h"
#include "RestartDlg.h"
#include "UninstallFinishDlg.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/ConfigXmlHandler.h"
#include "config/TargetExeController.h"
#include "controls/BoxCommon.h"
#include "controls/TipDlg.h"
#include "engine/OperationRun.h"
#include "engine/ProcessMgr.h"
#include "engine/UninstallOperation.h"
#include "res/pages/UninstallIds.h"

using Pages::Text;

namespace {

const COLORREF kStatusColour = RGB(0xE6, 0xE6, 0xE6);
const COLORREF kTitleColour = RGB(0xFF, 0xFF, 0xFF);
const DWORD kProgressPauseMs = 100;
// Programs of ours that outlive the removal's own stops (a crash monitor restarts what it watches).
const char* const kLeftoverPrograms[] = {"CrashServerDamon.exe", "patrol.s.exe"};
// How many programs of one name the page ends, one after the other.
const int kLeftoverEndsPerName = 8;

// How long the page waits for the removal's worker: every step of the removal is bounded; this bounds
// their sum (the package's own bound where its configuration names one).
unsigned long WorkerEndBoundMs()
{
    return SetUp::CConfigXmlHandler::GetInstance()->WorkerEndBoundMs(SetUp::kWorkerEndBoundMs);
}

} // namespace

// --- the link the engine's worker uses -------------------------------------------------------------

void CUninstallingDlg::Link::Detach()
{
    std::lock_guard<std::mutex> lock(mutex);
    page = nullptr;
    progress = nullptr;
    status = nullptr;
}

void CUninstallingDlg::Link::PostFinishOnce()
{
    int open = 1;
    if (!finishGate.compare_exchange_strong(open, 2))
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (page)
        PostMessageW(page, WM_UNINSTALL_FINISH, 0, 0);
}

void CUninstallingDlg::Link::PostWorkerEnd(bool ended)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (page)
        PostMessageW(page, WM_UNINSTALL_WORKER_END, ended ? 1 : 0, 0);
}

void CUninstallingDlg::Link::NotifyProgress(int percent)
{
    HWND bar;
    {
        std::lock_guard<std::mutex> lock(mutex);
        bar = progress;
    }
    if (!bar)
        return; // the page is gone
    // Sent, not posted: the worker goes on once the user-interface thread has moved the bar.
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    Sleep(kProgressPauseMs);
    if (percent == 100)
        PostFinishOnce();
}

void CUninstallingDlg::Link::NotifyStatusText(const std::wstring& text)
{
    HWND dialog, label;
    {
        std::lock_guard<std::mutex> lock(mutex);
        dialog = page;
        label = status;
    }
    if (!label)
        return;
    SetWindowTextW(label, text.c_str());
    InvalidateCtrlArea(dialog, IDC_UNINSTALL_STATUS);
}

// --- the page ---------------------------------------------------------------------------------------

CUninstallingDlg::CUninstallingDlg(HWND parent)
    : CPageWindow(IDD_UNINSTALLING_PAGE, parent, Frame{}), m_link(std::make_shared<Link>())
{
    LoadConfigValues();
}

CUninstallingDlg::~CUninstallingDlg()
{
    m_link->Detach();
}

void CUninstallingDlg::LoadConfigValues()
{
    m_brandName = Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
}

void CUninstallingDlg::BindControls()
{
    m_btnClose.Attach(GetSafeHwnd(), IDC_PAGE_CLOSE);
    m_progress.Attach(GetSafeHwnd(), IDC_UNINSTALL_PROGRESS);
}

void CUninstallingDlg::RegisterCallbacks()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    // Each callback holds the link, never the page.
    std::shared_ptr<Link> link = m_link;
    engine->setProcessTextFunc([link](const std::wstring& text) { link->NotifyStatusText(text); });
    engine->setProcessValueFunc([link](int percent) { link->NotifyProgress(percent); });
    // On the worker, before the clean-up takes the install folder: the crash monitor and the patrol
    // program of ours that still run would hold their files in it.
    const std::string root = engine->GetInstallPath();
    engine->setBeforeCleanUpFunc([root] { EndLeftoverProgramsOfOurs(root); });
}

void CUninstallingDlg::UnregisterCallbacks()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->setProcessTextFunc(nullptr);
    engine->setProcessValueFunc(nullptr);
    engine->setBeforeCleanUpFunc(nullptr);
}

BOOL CUninstallingDlg::OnInitDialog()
{
    using BoxCommon::MoveControl;
    using BoxCommon::SetFontOf;
    HideWhileBuilding();
    HWND page = GetSafeHwnd();
    CreatePageFonts();

    for (int id : {IDC_PAGE_PICTURE, IDC_PAGE_DETAIL_PICTURE, IDC_PAGE_TITLE})
        ShowWindow(GetItem(id), SW_HIDE);
    SetFontOf(page, IDC_PAGE_TITLE, g_fontTitle);
    SetDlgItemTextW(page, IDC_PAGE_TITLE, Text("installguide", {m_brandName}).GetString());
    Pages::SkinCloseButton(m_btnClose);
    MoveControl(page, IDC_PAGE_CLOSE, 688, 10, 24, 24);
    EnableWindow(GetItem(IDC_PAGE_CLOSE), FALSE);
    ShowWindow(GetItem(IDC_PAGE_CLOSE), SW_HIDE);

    MoveControl(page, IDC_UNINSTALL_STATUS, 12, 420, 600, 20);
    SetFontOf(page, IDC_UNINSTALL_STATUS, g_fontText);
    SetDlgItemTextW(page, IDC_UNINSTALL_STATUS, Text("uninstallsoft", {m_brandName}).GetString());
    MoveControl(page, IDC_UNINSTALL_PROGRESS, 12, 408, 696, 4);
    SendMessageW(GetItem(IDC_UNINSTALL_PROGRESS), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendMessageW(GetItem(IDC_UNINSTALL_PROGRESS), PBM_SETPOS, 0, 0);

    {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->page = page;
        m_link->progress = GetItem(IDC_UNINSTALL_PROGRESS);
        m_link->status = GetItem(IDC_UNINSTALL_STATUS);
    }
    RegisterCallbacks();

    ShowCentered(720, 456, true);
    ShowWindow(page, SW_SHOWNORMAL);
    LOG("uninstall page shown");

    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    // Without the wait flag: the worker runs the removal and reports through the link.
    m_operation = engine->Uninstall(false);
    if (!m_operation) {
        NothingToRemove();
        return TRUE;
    }
    // A removal that ends before 100 % (a stage that ends it) still ends the page: the worker's end is
    // posted too, and so is its bound's passing (every step of the removal is bounded; this bounds their
    // sum), so that the page ends in either case.
    std::thread([operation = m_operation, link = m_link] {
        SetUp::AwaitStoppedWorker(*operation, WorkerEndBoundMs(), [&link](bool ended) { link->PostWorkerEnd(ended); });
    }).detach();
    return TRUE;
}

void CUninstallingDlg::NothingToRemove()
{
    LOG("the removal cannot start: no install folder of this product is registered (exit code %d)",
        SetUp::kExitNothingToRemove);
    UnregisterCallbacks();
    m_link->Detach();
    CTipDlg tip(nullptr);
    tip.SetMessageText(Text("UninstallNothingRegisteredTip", {m_brandName}));
    tip.DoModal();
    OnCancel();
    Base::ExitProgram(SetUp::kExitNothingToRemove);
}

void CUninstallingDlg::EndLeftoverProgramsOfOurs(const std::string& installRoot)
{
    // Only a program whose file lies in this product's folder is ours; one of the name elsewhere is
    // another product's and runs on. Without a folder nothing is ours.
    const std::string ownFolder = Base::CStringToString(
        SetUp::CProcessMgr::GetInstance()->GetInstallDir(CString(Base::StringToWString(installRoot))));
    SetUp::CTargetExeController ours(installRoot.empty() ? std::string() : ownFolder);
    for (const char* name : kLeftoverPrograms) {
        for (int ended = 0; ended < kLeftoverEndsPerName && ours.TerminateProcessByName(name, false); ++ended) {
            LOG("%s is running!!", name);
            LOG("%s terminate!!", name);
        }
    }
}

LRESULT CUninstallingDlg::dealCallBack()
{
    if (m_operation && !m_operation->Outcome().Finished()) {
        // Only the record's end line is left to write: the worker's end follows.
        LOG("the removal reached 100 %%: the page opens the next one once its worker has ended");
        return 0;
    }
    HandOver(true);
    return 0;
}

void CUninstallingDlg::HandOver(bool workerEnded)
{
    if (m_handedOver)
        return;
    m_handedOver = true;
    // Nothing of the engine reaches this page any more.
    UnregisterCallbacks();
    m_link->Detach();

    // The removal's outcome, read from the operation this page holds (the page hands over only after the
    // removal it started).
    const std::vector<std::string> failures =
        m_operation ? m_operation->Outcome().FailureTexts() : std::vector<std::string>();
    SetUp::RemovalOutcome outcome;
    outcome.leftovers = static_cast<int>(failures.size());
    outcome.filesInUseLeftovers = m_operation ? m_operation->Outcome().CountOf(SetUp::FailureKind::kFilesInUse) : 0;
    int exitCode = SetUp::RemovalExitCode(outcome);
    if (!workerEnded) {
        // What it still does is not known: the removal did not finish.
        LOG("the removal's worker did not end within %lu s: the removal did not finish", WorkerEndBoundMs() / 1000);
        exitCode = SetUp::kExitInstallFailure;
    }
    for (const std::string& failure : failures)
        LOG("stayed: %s", failure.c_str());
    LOG("the removal ended (exit code %d)", exitCode);

    EndDialog(IDCANCEL);
    ShowWindow(GetSafeHwnd(), SW_HIDE);
    if (Pages::PageAfter(exitCode) == Pages::PageAfterRemoval::kRestart) {
        // Files of the install folder stay until Windows restarts.
        SetUp::CTargetExeController anywhere("");
        for (const char* name : kLeftoverPrograms)
            if (anywhere.GetProcessidFromName(name))
                LOG("%s is still running!!", name);
        CRestartDialog restart(nullptr);
        restart.SetMode(CRestartDialog::kAfterUninstall);
        restart.SetLaterExitCode(exitCode);
        restart.SetOperation(m_operation);
        RunPage(restart, "restart page");
        return;
    }
    CUninstallFinishDlg finish(nullptr);
    finish.SetExitCode(exitCode);
    finish.SetOperation(m_operation);
    RunPage(finish, "uninstall finish page");
}

bool CUninstallingDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return true;
    return CPageWindow::PreTranslateMessage(msg);
}

bool CUninstallingDlg::OnCommand(int id, int code, HWND control)
{
    if (id == IDOK || id == IDCANCEL)
        return true; // a removal that has started runs to its end
    return CPageWindow::OnCommand(id, code, control);
}

bool CUninstallingDlg::OnPaint()
{
    PaintPageBitmap(GetSafeHwnd(), IDB_PAGE_BACKGROUND);
    return true;
}

HBRUSH CUninstallingDlg::OnCtlColor(HDC dc, HWND control, UINT)
{
    const int id = GetDlgCtrlID(control);
    if (id != IDC_PAGE_TITLE && id != IDC_UNINSTALL_STATUS)
        return nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, id == IDC_PAGE_TITLE ? kTitleColour : kStatusColour);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

bool CUninstallingDlg::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result)
{
    if (message == WM_UNINSTALL_WORKER_END) {
        HandOver(wParam != 0);
        *result = 0;
        return true;
    }
    if (message != WM_UNINSTALL_FINISH)
        return false;
    *result = dealCallBack();
    return true;
}

void CUninstallingDlg::OnDestroy()
{
    m_link->Detach();
}
