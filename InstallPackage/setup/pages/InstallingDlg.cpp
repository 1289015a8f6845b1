// The progress page: its link to the engine's threads, its window and its messages.
#include "InstallingDlg.h"

#include <commctrl.h>

#include "ExitCodes.h"
#include "Elapsed.h"
#include "PagePaint.h"
#include "PageSkin.h"
#include "PageText.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "controls/BoxCommon.h"
#include "controls/TipDlg.h"
#include "engine/ProcessMgr.h"
#include "res/pages/InstallPageIds.h"

using Pages::MillisecondsSince;
using Pages::Text;

namespace {

const COLORREF kGrey = RGB(0xB2, 0xB2, 0xB2);
const int kPageWidth = 720;
const int kPageHeight = 456;
// Added to every progress report that reaches the bar, so 100 reports hold the worker for at least
// 10 seconds.
const DWORD kProgressPauseMs = 100;

// The product's display name by its branded product type.
std::wstring ProductDisplayName()
{
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    const int type = config->GetBrandProductType();
    // The first test is a numeric range, so it covers every type code from kProductFull to
    // kProductSac. A new code between the two would get the configured display name too. Types
    // that match no branch give an empty name.
    if ((type >= SetUp::kProductFull && type <= SetUp::kProductSac) || type == SetUp::kProductLanguage ||
        type == SetUp::kProductDeridadeClient || type == SetUp::kProductDeridadeProMain ||
        type == SetUp::kProductDeridadeOpenApi)
        return Base::StringToWString(config->GetDisplayName());
    if (type == SetUp::kProductDeridadeAds)
        return Base::StringToWString(config->GetBrandName()) + L" ADS";
    if (type == SetUp::kProductVarnetPro)
        return L"Varnet Pro";
    if (type == SetUp::kProductVarnetLite)
        return L"Varnet Lite";
    if (type == SetUp::kProductWyfeVarnet)
        return L"Vantrel Varnet";
    return std::wstring();
}

} // namespace

// --- the link the engine's threads use ----------------------------------------------------------

void CInstallingDlg::Link::Detach()
{
    // The three handles are cleared under one lock, so a worker never sees a page without its bar
    // or label. Detaching again only clears them once more.
    std::lock_guard<std::mutex> lock(mutex);
    page = nullptr;
    progress = nullptr;
    status = nullptr;
}

void CInstallingDlg::Link::Post(UINT message, WPARAM wParam)
{
    HWND target;
    {
        // The lock covers just the copy of the handle. Holding it during a send could deadlock:
        // the worker would wait for the page's thread while that thread waits for the mutex in
        // Detach.
        std::lock_guard<std::mutex> lock(mutex);
        target = page;
    }
    // A page already cut gets nothing and the caller is not told.
    if (target)
        PostMessageW(target, message, wParam, 0);
}

bool CInstallingDlg::Link::Ask(UpgradeQuestion question)
{
    HWND target;
    {
        std::lock_guard<std::mutex> lock(mutex);
        target = page;
    }
    // Sent: the worker waits for the answer, which the page's thread gives with its own box.
    return target && SendMessageW(target, WM_UPGRADE_QUESTION, static_cast<WPARAM>(question), 0) == 1;
}

void CInstallingDlg::Link::NotifyProgress(int percent)
{
    HWND bar;
    {
        std::lock_guard<std::mutex> lock(mutex);
        bar = progress;
    }
    if (!bar)
        return; // the page is gone: nothing to show and no reason to hold the worker
    // Only the end is logged; the time is measured from started.
    if (percent == 100)
        LOG("the operation reported 100 %% after %lld ms", MillisecondsSince(started));
    // Sent, not posted: the worker goes on once the user-interface thread has moved the bar. A window
    // destroyed meanwhile only makes the call fail.
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    Sleep(kProgressPauseMs);
    // While the finish is held, 100 % leaves the gate untouched and posts nothing; the flag lets
    // the upgrade's end learn that the bar was filled.
    if (percent == 100 && finishHeld) {
        reachedFull = true;
        return;
    }
    // The exchange succeeds only while the gate is 1. The first 100 % moves it to 2 and posts; a
    // second one finds 2, fails and posts nothing. The expected value is a fresh local because a
    // failed exchange overwrites it.
    int open = 1;
    if (percent == 100 && finishGate.compare_exchange_strong(open, 2))
        Post(WM_INSTALL_FINISH);
}

void CInstallingDlg::Link::NotifyImplicitUpgradeProgress(int percent)
{
    // The upgrade's data-part question, not a progress beyond 100, follows the implicit upgrade's end.
    if (percent > 100)
        return;
    HWND bar;
    {
        std::lock_guard<std::mutex> lock(mutex);
        bar = progress;
    }
    if (!bar)
        return;
    // Unlike NotifyProgress, 100 here posts no finish message, since the upgrade goes on after
    // this part.
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    Sleep(kProgressPauseMs);
}

void CInstallingDlg::Link::NotifyStatusText(const std::wstring& text)
{
    HWND dialog, label;
    {
        std::lock_guard<std::mutex> lock(mutex);
        dialog = page;
        label = status;
    }
    if (!label)
        return;
    // The label belongs to the page's thread, so this call waits until that thread handles it.
    SetWindowTextW(label, text.c_str());
    // The label paints no background of its own, so its area is repainted to keep the old text
    // from showing through the new.
    InvalidateCtrlArea(dialog, IDC_INSTALL_STATUS);
}

// --- the page -------------------------------------------------------------------------------------

CInstallingDlg::CInstallingDlg(HWND parent)
    : CPageWindow(IDD_INSTALLING_PAGE, parent, Frame{}), m_link(std::make_shared<Link>())
{
    LoadConfigValues();
}

CInstallingDlg::~CInstallingDlg()
{
    // The link is shared and can outlive the page, so it must lose its handles before the page is
    // gone.
    m_link->Detach();
    // The page owns both objects; either may still be null, which delete accepts.
    delete m_tip;
    delete m_waitBox;
}

void CInstallingDlg::LoadConfigValues()
{
    m_brandName = Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
    // Remembered now so that OnInitDialog can tell whether the mode changed between the making of
    // the page and its opening.
    m_recordedMode = SetUp::CModeMgr::GetInstance()->GetRunMode();
}

void CInstallingDlg::BindControls()
{
    m_btnClose.Attach(GetSafeHwnd(), IDC_PAGE_CLOSE);
    m_btnCancel.Attach(GetSafeHwnd(), IDC_INSTALL_CANCEL);
    m_progress.Attach(GetSafeHwnd(), IDC_INSTALL_PROGRESS);
}

CString CInstallingDlg::Heading() const
{
    return CString(ProductDisplayName() + L" " + Text("YouAreSettingUpfHmXPufG").GetString());
}

void CInstallingDlg::SetImplicitUpgradeTitle(bool implicit)
{
    const CString text =
        implicit ? Text("QEND-ControlClient.0a7035648d2e45359f7edff1ffaa1fc5.msg", {ProductDisplayName()}) : Heading();
    SetDlgItemTextW(GetSafeHwnd(), IDC_INSTALL_HEADING, text.GetString());
    InvalidateCtrlArea(GetSafeHwnd(), IDC_INSTALL_HEADING);
}

void CInstallingDlg::ShowClose(bool shown)
{
    // The close button is disabled as well as hidden, so it cannot be triggered while no cancel is
    // offered.
    EnableWindow(GetItem(IDC_PAGE_CLOSE), shown ? TRUE : FALSE);
    ShowWindow(GetItem(IDC_PAGE_CLOSE), shown ? SW_SHOW : SW_HIDE);
    ShowWindow(GetItem(IDC_INSTALL_CANCEL), shown ? SW_SHOW : SW_HIDE);
}

BOOL CInstallingDlg::OnInitDialog()
{
    using BoxCommon::MoveControl;
    using BoxCommon::SetFontOf;
    HideWhileBuilding();
    HWND page = GetSafeHwnd();
    CreatePageFonts();

    SetFontOf(page, IDC_PAGE_TITLE, g_fontTitle);
    SetDlgItemTextW(page, IDC_PAGE_TITLE, Text("installguide", {m_brandName}).GetString());
    ShowWindow(GetItem(IDC_PAGE_PICTURE), SW_HIDE);
    ShowWindow(GetItem(IDC_PAGE_TITLE), SW_HIDE);

    Pages::SkinCloseButton(m_btnClose);

    const CString heading = Heading();
    SetDlgItemTextW(page, IDC_INSTALL_HEADING, heading.GetString());
    MoveControl(page, IDC_INSTALL_HEADING, 60, 309, 600, 24);
    SetFontOf(page, IDC_INSTALL_HEADING, g_fontText);
    HWND headingLabel = GetItem(IDC_INSTALL_HEADING);
    // Without SS_NOTIFY a static control lets the mouse through to its parent, and the tooltip
    // would not react to the heading.
    SetWindowLongPtrW(headingLabel, GWL_STYLE, GetWindowLongPtrW(headingLabel, GWL_STYLE) | SS_NOTIFY);
    m_tip = new WinUI::CToolTip();
    if (m_tip->Create(page, TTS_ALWAYSTIP)) {
        m_tip->SetMaxTipWidth(300);
        // The tip stays for 10000 ms, that is 10 seconds, while the mouse rests on the heading.
        m_tip->SetDelayTime(TTDT_AUTOPOP, 10000);
        m_tip->AddTool(headingLabel, heading.GetString());
        m_tip->Activate(true);
        AddRelayedToolTip(m_tip);
    }

    MoveControl(page, IDC_INSTALL_STATUS, 12, 420, 696, 20);
    SetFontOf(page, IDC_INSTALL_STATUS, g_fontText);
    MoveControl(page, IDC_PAGE_CLOSE, 688, 10, 24, 24);
    ShowWindow(GetItem(IDC_PAGE_DETAIL_PICTURE), SW_HIDE);
    MoveControl(page, IDC_INSTALL_PROGRESS, 12, 408, 696, 4);
    // The low word is the minimum and the high word the maximum, so a reported percentage is the
    // bar's position without conversion.
    SendMessageW(GetItem(IDC_INSTALL_PROGRESS), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendMessageW(GetItem(IDC_INSTALL_PROGRESS), PBM_SETPOS, 0, 0);
    m_btnCancel.SetCaption(Text("cancel"));
    MoveControl(page, IDC_INSTALL_CANCEL, 584, 464, 96, 32);
    SetFontOf(page, IDC_INSTALL_CANCEL, g_fontBold);
    m_btnCancel.SetButtonType(0);
    InvalidateCtrlArea(page, IDC_PAGE_TITLE);
    InvalidateCtrlArea(page, IDC_INSTALL_CANCEL);

    {
        // Filled before the callbacks are registered and the work starts; a report that came
        // earlier would find null handles and be dropped.
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->page = page;
        m_link->progress = GetItem(IDC_INSTALL_PROGRESS);
        m_link->status = GetItem(IDC_INSTALL_STATUS);
    }
    RegisterCallbacks();

    // A different mode now means that the choice this page was made for no longer holds, so no
    // work is started.
    if (m_recordedMode != SetUp::CInstallState::GetInstance()->GetRunMode()) {
        LOG("the install mode changed since the page was made (%d, now %d)", m_recordedMode,
            SetUp::CInstallState::GetInstance()->GetRunMode());
        // Cut before the box opens, because its message loop would otherwise let engine reports
        // reach the page.
        m_link->Detach();
        CTipDlg tip(nullptr);
        tip.SetMessageText(Text("installingMutextip"));
        tip.DoModal();
        Base::ExitProgram(SetUp::kExitAnotherInstall);
    }

    switch (m_recordedMode) {
    case SetUp::kInstallModeFirstInstall:
        // A first installation can be cancelled and is then rolled back; the language pack's cannot, nor
        // the take-over of another package's product.
        ShowClose(SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductLanguage && !m_upgrade);
        // The worker may report at once, before the page is visible. Its sent messages wait until
        // this thread handles messages again.
        StartWork();
        break;
    case SetUp::kInstallModeSameVersion:
        ShowClose(false);
        StartMaintenance();
        break;
    case SetUp::kInstallModeUpgrade:
    case SetUp::kInstallModePatchUpgrade:
        Pages::SkinCloseButtonDisabled(m_btnClose);
        ShowClose(false);
        StartUpgrade();
        break;
    // Any other mode starts nothing; the page is only shown.
    default: break;
    }

    ShowCentered(kPageWidth, kPageHeight, true);
    ShowWindow(page, SW_SHOWNORMAL);
    return TRUE;
}

bool CInstallingDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return true;
    return CPageWindow::PreTranslateMessage(msg);
}

bool CInstallingDlg::OnCommand(int id, int code, HWND control)
{
    // Both buttons mean cancel and share one handler, which decides what can still be cancelled.
    if ((id == IDC_PAGE_CLOSE || id == IDC_INSTALL_CANCEL) && code == BN_CLICKED) {
        OnBnClickedCancel();
        return true;
    }
    if (id == IDOK || id == IDCANCEL)
        return true; // Enter and the system's close do not end the page
    return CPageWindow::OnCommand(id, code, control);
}

bool CInstallingDlg::OnPaint()
{
    PaintPageBitmap(GetSafeHwnd(), IDB_PAGE_BACKGROUND);
    return true;
}

HBRUSH CInstallingDlg::OnCtlColor(HDC dc, HWND control, UINT)
{
    const int id = GetDlgCtrlID(control);
    if (id == IDC_PAGE_TITLE || id == IDC_INSTALL_HEADING || id == IDC_INSTALL_STATUS) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, id == IDC_PAGE_TITLE ? RGB(0xFF, 0xFF, 0xFF) : kGrey);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    // Null leaves the other controls to their default colours.
    return nullptr;
}

void CInstallingDlg::OnTimer(UINT_PTR id)
{
    // The agent call's timer marks the end of its waiting time; any other timer just repaints the
    // page.
    if (id == CAgentCall::kTimerId) {
        EndAfterAgentCall(false);
        return;
    }
    InvalidateRect(GetSafeHwnd(), nullptr, TRUE);
}

bool CInstallingDlg::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result)
{
    switch (message) {
    case WM_INSTALL_FINISH: *result = InstallFinishCallBack(); return true;
    case WM_CANCEL_FINISH: *result = CancelCallBack(); return true;
    case WM_INSTALL_ABORT: *result = AbortCallBack(); return true;
    case WM_WAIT_CANCEL: *result = WaitCancelCallBack(); return true;
    // This one is sent, so the result goes back to the worker waiting in Ask, where 1 means yes
    // and anything else, even a failed send, means no.
    case WM_UPGRADE_QUESTION: *result = AskUpgradeQuestion(wParam); return true;
    // The exit code travels in wParam and is turned back into an int here.
    case WM_UPGRADE_FINISHED: *result = UpgradeFinishedCallBack(static_cast<int>(wParam)); return true;
    case WM_AGENT_CALL_DONE:
        EndAfterAgentCall(true);
        *result = 0;
        return true;
    default: return false;
    }
}

void CInstallingDlg::OnDestroy()
{
    // WM_DESTROY arrives before the child windows are destroyed, so the link is cut while the bar
    // and the label still exist.
    m_link->Detach();
    m_agentCall.Detach();
}
