/*
 * Runs the last page of an installation, from the message that tells how it went to the program's
 * exit code. OnInitDialog picks the message from the operation's outcome and decides whether the
 * web client box is offered. Complete then scans the unzip logs, deletes the temporary folder and
 * starts the agent's program on a worker; the worker's report or a timer leads to
 * EndAfterAgentCall, which opens the web client if asked and exits. The operation must be set
 * before the page runs, since the message depends on it. A language pack ends straight from
 * Complete.
 */
#include "InstallFinishDlg.h"

#include <vector>

#include "ExitCodes.h"
#include "PagePaint.h"
#include "PageSkin.h"
#include "PageText.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/ModeMgr.h"
#include "controls/BoxCommon.h"
#include "controls/TipDlg.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
#include "engine/RunGather.h"
#include "engine/WebPorts.h"
#include "res/pages/InstallPageIds.h"

using Pages::Text;

namespace {

const COLORREF kGrey = RGB(0xB2, 0xB2, 0xB2);
const COLORREF kDarkGrey = RGB(0x47, 0x47, 0x47);
// Static labels commonly share the ID -1; GetDlgItem returns the first child that has it.
const int kMessageId = -1;

// The whole file, opened so that a writer still holding it does not stop the read.
bool ReadShared(const std::string& path, std::string& text)
{
    HANDLE file = CreateFileW(Base::StringToWString(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(file);
        return false;
    }
    char buffer[8192];
    DWORD got = 0;
    // The end of the file is a successful read of 0 bytes. A failed read ends the loop too, and
    // what was read until then is kept.
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return true;
}

// A line containing "ERROR" anywhere in the text (the word holds no line break).
bool HasErrorLine(const std::string& text)
{
    // The search runs over the whole text, so a word split between two 8192-byte reads is still
    // found.
    return text.find("ERROR") != std::string::npos;
}

// Copies the files of one folder into another, here and now (a handful of small logs).
void CopyLogs(const std::string& from, const std::string& to)
{
    Base::CFileUtils::CreateMultiDir(to);
    for (const std::string& file : Base::CFileUtils::GetFilesInDir(from)) {
        const size_t slash = file.find_last_of('\\');
        // "C:\logs\a.txt" gives "a.txt"; a path without a backslash is taken whole.
        const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
        const std::string target = to + "\\" + name;
        // FALSE lets the copy replace a file of the same name from an earlier run. A failed copy
        // is logged and the loop goes on with the next file.
        if (!CopyFileW(Base::StringToWString(file).c_str(), Base::StringToWString(target).c_str(), FALSE))
            LOG("cannot copy '%s' to '%s': %lu", file.c_str(), target.c_str(), GetLastError());
    }
}

} // namespace

std::string FindUnzipErrorLog(const std::string& folder)
{
    for (const std::string& file : Base::CFileUtils::GetFilesInDir(folder)) {
        std::string text;
        if (!ReadShared(file, text))
            continue;
        if (HasErrorLine(text))
            return file;
    }
    return std::string();
}

bool CInstallFinishDlg::CheckUnzipErrors()
{
    const std::string folder = Base::CFileUtils::GetUnzipInfoDir();
    const std::string failed = FindUnzipErrorLog(folder);
    if (failed.empty())
        return false;
    LOG("extraction error reported in '%s'", failed.c_str());
    // The copy is finished before the caller removes the temporary folder that holds the originals.
    CopyLogs(folder, Base::CLog::GetInstance()->GetLogDir() + "\\unzip_info");
    CTipDlg tip(nullptr);
    tip.SetMessageText(Text("QEND-ControlClient.b9a15bff290443948bdcedd72f318474.msg"));
    // The modal box holds up Complete, so the temporary folder is deleted only after the user has
    // closed it.
    tip.DoModal();
    return true;
}

CInstallFinishDlg::CInstallFinishDlg(HWND parent) : CPageWindow(IDD_INSTALL_FINISH_PAGE, parent, Frame{})
{
    // Read before the window exists, because OnInitDialog puts the brand name into the title.
    LoadConfigValues();
}

void CInstallFinishDlg::LoadConfigValues()
{
    m_brandName = Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
}

void CInstallFinishDlg::BindControls()
{
    m_btnClose.Attach(GetSafeHwnd(), IDC_PAGE_CLOSE);
    m_btnComplete.Attach(GetSafeHwnd(), IDC_FINISH_COMPLETE);
    m_checkRunWeb.Attach(GetSafeHwnd(), IDC_FINISH_RUN_WEB);
}

void CInstallFinishDlg::OpenWebClient()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const int productType = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    // The service is looked up again here rather than remembered from OnInitDialog, so the choice
    // follows the state at the end of the run.
    switch (SetUp::webports::WebClientOf(productType, Base::CServerManager::GetInstance()->isServiceExist("SYS"))) {
    case SetUp::webports::WebClient::kPlatform: engine->OpenPlatformWebClient(); break;
    case SetUp::webports::WebClient::kOpenApi: engine->OpenApiWebClient(); break;
    case SetUp::webports::WebClient::kStorageAccess: engine->OpenSacWebClient(); break;
    case SetUp::webports::WebClient::kCalderin: engine->OpenCalderinWebClient(); break;
    case SetUp::webports::WebClient::kNone: LOG("product type %d has no web client to open", productType); break;
    }
}

bool CInstallFinishDlg::RunWebClientShown() const
{
    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    // Outside a normal installation the box is hidden whatever the product is.
    if (!modes->IsNormalInstallType())
        return false;
    switch (SetUp::CConfigXmlHandler::GetInstance()->GetProductType()) {
    case SetUp::kProductOpenApi:
    case SetUp::kProductSac:
    case SetUp::kProductCalderin: return true;
    case SetUp::kProductFull:
    case SetUp::kProductVarnetPro:
    case SetUp::kProductVarnetLite:
    case SetUp::kProductWyfeVarnet:
        // These products need the SYS service on this machine, and a run with the database set
        // selected is left out even when the service exists. The three products above are offered
        // the box without either test.
        return Base::CServerManager::GetInstance()->isServiceExist("SYS") && !modes->IsDatabaseSetSelected();
    default: return false;
    }
}

BOOL CInstallFinishDlg::OnInitDialog()
{
    using BoxCommon::MoveControl;
    using BoxCommon::SetFontOf;
    HideWhileBuilding();
    HWND page = GetSafeHwnd();
    CreatePageFonts();

    for (int id : {IDC_PAGE_PICTURE, IDC_PAGE_DETAIL_PICTURE, IDC_FINISH_PICTURE, IDC_PAGE_TITLE, IDC_PAGE_CLOSE})
        ShowWindow(GetItem(id), SW_HIDE);
    SetFontOf(page, IDC_PAGE_TITLE, g_fontTitle);
    SetDlgItemTextW(page, IDC_PAGE_TITLE, Text("installguide", {m_brandName}).GetString());
    Pages::SkinCloseButton(m_btnClose);
    MoveControl(page, IDC_PAGE_CLOSE, 688, 10, 24, 24);

    const bool databaseSet = SetUp::CModeMgr::GetInstance()->IsDatabaseSetSelected();
    HWND message = GetDlgItem(page, kMessageId);
    CString done = Text(databaseSet ? "QEND-ControlClient.dc2538033a594147917bf261b6fc9961.msg" : "installcomplete");
    // Components that did not install: the page must not claim a completed installation. Where only files
    // in use stayed (parts a modify removed), Windows deletes them at its next restart, and the page says so.
    if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductLanguage && m_operation &&
        m_operation->Outcome().HasFailures()) {
        // A restart-required code still counts as an outcome with failures, but only files in use
        // remain. So m_failed stays false, the text speaks of the restart and keeps the normal
        // colour; any other failure code sets m_failed and its colour.
        m_failed = m_operation->Outcome().ExitCode() != SetUp::kExitRestartRequired;
        done = Text(m_failed ? "InstallFinishedWithErrorsTip" : "uninstallfinishtip");
    }
    SetWindowTextW(message, done.GetString());
    // Centred on the 720-wide page: 247 + 226 / 2 = 360. The Complete button is placed the same
    // way, 230 + 260 / 2 = 360.
    BoxCommon::MoveWindowTo(message, 247, 213, 226, 75);
    SendMessageW(message, WM_SETFONT, reinterpret_cast<WPARAM>(g_fontTitle), TRUE);

    m_checkRunWeb.LoadStateImages(IDB_CHECK_HOVER, IDB_CHECK_CHECKED, IDB_CHECK_NORMAL, 0, 0, 0, 0, 0);
    MoveControl(page, IDC_FINISH_RUN_WEB, 8, 419, 24, 24);
    MoveControl(page, IDC_FINISH_RUN_WEB_LABEL, 34, 422, 150, 20);
    SetFontOf(page, IDC_FINISH_RUN_WEB_LABEL, g_fontText);
    SetDlgItemTextW(page, IDC_FINISH_RUN_WEB_LABEL, Text("RUNWEB").GetString());
    const bool runWeb = RunWebClientShown();
    // The configured wish counts only where the box is shown. A hidden box must stay unchecked,
    // because EndAfterAgentCall reads its state without asking whether it was visible.
    m_checkRunWeb.SetCheckState(runWeb && SetUp::CConfigXmlHandler::GetInstance()->GetRunWebClient() == 1 ? 1 : 0,
                                FALSE);
    ShowWindow(GetItem(IDC_FINISH_RUN_WEB), runWeb ? SW_SHOW : SW_HIDE);
    ShowWindow(GetItem(IDC_FINISH_RUN_WEB_LABEL), runWeb ? SW_SHOW : SW_HIDE);

    m_btnComplete.SetButtonType(0);
    m_btnComplete.SetStyle(5);
    m_btnComplete.SetCaption(Text("complete"));
    SetFontOf(page, IDC_FINISH_COMPLETE, g_fontBold);
    MoveControl(page, IDC_FINISH_COMPLETE, 230, 305, 260, 32);

    ShowCentered(720, 456, true);
    ShowWindow(page, SW_SHOWNORMAL);
    LOG("install finish page shown");
    return TRUE;
}

bool CInstallFinishDlg::PreTranslateMessage(MSG* msg)
{
    // Escape is swallowed before the dialog handling can turn it into IDCANCEL.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return true;
    return CPageWindow::PreTranslateMessage(msg);
}

bool CInstallFinishDlg::OnCommand(int id, int code, HWND control)
{
    if (id == IDC_FINISH_COMPLETE && code == BN_CLICKED) {
        OnBnClickedComplete();
        return true;
    }
    if (id == IDOK || id == IDCANCEL)
        return true; // only Complete ends this page
    return CPageWindow::OnCommand(id, code, control);
}

void CInstallFinishDlg::OnBnClickedComplete()
{
    // Disabling the button is not enough on its own: a second click may already be queued, and the
    // error box below runs its own message loop. The flag is therefore set before anything else is
    // done.
    if (m_completed) {
        LOG("OnBnClickedComplete twice.");
        return;
    }
    m_completed = true;
    EnableWindow(GetItem(IDC_FINISH_COMPLETE), FALSE);
    // The logs must be read before delTempDir, which removes them along with the temporary folder.
    const bool unzipFailed = CheckUnzipErrors();
    Base::CFileUtils::delTempDir();
    // Archives that did not unpack left translations out: the run did not do all it should have.
    m_exitCode = unzipFailed ? SetUp::kExitInstallFailure : SetUp::kExitSuccess;
    if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() == SetUp::kProductLanguage) {
        LOG("language pack finished");
        // A language pack starts no agent and opens no web client, so the page ends here with the
        // code from the unzip check alone.
        OnCancel();
        Base::ExitProgram(m_exitCode);
    }
    // The agent's desktop program is opened on a worker; the page ends once it has reported back.
    const std::string root = SetUp::CProcessMgr::GetInstance()->GetInstallPath();
    // Without an operation this is null, and RunOrGathered has only the install path to work from.
    const std::shared_ptr<const SetUp::Run> run = m_operation ? m_operation->run : nullptr;
    // The path and the run are captured by value and the page is not captured, so the worker does
    // not depend on the page's lifetime.
    m_agentCall.Start(GetSafeHwnd(), [root, run]() {
        SetUp::CComponent agent(SetUp::kComponentAgent, root, SetUp::RunOrGathered(run, root));
        agent.StartWatchDogUIByProduct();
    });
}

void CInstallFinishDlg::EndAfterAgentCall(bool reported)
{
    // Both the worker's message and the timer lead here; Finish decides whether this call may go
    // on, so the steps below are not taken when it says no.
    if (!m_agentCall.Finish(reported))
        return;
    // Must come before the exits below, and happens even when the operation had failures.
    if (m_checkRunWeb.GetCheckState() == 1)
        OpenWebClient();
    // An installation that left components out did not do what it was asked: the engine has told the
    // user which ones at its end, and the exit code says so too.
    if (m_operation && m_operation->Outcome().HasFailures()) {
        LOG("the installation finished with failures");
        OnCancel();
        // The operation's code takes precedence over m_exitCode. If an archive failed to unpack
        // and components failed as well, the program ends with the operation's code, not
        // kExitInstallFailure.
        Base::ExitProgram(m_operation->Outcome().ExitCode());
    }
    OnCancel();
    Base::ExitProgram(m_exitCode);
}

bool CInstallFinishDlg::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result)
{
    if (message != WM_AGENT_CALL_DONE)
        return false;
    // True means that the worker reported; OnTimer passes false when the waiting time ran out
    // first.
    EndAfterAgentCall(true);
    *result = 0;
    return true;
}

void CInstallFinishDlg::OnTimer(UINT_PTR id)
{
    if (id == CAgentCall::kTimerId)
        EndAfterAgentCall(false);
}

void CInstallFinishDlg::OnDestroy()
{
    // The worker may still be running when the window goes, so the call is cut from the page here.
    m_agentCall.Detach();
}

bool CInstallFinishDlg::OnPaint()
{
    PaintPageBitmap(GetSafeHwnd(), IDB_FINISH_BACKGROUND);
    return true;
}

HBRUSH CInstallFinishDlg::OnCtlColor(HDC dc, HWND control, UINT type)
{
    if (type != CTLCOLOR_STATIC)
        return nullptr;
    const int id = GetDlgCtrlID(control);
    // Transparent text with a null brush lets the page's bitmap show behind the labels.
    SetBkMode(dc, TRANSPARENT);
    // The title and the box's label have fixed greys; any other static, such as the message, takes
    // the colour of the outcome.
    SetTextColor(dc, id == IDC_PAGE_TITLE             ? kDarkGrey
                     : id == IDC_FINISH_RUN_WEB_LABEL ? kGrey
                     : m_failed                       ? Pages::kFailedColour
                                                      : Pages::kDoneColour);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
