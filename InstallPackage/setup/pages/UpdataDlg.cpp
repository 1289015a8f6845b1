// The upgrade page, opened by the start-up when an older version (or an older patch) is installed.
#include "UpdataDlg.h"

#include <commctrl.h>

#include "ExitCodes.h"
#include "InstallingDlg.h"
#include "PagePaint.h"
#include "PageRun.h"
#include "PageText.h"
#include "UpgradeRules.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "controls/BoxCommon.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "engine/ProcessMgr.h"
#include "res/pages/UpgradeIds.h"

using Pages::Text;

namespace {

const COLORREF kHeadingColour = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kVersionColour = RGB(0xB3, 0xB3, 0xB3);
// Looked up among the running processes by ProgramsThatMustNotRun, which also puts this name into
// the text it returns.
const char kPlayer[] = "Pelvane.exe";

void Tell(const CString& text)
{
    CTipDlg tip(nullptr);
    tip.SetMessageText(text);
    tip.DoModal();
}

// A two-button question; only the first button is a yes.
bool Ask(const CString& text, bool yesNo)
{
    CTipCertainDlg question(nullptr);
    question.SetMessageText(text);
    if (yesNo)
        question.SetButtonTexts(Text("Yes"), Text("No"));
    return question.DoModal() == IDOK;
}

} // namespace

CUpdataDlg::CUpdataDlg(HWND parent) : CPageWindow(IDD_UPGRADE_PAGE, parent, Frame{Erase::System, true, true})
{
    // Read before the window exists: OnInitDialog puts the brand and version into its texts, and
    // OnBnClickedNext chooses its checks by the product type.
    LoadConfigValues();
}

void CUpdataDlg::LoadConfigValues()
{
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    m_productType = config->GetProductType();
    m_brandName = Base::StringToWString(config->GetBrandName());
    m_version = Base::StringToWString(config->GetVersion());
}

void CUpdataDlg::BindControls()
{
    m_btnUpgrade.Attach(GetSafeHwnd(), IDC_UPGRADE_NOW);
    m_btnLater.Attach(GetSafeHwnd(), IDC_UPGRADE_LATER);
}

// Places one static label with its font and text and gives it a tooltip that repeats the text. The
// tip index picks the slot of m_tips that owns the tooltip; the array has two slots, so only 0 and
// 1 are valid, and the page uses each once.
void CUpdataDlg::SetLabel(int id, int x, int y, int width, int height, HFONT font, const CString& text, int tip)
{
    HWND page = GetSafeHwnd();
    BoxCommon::MoveControl(page, id, x, y, width, height);
    BoxCommon::SetFontOf(page, id, font);
    SetDlgItemTextW(page, id, text.GetString());
    HWND label = GetItem(id);
    // A static control without SS_NOTIFY lets the mouse through to its parent, so the tooltip
    // would get no hover over the label.
    SetWindowLongPtrW(label, GWL_STYLE, GetWindowLongPtrW(label, GWL_STYLE) | SS_NOTIFY);
    std::unique_ptr<WinUI::CToolTip> tooltip(new WinUI::CToolTip());
    if (!tooltip->Create(page, TTS_ALWAYSTIP)) {
        LOG("the tooltip of control %d cannot be made", id);
        // The label itself is already placed and filled; only its tooltip is missing, and its slot
        // in m_tips stays empty.
        return;
    }
    tooltip->SetMaxTipWidth(300);
    tooltip->SetDelayTime(TTDT_AUTOPOP, 10000);
    tooltip->AddTool(label, text.GetString());
    tooltip->Activate(true);
    // The base class gets a plain pointer while m_tips takes the ownership below; moving the
    // unique_ptr does not move the tooltip, so the pointer stays valid as long as the slot is not
    // refilled.
    AddRelayedToolTip(tooltip.get());
    m_tips[tip] = std::move(tooltip);
}

BOOL CUpdataDlg::OnInitDialog()
{
    using BoxCommon::MoveControl;
    HideWhileBuilding();
    // Comes before the labels and buttons, which take the g_font handles.
    CreatePageFonts();
    HWND page = GetSafeHwnd();
    ShowWindow(GetItem(IDC_PAGE_PICTURE), SW_HIDE);
    ShowWindow(GetItem(IDC_PAGE_DETAIL_PICTURE), SW_HIDE);

    // Room for the heading in two lines: in 28 px the brand and version do not fit one line of 400 px.
    SetLabel(IDC_UPGRADE_HEADING, 242, 150, 460, 64, g_fontUpgradeTitle,
             Text("secondinstallguide", {m_brandName, m_version}), 0);
    SetUp::CRegeditInfo registry;
    const CString installed = Base::StringToWString(registry.GetDisplayVersion());
    SetLabel(IDC_UPGRADE_VERSIONS, 242, 218, 460, 20, g_fontUpgradeText, Text("updatadetails", {installed, m_version}),
             1);

    m_btnUpgrade.SetButtonType(1);
    m_btnUpgrade.SetCaption(Text("Upgrade"));
    BoxCommon::SetFontOf(page, IDC_UPGRADE_NOW, g_fontBold);
    MoveControl(page, IDC_UPGRADE_NOW, 488, 396, 96, 32);
    m_btnLater.SetButtonType(0);
    m_btnLater.SetCaption(Text("LateryvOuRDdG"));
    BoxCommon::SetFontOf(page, IDC_UPGRADE_LATER, g_fontBold);
    MoveControl(page, IDC_UPGRADE_LATER, 596, 396, 96, 32);
    InvalidateCtrlArea(page, IDC_UPGRADE_NOW);
    InvalidateCtrlArea(page, IDC_UPGRADE_VERSIONS);
    InvalidateCtrlArea(page, IDC_UPGRADE_HEADING);
    LOG("the upgrade page opens: installed %s, this package %s", Base::WStringToString(installed).c_str(),
        Base::WStringToString(m_version).c_str());

    // The controls above fit this size: the labels end at x 242 + 460 = 702, and Later at x 596 +
    // 96 = 692 and y 396 + 32 = 428.
    ShowCentered(720, 456, true);
    ShowWindow(page, SW_SHOWNORMAL);
    return TRUE;
}

bool CUpdataDlg::OnCommand(int id, int code, HWND control)
{
    // The buttons' own mouse-up message is not taken as well: one click runs its handler once.
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_UPGRADE_NOW: OnBnClickedNext(); return true;
        case IDC_UPGRADE_LATER: OnBnClickedCancel(); return true;
        default: break;
        }
    }
    if (id == IDOK || id == IDCANCEL)
        return true; // Enter and the system's close do not end the page
    return CPageWindow::OnCommand(id, code, control);
}

void CUpdataDlg::EnableButtons(bool enabled)
{
    EnableWindow(GetItem(IDC_UPGRADE_NOW), enabled ? TRUE : FALSE);
    EnableWindow(GetItem(IDC_UPGRADE_LATER), enabled ? TRUE : FALSE);
}

void CUpdataDlg::OnBnClickedCancel()
{
    // The boxes shown during the checks run message loops of their own, so a click could get here
    // while OnBnClickedNext is still at work.
    if (m_busy)
        return;
    if (!Ask(Text("cancelinstalltip"), false))
        return;
    LOG("the upgrade is put off: nothing was changed");
    OnCancel();
    Base::ExitProgram(SetUp::kExitSuccess);
}

// Gives the text for the first program found running, or an empty text when there is none. With
// both running the user is told of the player first and of the client at the next click on
// Upgrade.
CString CUpdataDlg::ProgramsThatMustNotRun()
{
    SetUp::CTargetExeController lookup("");
    if (lookup.GetProcessidFromName(kPlayer))
        return Text("PleaseTurnOffssDLmlJb", {Base::StringToWString(kPlayer)});
    if (SetUp::CProcessMgr::GetInstance()->IsClientRunning())
        return Text("closeprocesstip", {m_brandName});
    return CString();
}

// There are two ways to stop here. A returned text keeps the page open, so the user can close the
// named program and click again; a declined question or a refused database check ends the whole
// program. The database check runs only where the SYS service exists and the mode is not the one
// with the database service manager.
CString CUpdataDlg::PlatformChecks()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    if (engine->IsInstalledRozVersion()) {
        LOG("the installed platform carries the ROZ mark and this package does not");
        if (!Ask(Text("QEND-ControlClient.801d1614deda41cf9a3720f43c159d6b.msg"), false)) {
            LOG("the upgrade over the ROZ-marked installation was declined: nothing was changed");
            Base::ExitProgram(SetUp::kExitDatabaseUpgradeDeclined);
        }
    }
    const CString running = ProgramsThatMustNotRun();
    if (!running.IsEmpty())
        return running;
    // Every refusal and question comes before a program is ended: a refused or declined upgrade leaves
    // the web engine's processes and the agent's desktop program running as they were.
    if (Base::CServerManager::GetInstance()->isServiceExist("SYS") &&
        !SetUp::CModeMgr::GetInstance()->IsDBServiceManagerInstalled())
        CheckDatabaseUpgrade();
    engine->TerminateTuvoPD();
    if (engine->IsAnyWatchDogRunning())
        engine->TerminateWachDog();
    return CString();
}

// Static and without access to the page, as it runs on the check's thread; the shared_ptr keeps
// the wait's state alive for the call even if the wait itself is over.
void CUpdataDlg::NotifyDbUpgradeType(const std::shared_ptr<Pages::DbUpgradeCheckWait::Shared>& shared, int type,
                                     const CString& message)
{
    Pages::DbUpgradeCheckWait::Store(*shared, type, message);
}

// Returning from here means the upgrade may go on, with m_checkedType set for HandOver. An answer
// of type 1 without a message and without the implicit flag, for example, gives kGoOn and
// m_checkedType 1.
void CUpdataDlg::CheckDatabaseUpgrade()
{
    const Pages::DbUpgradeCheckWait::Answer answer =
        Pages::DbUpgradeCheckWait::Run(&CUpdataDlg::NotifyDbUpgradeType, GetSafeHwnd(), WM_DBUPGRADE_CHECKED);
    Pages::DbUpgradeCheckFacts facts;
    facts.answered = answer.answered;
    facts.type = answer.type;
    facts.hasMessage = !answer.message.IsEmpty();
    facts.implicit = SetUp::CProcessMgr::GetInstance()->IsImplicitUpgrade();
    switch (Pages::DecideAfterDbUpgradeCheck(facts)) {
    case Pages::DbUpgradeCheckNext::kRefuse: {
        const Pages::DbUpgradeRefusalEnd end =
            Pages::RefusalEndOf(facts, SetUp::CProcessMgr::GetInstance()->DbUpgradeCheckExitCode());
        const CString text = end.textKey ? Text(end.textKey) : answer.message;
        LOG("the database-upgrade check refuses the upgrade (type %d, exit code %d): %s", answer.type, end.exitCode,
            Base::WStringToString(text.GetString()).c_str());
        Tell(text);
        // No break follows: the code counts on ExitProgram not returning, or a refusal would run
        // on into the implicit question below.
        Base::ExitProgram(end.exitCode);
    }
    case Pages::DbUpgradeCheckNext::kAskImplicit:
        if (!Ask(Text("QEND-ControlClient.6d14a65628704d13b7f8b11b10b0c587.msg"), true)) {
            LOG("the implicit database upgrade was declined: nothing was changed");
            Base::ExitProgram(SetUp::kExitDatabaseUpgradeDeclined);
        }
        // The engine's flag led here, not the number the check answered, so the type is set to the
        // implicit one explicitly.
        m_checkedType = SetUp::kDbUpgradeImplicit;
        return;
    case Pages::DbUpgradeCheckNext::kGoOn: m_checkedType = answer.type; return;
    }
}

LRESULT CUpdataDlg::ModalCloseCallBack()
{
    // The answer has closed the wait box already (from the check's thread); the page only notes it.
    LOG("Check modal finished.");
    return 0;
}

void CUpdataDlg::OnBnClickedNext()
{
    if (m_busy)
        return;
    // Stays set once the checks pass, since the page then gives way to the progress page; only a
    // returned message clears it.
    m_busy = true;
    EnableButtons(false);
    CString message;
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    switch (m_productType) {
    case SetUp::kProductFull:
    case SetUp::kProductVarnetPro:
    case SetUp::kProductVarnetLite:
    case SetUp::kProductWyfeVarnet: message = PlatformChecks(); break;
    case SetUp::kProductClient:
        message = ProgramsThatMustNotRun();
        if (message.IsEmpty())
            engine->TerminateTuvoPD();
        break;
    case SetUp::kProductAds:
    case SetUp::kProductOpenApi:
    case SetUp::kProductSac:
        if (engine->IsAnyWatchDogRunning())
            engine->TerminateWachDog();
        break;
    default: break;
    }
    if (!message.IsEmpty()) {
        LOG("the upgrade waits: %s", Base::WStringToString(message.GetString()).c_str());
        Tell(message);
        EnableButtons(true);
        m_busy = false;
        return;
    }
    HandOver();
}

void CUpdataDlg::HandOver()
{
    // The page ends once this handler returns; the progress page runs inside it and starts the upgrade
    // by the recorded install mode.
    CInstallingDlg progress(nullptr);
    // Has to come before RunPage, which starts the upgrade; the value stays kDbUpgradeNotChecked
    // for products whose path ran no database check.
    progress.SetCheckedUpgradeType(m_checkedType);
    OnCancel();
    ShowWindow(GetSafeHwnd(), SW_HIDE);
    RunPage(progress, "progress page");
}

bool CUpdataDlg::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result)
{
    if (message != WM_DBUPGRADE_CHECKED)
        return false;
    *result = ModalCloseCallBack();
    return true;
}

bool CUpdataDlg::OnPaint()
{
    PaintPageBitmap(GetSafeHwnd(), IDB_UPGRADE_BACKGROUND);
    return true;
}

HBRUSH CUpdataDlg::OnCtlColor(HDC dc, HWND control, UINT)
{
    const int id = GetDlgCtrlID(control);
    if (id != IDC_UPGRADE_HEADING && id != IDC_UPGRADE_VERSIONS)
        return nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, id == IDC_UPGRADE_HEADING ? kHeadingColour : kVersionColour);
    // A stock brush needs no deletion; with the transparent text mode it lets the page's bitmap
    // show behind the labels.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
