#include "StartDlg.h"

#include <commctrl.h>

#include <cwchar>
#include <initializer_list>

#include <tinyxml2.h>

#include "PagePaint.h"
#include "PageRun.h"
#include "PageSkin.h"
#include "PageText.h"
#include "ExitCodes.h"
#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "engine/InstallFolders.h"
#include "engine/PlatformProcesses.h"
#include "engine/ProcessMgr.h"
#include "res/pages/StartIds.h"
#include "winui/Gdi.h"
#include "LicenseDlg.h"

using Pages::Text;

namespace {

const COLORREF kTitleColour = RGB(0xB2, 0xB2, 0xB2);
const COLORREF kTextColour = RGB(0xE6, 0xE6, 0xE6);
const COLORREF kHeadingColour = RGB(0x66, 0x66, 0x66);
const COLORREF kOptionColour = RGB(0xB2, 0xB2, 0xB2);
const COLORREF kFieldColour = RGB(0x19, 0x19, 0x19);
const COLORREF kFieldFrameColour = RGB(0x59, 0x59, 0x59);

// Free space a drive must offer for the program or the database, in MB.
constexpr int kMinimumFreeMB = 3072;

HBRUSH HollowBrush()
{
    return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
}

void FillAndFrame(HWND control, bool frame)
{
    RECT rect{};
    GetClientRect(control, &rect);
    HDC dc = GetDC(control);
    if (!dc)
        return;
    WinUI::FillSolid(dc, rect, kFieldColour);
    if (frame) {
        HBRUSH brush = CreateSolidBrush(kFieldFrameColour);
        FrameRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    ReleaseDC(control, dc);
}

} // namespace

CStartDlg::CStartDlg(HWND parent) : CPageWindow(IDD_START_PAGE, parent, Frame{})
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const CString drive(system[0] ? CString(system, 1) : CString(L"C"));

    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    m_brandType = config->GetBrandType();
    m_productType = config->GetProductType();
    m_uiLanguage = config->GetLanguageType(true);
    m_brandName = config->GetBrandName();
    const auto bitmap = SetUp::g_mapProductBitmap.find(m_productType);
    m_productBitmap = bitmap != SetUp::g_mapProductBitmap.end() ? bitmap->second : 0;

    if (m_productType == SetUp::kProductCalderin) {
        m_programFolder = drive + L":\\Program Files\\Vantrel";
        m_dataFolder = drive + L":\\ProgramData\\Vantrel";
    } else {
        m_programFolder = drive + L":\\Program Files (x86)";
        m_dataFolder = drive + L":\\Program Files (x86)";
    }
}

CStartDlg::~CStartDlg() = default;

void CStartDlg::SetUpgradeConfig(const std::shared_ptr<SetUp::UpgradeConfig>& config)
{
    m_upgradeConfig = config ? std::make_shared<SetUp::UpgradeConfig>(*config) : nullptr;
}

void CStartDlg::BindControls()
{
    m_btnNext.SetStyle(3);
    m_lnkDetails.SetTextMode(1);
    HWND page = GetSafeHwnd();
    m_btnNext.Attach(page, IDC_START_NEXT);
    m_btnClose.Attach(page, IDC_START_CLOSE);
    m_chkAccept.Attach(page, IDC_START_ACCEPT);
    m_lnkLicense.Attach(page, IDC_START_LICENSE);
    m_chkServer.Attach(page, IDC_START_SERVER);
    m_chkClient.Attach(page, IDC_START_CLIENT);
    m_chkStream.Attach(page, IDC_START_STREAM);
    m_chkDatabase.Attach(page, IDC_START_DATABASE);
    m_lnkDetails.Attach(page, IDC_START_DETAILS_LINK);
    m_radNormal.Attach(page, IDC_START_NORMAL);
    m_radMirror.Attach(page, IDC_START_MIRROR);
    m_radShared.Attach(page, IDC_START_SHARED);
    m_btnBrowseData.Attach(page, IDC_START_DATA_BROWSE);
    m_btnBrowseProgram.Attach(page, IDC_START_PROGRAM_BROWSE);
    m_btnDetails.Attach(page, IDC_START_DETAILS_TOGGLE);
    m_cmbLanguage.Attach(page, IDC_START_LANGUAGE);
}

void CStartDlg::PlaceControl(int id, int x, int y, int w, int h)
{
    SetWindowPos(GetItem(id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CStartDlg::SetControlText(int id, const CString& text, HFONT font)
{
    HWND control = GetItem(id);
    SetWindowTextW(control, text.c_str());
    if (font)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

CString CStartDlg::ControlText(int id) const
{
    HWND control = GetItem(id);
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(control, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return CString(text);
}

void CStartDlg::EnableNext(bool enable)
{
    EnableWindow(GetItem(IDC_START_NEXT), enable ? TRUE : FALSE);
    InvalidateCtrlArea(GetSafeHwnd(), IDC_START_NEXT);
}

BOOL CStartDlg::OnInitDialog()
{
    HideWhileBuilding();
    CreatePageFonts();
    InitCompactView();
    InitDetailsControls();

    if (m_productType == SetUp::kProductOpenApi)
        m_startMode = SetUp::CInstallState::GetInstance()->GetOpenAPIMode();
    if (m_productType == SetUp::kProductLanguage || m_upgradeConfig) {
        ShowWindow(GetItem(IDC_START_DETAILS_LINK), SW_HIDE);
        ShowWindow(GetItem(IDC_START_DETAILS_TOGGLE), SW_HIDE);
    }

    m_btnNext.SetButtonType(1);
    EnableNext(m_brandType == SetUp::kBrandDeridade);

    PlaceControl(IDC_START_DETAILS_TOGGLE, 684, 418, 24, 24);
    m_btnDetails.LoadStateImages(IDB_DETAILS_TOGGLE_HOVER, IDB_DETAILS_TOGGLE_PRESSED, IDB_DETAILS_TOGGLE_NORMAL, 0, 0,
                                 RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    m_btnDetails.UseParentBackground(TRUE);
    m_btnDetails.SetBorderVisible(FALSE, TRUE);

    for (int id : {IDC_START_NEXT, IDC_START_NORMAL, IDC_START_SHARED, IDC_START_MIRROR, IDC_START_LICENSE,
                   IDC_START_DETAILS_LINK, IDC_START_UPGRADE_NOTICE, IDC_START_LANGUAGE})
        InvalidateCtrlArea(GetSafeHwnd(), id);

    HWND picture = GetItem(IDC_START_PICTURE);
    SetWindowLongPtrW(picture, GWL_STYLE, GetWindowLongPtrW(picture, GWL_STYLE) | SS_CENTERIMAGE | SS_BITMAP);
    if (m_productBitmap) {
        HANDLE image = LoadImageW(WinUI::CDialogWindow::ResourceModule(), MAKEINTRESOURCEW(m_productBitmap),
                                  IMAGE_BITMAP, 0, 0, 0);
        if (image)
            SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    }

    Pages::SkinCloseButton(m_btnClose);

    ShowCentered(720, 456, true);
    return TRUE;
}

void CStartDlg::InitCompactView()
{
    const CString brand(Base::StringToWString(m_brandName));
    SetControlText(IDC_START_TITLE, Text("installguide", {brand}), g_fontTitle);
    PlaceControl(IDC_START_TITLE, 30, 16, 250, 24);

    m_chkAccept.LoadStateImages(IDB_CHECK_HOVER, IDB_CHECK_CHECKED, IDB_CHECK_NORMAL, 0, 0, RGB(0, 0, 0), RGB(0, 0, 0),
                                RGB(0, 0, 0));
    for (CButtonST* radio : {&m_radNormal, &m_radMirror, &m_radShared})
        radio->LoadStateImages(IDB_RADIO_HOVER, IDB_RADIO_CHECKED, IDB_RADIO_NORMAL, IDB_RADIO_DISABLED, 0,
                               RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    for (CButtonST* browse : {&m_btnBrowseData, &m_btnBrowseProgram}) {
        browse->LoadStateImages(IDB_BROWSE_HOVER, IDB_BROWSE_PRESSED, IDB_BROWSE_NORMAL, 0, 0, RGB(0, 0, 0),
                                RGB(0, 0, 0), RGB(0, 0, 0));
        browse->UseParentBackground(TRUE);
        browse->SetBorderVisible(FALSE, TRUE);
    }

    if (m_brandType == SetUp::kBrandDeridade) {
        // Packages of this brand type show no licence acceptance.
        ShowWindow(GetItem(IDC_START_PICTURE), SW_HIDE);
        PlaceControl(IDC_START_TITLE, 24, 16, 250, 24);
        ShowWindow(GetItem(IDC_START_ACCEPT), SW_HIDE);
        ShowWindow(GetItem(IDC_START_LICENSE), SW_HIDE);
        ShowWindow(GetItem(IDC_START_ACCEPT_TEXT), SW_HIDE);
    }

    PlaceControl(IDC_START_CLOSE, 688, 10, 24, 24);
    PlaceControl(IDC_START_DETAILS_BG, 0, 0, 720, 414);
    ShowWindow(GetItem(IDC_START_DETAILS_BG), SW_HIDE);
    m_chkAccept.SetCheckState(0, TRUE);
    PlaceControl(IDC_START_ACCEPT, 8, 419, 24, 24);
    SetControlText(IDC_START_DETAILS_LINK, Text("CustomInstallationAxZwznoQ"), g_fontText);
    PlaceControl(IDC_START_DETAILS_LINK, 540, 424, 144, 20);

    SetControlText(IDC_START_ACCEPT_TEXT, Text("accept"), g_fontText);
    SetControlText(IDC_START_LICENSE, Text("license"), g_fontText);
    SetControlText(IDC_START_DOT, Text("details"), g_fontText);
    ShowWindow(GetItem(IDC_START_DOT), SW_HIDE);
    if (m_uiLanguage == 1) {
        PlaceControl(IDC_START_ACCEPT_TEXT, 36, 423, 40, 20);
        PlaceControl(IDC_START_LICENSE, 80, 423, 173, 20);
    } else {
        PlaceControl(IDC_START_ACCEPT_TEXT, 36, 423, 142, 20);
        PlaceControl(IDC_START_LICENSE, 181, 423, 190, 20);
    }

    SetControlText(IDC_START_NEXT, Text("InstallThepLnCMJFK"), g_fontBold);
    m_btnNext.SetCaption(Text("InstallThepLnCMJFK"));

    if (!m_upgradeConfig) {
        PlaceControl(IDC_START_NEXT, 230, 305, 270, 32);
        ShowWindow(GetItem(IDC_START_UPGRADE_NOTICE), SW_HIDE);
    } else {
        const CString package(Base::StringToWString(m_upgradeConfig->packageName));
        const CString product(SetUp::CConfigXmlHandler::GetInstance()->MakeDisplayName(m_productType, false));
        const CString notice = Text("QEND-ControlClient.00fb24a2dbdc4b72b2fdac7d3255f4a1.msg", {package, product});
        SetControlText(IDC_START_UPGRADE_NOTICE, notice, g_fontText);
        PlaceControl(IDC_START_UPGRADE_NOTICE, 230, 280, 320, 50);
        ShowWindow(GetItem(IDC_START_UPGRADE_NOTICE), SW_SHOW);
        PlaceControl(IDC_START_NEXT, 230, 350, 270, 32);
        SetUp::CRegeditInfo registry;
        m_programFolder =
            CString(Base::StringToWString(registry.GetInstallLocationByGuid(m_upgradeConfig->updateGuid)));
        for (CButtonST* browse : {&m_btnBrowseData, &m_btnBrowseProgram})
            browse->LoadStateImages(IDB_BROWSE_HOVER, IDB_BROWSE_PRESSED, IDB_BROWSE_LOCKED, 0, 0, RGB(0, 0, 0),
                                    RGB(0, 0, 0), RGB(0, 0, 0));
    }
}

void CStartDlg::InitDetailsControls()
{
    struct Item {
        int id;
        const char* key;
        HFONT font;
        int x, y, w, h;
    };
    const Item items[] = {
        {IDC_START_PARTS_HEADING, "InstallationServiceswYAXQCrP", g_fontLarge, 52, 46, 616, 19},
        {IDC_START_SERVER, nullptr, g_fontOption, 52, 66, 24, 24},
        {IDC_START_SERVER_LABEL, "SystemManagementServDiTRfvpe", g_fontOption, 80, 70, 260, 16},
        {IDC_START_CLIENT, nullptr, g_fontOption, 350, 66, 24, 24},
        {IDC_START_CLIENT_LABEL, "TheClient", g_fontOption, 378, 70, 260, 16},
        {IDC_START_STREAM, nullptr, g_fontOption, 52, 94, 24, 24},
        {IDC_START_STREAM_LABEL, "StreamingServicecJgBHbCC", g_fontOption, 80, 98, 260, 16},
        {IDC_START_DATABASE, nullptr, g_fontOption, 350, 94, 24, 24},
        {IDC_START_DATABASE_LABEL, "QEND-ControlClient.65151674edc14ee5b65d9fd67f4181d0.name", g_fontOption, 378, 98,
         260, 16},
        {IDC_START_TYPE_HEADING, "TheInstallationMode", g_fontLarge, 52, 136, 619, 19},
        {IDC_START_NORMAL, nullptr, g_fontOption, 52, 156, 24, 24},
        {IDC_START_NORMAL_LABEL, "NEW_STRING18", g_fontOption, 83, 160, 179, 19},
        {IDC_START_MIRROR, nullptr, g_fontOption, 274, 156, 24, 24},
        {IDC_START_MIRROR_LABEL, "NEW_STRING17", g_fontOption, 304, 160, 179, 19},
        {IDC_START_SHARED, nullptr, g_fontOption, 483, 156, 24, 24},
        {IDC_START_SHARED_LABEL, "NEW_STRING16", g_fontOption, 514, 160, 179, 19},
        {IDC_START_DATA_HEADING, nullptr, g_fontLarge, 52, 200, 600, 19},
        {IDC_START_LANGUAGE_HEADING, "QEND-ControlClient.663cfa2ff42648e3b79cfd8d2a5c505a.msg", g_fontLarge, 52, 270,
         600, 19},
        {IDC_START_LANGUAGE, nullptr, g_fontLarge, 52, 292, 616, 34},
        {IDC_START_PROGRAM_HEADING, nullptr, g_fontLarge, 52, 338, 600, 19},
    };
    for (const Item& item : items) {
        if (item.key)
            SetControlText(item.id, Text(item.key), item.font);
        else
            SendMessageW(GetItem(item.id), WM_SETFONT, reinterpret_cast<WPARAM>(item.font), TRUE);
        PlaceControl(item.id, item.x, item.y, item.w, item.h);
        ShowWindow(GetItem(item.id), SW_HIDE);
    }
    for (CButtonST* box : {&m_chkServer, &m_chkClient, &m_chkStream, &m_chkDatabase})
        box->LoadStateImages(IDB_OPTION_HOVER, IDB_OPTION_CHECKED, IDB_OPTION_NORMAL, IDB_OPTION_DISABLED, 0,
                             RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    // Placeholders until the free space is written into the headings.
    SetWindowTextW(GetItem(IDC_START_DATA_HEADING), L"Select the database installation location:");
    SetWindowTextW(GetItem(IDC_START_PROGRAM_HEADING), L"Select the program installation location:");

    SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
    HWND combo = GetItem(IDC_START_LANGUAGE);
    for (int number = 0; number < 30; ++number) {
        const CString name = texts->GetLanguageDisplayName(number);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 24);
    const CString own = texts->GetLanguageDisplayName(m_uiLanguage);
    LRESULT index =
        SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(own.c_str()));
    m_cmbLanguage.SelectItem(index == CB_ERR ? 0 : static_cast<int>(index));

    PlaceControl(IDC_START_DATA_BROWSE, 588, 222, 80, 32);
    PlaceControl(IDC_START_PROGRAM_BROWSE, 588, 360, 80, 32);
    ShowWindow(GetItem(IDC_START_DATA_BROWSE), SW_HIDE);
    ShowWindow(GetItem(IDC_START_PROGRAM_BROWSE), SW_HIDE);

    InitFolders();

    LOG("free space of the folders is shown by the details view, which this page does not offer yet");

    m_chkServer.SetCheckState(1, FALSE);
    m_chkStream.SetCheckState(0, FALSE);
    EnableWindow(GetItem(IDC_START_STREAM), FALSE);
    const bool noClient = m_upgradeConfig || SetUp::CModeMgr::GetInstance()->IsAltFullPackage();
    m_chkClient.SetCheckState(noClient ? 0 : 1, FALSE);
    m_chkDatabase.SetCheckState(0, FALSE);
    EnableWindow(GetItem(IDC_START_DATABASE), FALSE);
    m_radNormal.SetCheckState(1, FALSE);
    m_radMirror.SetCheckState(0, FALSE);
    m_radShared.SetCheckState(0, FALSE);
}

void CStartDlg::InitFolders()
{
    const CString brand(Base::StringToWString(m_brandName));
    CString data;
    CString program;
    if (m_upgradeConfig) {
        program = m_programFolder;
        data = m_programFolder + L"\\VRX Servers\\PGData";
    } else {
        data = m_dataFolder + L"\\" + brand;
        if (m_productType != SetUp::kProductSac && m_productType != SetUp::kProductCalderin)
            data += L"\\VRX Servers\\PGData";
        if (m_productType == SetUp::kProductClient && !SetUp::CInstallScope::GetInstance()->IsAllUsers()) {
            wchar_t profile[1024] = {};
            const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, 1024);
            program = CString(length < 1024 ? profile : L"") + L"\\AppData\\Roaming\\" + brand;
        } else {
            program = m_programFolder + L"\\" + brand;
        }
    }
    SetControlText(IDC_START_DATA_EDIT, data, g_fontOption);
    SetControlText(IDC_START_PROGRAM_EDIT, program, g_fontOption);
    PlaceControl(IDC_START_DATA_EDIT, 52, 222, 535, 32);
    PlaceControl(IDC_START_PROGRAM_EDIT, 52, 360, 535, 32);
    for (int id : {IDC_START_DATA_EDIT, IDC_START_PROGRAM_EDIT}) {
        EnableWindow(GetItem(id), FALSE);
        ShowWindow(GetItem(id), SW_HIDE);
        CenterEditText(id);
    }
    m_programFolder = ControlText(IDC_START_PROGRAM_EDIT);
    m_dataFolder = ControlText(IDC_START_DATA_EDIT);
    for (int id : {IDC_START_DATA_EDIT, IDC_START_PROGRAM_EDIT}) {
        HWND edit = GetItem(id);
        SetWindowLongPtrW(edit, GWL_EXSTYLE,
                          GetWindowLongPtrW(edit, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE));
        SetWindowPos(edit, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
}

void CStartDlg::CenterEditText(int id)
{
    HWND edit = GetItem(id);
    RECT rect{};
    GetClientRect(edit, &rect);
    TEXTMETRICW metrics{};
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    const int line = metrics.tmHeight + metrics.tmExternalLeading;
    const int shift = ((rect.bottom - rect.top) - line) / 2;
    rect.left += 3;
    rect.right -= 6;
    OffsetRect(&rect, 0, shift);
    SendMessageW(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&rect));
}

bool CStartDlg::OnCommand(int id, int code, HWND control)
{
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_START_CLOSE: OnBnClickedClose(); return true;
        case IDC_START_ACCEPT: OnBnClickedAccept(); return true;
        case IDC_START_LICENSE: OnBnClickedLicense(); return true;
        case IDC_START_NEXT: OnBnClickedNext(); return true;
        case IDC_START_DETAILS_BG: return true;
        case IDC_START_DETAILS_LINK:
        case IDC_START_DETAILS_TOGGLE:
        case IDC_START_DATA_BROWSE:
        case IDC_START_PROGRAM_BROWSE:
        case IDC_START_SERVER:
        case IDC_START_CLIENT:
        case IDC_START_STREAM:
        case IDC_START_DATABASE:
        case IDC_START_NORMAL:
        case IDC_START_MIRROR:
        case IDC_START_SHARED: LOG("the details view is not available in this build (control %d)", id); return true;
        default: break;
        }
    }
    if (code == EN_CHANGE && (id == IDC_START_DATA_EDIT || id == IDC_START_PROGRAM_EDIT))
        return true;
    if (id == IDOK || id == IDCANCEL)
        return true; // Enter and the system's cancel do not end the page
    return CPageWindow::OnCommand(id, code, control);
}

void CStartDlg::OnBnClickedClose()
{
    CTipCertainDlg box(nullptr);
    box.SetMessageText(Text("cancelinstalltip"));
    if (box.DoModal() == IDOK) {
        LOG("installation cancelled by the user");
        Base::ExitProgram(0);
    }
}

void CStartDlg::OnBnClickedAccept()
{
    EnableNext(m_chkAccept.GetCheckState() != 0);
    if (m_licenseNotShown) {
        m_licenseNotShown = false;
        OnBnClickedLicense();
    }
}

void CStartDlg::OnBnClickedLicense()
{
    m_licenseNotShown = false;
    CLicenseDlg license(m_chkAccept.GetCheckState(), nullptr);
    const bool accepted = RunPage(license, "licence page") == IDOK;
    m_chkAccept.SetCheckState(accepted ? 1 : 0, TRUE);
    EnableNext(accepted);
}

bool CStartDlg::PreInstallCheck()
{
    m_preInstallRefusal = SetUp::kExitSuccess;
    switch (SetUp::PreInstallCheckOf(m_productType)) {
    case SetUp::PreInstallCheck::kFull: return InstallFullClearn();
    case SetUp::PreInstallCheck::kAgentOnly:
        switch (m_productType) {
        case SetUp::kProductAds: return InstallADSClearn();
        case SetUp::kProductSac: return InstallSACClearn();
        default: return InstallOpenAPIClearn();
        }
    case SetUp::PreInstallCheck::kNone: break;
    }
    return true;
}

bool CStartDlg::RefusePreInstall(const CString& message, int exitCode)
{
    m_preInstallRefusal = exitCode;
    if (SetUp::CInstallState::GetInstance()->IsUnattended()) {
        // Nobody would close a box in a run without a user: the refusal is only logged.
        LOG("refused before installing: %s", Base::CStringToString(message).c_str());
        return false;
    }
    CTipDlg box(nullptr);
    box.SetMessageText(message);
    box.DoModal();
    return false;
}

bool CStartDlg::InstallFullClearn()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    CString message;
    int exitCode = SetUp::kExitSuccess;
    SetUp::CTargetExeController lookup("");
    if (!Base::CFileUtils::isX64()) {
        LOG("!Base::CFileUtils::isX64();");
        message = Text("INSTALLSYSERROR");
        exitCode = SetUp::kExitPlatformUnsupported;
    } else if (lookup.GetProcessidFromName(SetUp::kVideoPlayerExeName)) {
        LOG("%s is running.", SetUp::kVideoPlayerExeName);
        message = Text("PleaseTurnOffssDLmlJb", {Base::StringToWString(SetUp::kVideoPlayerExeName)});
        exitCode = SetUp::kExitProgramRunning;
    } else if (engine->IsClientRunning()) {
        LOG("Client is running.");
        message = Text("closeprocesstip", {Base::StringToWString(m_brandName)});
        exitCode = SetUp::kExitProgramRunning;
    } else {
        // The companions and the watchdogs hold nothing the user could lose: they are ended unasked.
        engine->TerminateTuvoPD();
        if (engine->IsAnyWatchDogRunning())
            engine->TerminateWachDog();
    }
    if (message.IsEmpty())
        return true;
    return RefusePreInstall(message, exitCode);
}

bool CStartDlg::InstallADSClearn()
{
    SetUp::CTargetExeController lookup("");
    if (!lookup.GetProcessidFromName(SetUp::kAgentGuiExeName))
        return true;
    LOG("%s is running.", SetUp::kAgentGuiExeName);
    return RefusePreInstall(Text("PleaseCloseTheGuardDiXSGVost"), SetUp::kExitProgramRunning);
}

bool CStartDlg::InstallSACClearn()
{
    return InstallADSClearn();
}

bool CStartDlg::InstallOpenAPIClearn()
{
    return InstallADSClearn();
}

namespace {

// Shows a one-button box with the text of the key; the check that called it then fails.
bool Refuse(const CString& message)
{
    CTipDlg box(nullptr);
    box.SetMessageText(message);
    box.DoModal();
    return false;
}

bool Refuse(const char* key)
{
    return Refuse(Text(key));
}

// Asks whether a folder that is in the way may be cleared (key of the question). Returns true when the
// check may go on: the folder was cleared, or the user chose to keep it; false when the user closed the
// question or the folder could not be cleared (then after the message of failKey).
bool ClearFolderOnRequest(const CString& folder, const char* questionKey, const char* failKey, const char* cancelLine)
{
    CTipCertainDlg box(nullptr);
    box.SetMessageText(Text(questionKey));
    const INT_PTR answer = box.DoModal();
    if (answer == IDOK) {
        // A folder that holds the system or the users' data (a profile's AppData\Roaming, say, for a
        // brand without a name) is never cleared.
        const std::string narrow = Base::CStringToString(folder);
        if (SetUp::IsProtectedFolder(narrow, SetUp::ProtectedSystemFolders())) {
            LOG("refuse to delete folder [%s]", narrow.c_str());
            return Refuse(failKey);
        }
        if (!Base::CFileUtils::delFolder(folder, true) || !Base::CFileUtils::isFolderEmpty(folder))
            return Refuse(failKey);
    } else if (answer == IDCLOSE) {
        LOG("%s", cancelLine);
        return false;
    }
    return true;
}

// The first folder found: the machine-wide uninstall entry of the product type, then the first
// compatible product of that type.
std::string InstalledFolderOf(int productType)
{
    SetUp::CRegeditInfo registry;
    std::string folder = registry.GetInstallLocationHKLM(productType);
    if (folder.empty()) {
        std::string guid;
        if (SetUp::CModeMgr::GetInstance()->FindCompatibleProduct(productType, guid))
            folder = registry.GetInstallLocationByGuid(guid);
    }
    return folder;
}

// The database path that the installed storage service records: the text of DatabaseData/Path
// under the root of its storage file ("" when the file or the element is missing).
std::string StorageDatabasePath(const std::string& programFolder)
{
    const std::string path =
        programFolder + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Storage.xml";
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS || !document.RootElement())
        return std::string();
    const tinyxml2::XMLElement* data = document.RootElement()->FirstChildElement("DatabaseData");
    const tinyxml2::XMLElement* entry = data ? data->FirstChildElement("Path") : nullptr;
    return entry && entry->GetText() ? entry->GetText() : std::string();
}

bool IsOneOf(int value, std::initializer_list<int> values)
{
    for (int v : values)
        if (v == value)
            return true;
    return false;
}

} // namespace

bool CStartDlg::InstallProcess()
{
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    const bool normal = m_radNormal.GetCheckState() != 0;
    const bool mirror = m_radMirror.GetCheckState() != 0;
    const bool shared = m_radShared.GetCheckState() != 0;
    auto installType = [&] {
        int type = SetUp::kInstallTypeNormal;
        if (normal)
            type = SetUp::kInstallTypeNormal;
        if (mirror)
            type = SetUp::kInstallTypeMirrorHotSpare;
        if (shared)
            type = SetUp::kInstallTypeSharedStorageHotSpare;
        return type;
    };

    std::vector<int> parts;
    switch (m_productType) {
    case SetUp::kProductFull:
    case SetUp::kProductVarnetPro:
    case SetUp::kProductVarnetLite:
    case SetUp::kProductWyfeVarnet: {
        const bool server = m_chkServer.GetCheckState() != 0;
        const bool stream = m_chkStream.GetCheckState() != 0;
        // The flags say what this click selects: a click that was refused must not leave its parts
        // selected for the next one.
        mode->SetServerSelected(false);
        mode->SetClientSelected(false);
        mode->SetStreamServerSelected(false);
        mode->SetDatabaseSetSelected(false);
        if (server) {
            parts.push_back(SetUp::kPartPlatformServers);
            mode->SetServerSelected(true);
        }
        if (!SetUp::IsVarnetFamily(m_productType) && !mode->IsAltFullPackage() && m_chkClient.GetCheckState() != 0) {
            parts.push_back(SetUp::kPartClient);
            mode->SetClientSelected(true);
        }
        if (stream) {
            if (Base::CServerManager::GetInstance()->isServiceExist("SYS")) {
                LOG("SYS installed");
                return Refuse(Text("TheSServiceCannotBeIGanDNMfx", {L"SYS"}));
            }
            parts.push_back(SetUp::kPartStreamMediaServer);
            mode->SetStreamServerSelected(true);
        }
        if (m_chkDatabase.GetCheckState() != 0) {
            parts.push_back(SetUp::kPartDatabaseOnly);
            mode->SetDatabaseSetSelected(true);
        }
        if (parts.empty())
            return Refuse("checkcomponenttip");
        if (server && stream)
            return Refuse("ServerorStream");
        mode->SetInstallType(installType());
        break;
    }
    case SetUp::kProductAds: parts.push_back(SetUp::kPartAds); break;
    case SetUp::kProductOpenApi: {
        parts.push_back(SetUp::kPartOpenApi);
        mode->SetInstallType(installType());
        std::string guid;
        if (shared && mode->GetFullInstalledGuid(guid)) {
            SetUp::CRegeditInfo registry;
            if (registry.ReadUninstallValueByGuid("InstallMode", guid, HKEY_LOCAL_MACHINE) == "1")
                state->SetClusterSharePath(
                    registry.ReadUninstallValueByGuid("ClusterSharePath", guid, HKEY_LOCAL_MACHINE));
        }
        break;
    }
    case SetUp::kProductSac:
        parts.push_back(SetUp::kPartStorageAccess);
        mode->SetInstallType(installType());
        if (shared) {
            const CString folder = ControlText(IDC_START_DATA_EDIT);
            state->SetClusterSharePath(Base::WStringToString(folder));
            if (!Base::CFileUtils::isFolderEmpty(folder)) {
                CTipCertainDlg box(nullptr);
                box.SetButtonTexts(Text("Yes"), Text("No"));
                box.SetMessageText(Text("QEND-ControlClient.ccafc4c9cbf04bab83a9b3cb01d80a0d.msg"));
                SetUp::CProcessMgr::GetInstance()->SetSacInstallOption(box.DoModal() == IDOK ? 1 : 0);
            }
        }
        break;
    case SetUp::kProductCalderin: {
        parts.push_back(SetUp::kPartCalderin);
        int type = SetUp::kInstallTypeNormal;
        if (normal)
            type = SetUp::kInstallTypeNormal;
        if (mirror)
            type = SetUp::kInstallTypeMirrorHotSpare;
        mode->SetInstallType(type);
        break;
    }
    case SetUp::kProductLanguage: return true; // the language pack stores nothing here
    default: break;
    }

    LOG("********model: %d", m_startMode);

    if (m_startMode != SetUp::kStartModeOpenApiBeside && m_startMode != SetUp::kStartModeOpenApiBesideSys) {
        m_programFolder = ControlText(IDC_START_PROGRAM_EDIT);
        if (!Base::CFileUtils::IsValidPath(Base::WStringToString(m_programFolder)))
            return Refuse("illegalpathtip");
    }
    if (!IsOneOf(m_startMode,
                 {SetUp::kStartModeOpenApiBesideSys, SetUp::kStartModeProgramFolder, SetUp::kStartModeStorage})) {
        m_dataFolder = ControlText(IDC_START_DATA_EDIT);
        if (shared)
            m_dataFolder += L"\\PGData";
        if (!Base::CFileUtils::IsValidPath(Base::WStringToString(m_dataFolder)))
            return Refuse("illegalpathtip");
    }

    if (m_productType == SetUp::kProductOpenApi &&
        (m_startMode == SetUp::kStartModeOpenApiBeside || m_startMode == SetUp::kStartModeOpenApiBesideSys)) {
        std::string folder = InstalledFolderOf(SetUp::kProductFull);
        if (folder.empty())
            folder = InstalledFolderOf(SetUp::kProductSac);
        if (folder.empty()) {
            LOG("get install path failed!!!");
            return false;
        }
        m_programFolder = CString(Base::StringToWString(folder));
        if (m_startMode == SetUp::kStartModeOpenApiBesideSys) {
            std::string data = StorageDatabasePath(folder);
            if (data.empty())
                data = SetUp::CRegeditInfo().GetDataInstallString(SetUp::kProductFull);
            if (data.empty()) {
                LOG("get database path failed!!!");
                return false;
            }
            m_dataFolder = CString(Base::StringToWString(data));
        }
    }

    if (m_productType == SetUp::kProductSac) {
        std::string folder = InstalledFolderOf(SetUp::kProductOpenApi);
        if (folder.empty())
            folder = InstalledFolderOf(SetUp::kProductFull);
        if (!folder.empty())
            m_programFolder = CString(Base::StringToWString(folder));
    }

    if (!SetUp::CInstallScope::GetInstance()->IsAllUsers()) {
        const CString profile = Base::CFileUtils::GetEnvVariable(Base::kEnvUserProfile);
        // Without a profile folder nothing can lie inside it.
        if (profile.IsEmpty() || m_programFolder.find(profile) == CString::npos)
            return Refuse("NonadministratorInstIMpUgfsM");
    }

    if (!m_upgradeConfig) {
        const CString folder = SetUp::CProcessMgr::GetInstance()->GetInstallDir(m_programFolder);
        if (Base::CFileUtils::IsFileExist(Base::WStringToString(folder)) && !Base::CFileUtils::isFolderEmpty(folder) &&
            !ClearFolderOnRequest(folder, "clearinstalldirtip", "delfolderfailtip", "cancel clear install path..."))
            return false;
    }

    if (IsOneOf(m_startMode, {SetUp::kStartModeFull, SetUp::kStartModeOpenApi, SetUp::kStartModeOpenApiBeside,
                              SetUp::kStartModeAltFull, SetUp::kStartModeVarnet})) {
        m_dataDriveSpace = GetDriveFreeSpaceMB(m_dataFolder);
        if ((mode->IsServerSelected() || m_productType == SetUp::kProductOpenApi) && m_dataDriveSpace < kMinimumFreeMB)
            return Refuse("spacelacktip");
    }
    if (IsOneOf(m_startMode, {SetUp::kStartModeFull, SetUp::kStartModeOpenApi, SetUp::kStartModeProgramFolder,
                              SetUp::kStartModeStorage, SetUp::kStartModeClient, SetUp::kStartModeAltFull,
                              SetUp::kStartModeVarnet})) {
        m_programDriveSpace = GetDriveFreeSpaceMB(m_programFolder);
        if (m_programDriveSpace < kMinimumFreeMB)
            return Refuse("spacelacktip");
    }

    const std::string userData = Base::CFileUtils::GetUserDataDir();
    if (Base::CFileUtils::IsFileExist(userData) &&
        !ClearFolderOnRequest(CString(Base::StringToWString(userData)), "detectuserdatatip", "deluserdatafailtip",
                              "cancel clear userdata path..."))
        return false;

    state->SetInstallPath(m_programFolder);
    state->AddParts(parts);
    if (shared && m_productType != SetUp::kProductOpenApi)
        state->SetClusterSharePath(Base::WStringToString(ControlText(IDC_START_DATA_EDIT)));
    state->SetDBDataPath(Base::WStringToString(m_dataFolder));

    SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
    CString language;
    if (m_startMode == SetUp::kStartModeFull || m_startMode == SetUp::kStartModeAltFull) {
        HWND combo = GetItem(IDC_START_LANGUAGE);
        const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        if (index != CB_ERR) {
            const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
            std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
            text.resize(static_cast<size_t>(length > 0 ? length : 0));
            language = CString(text);
        }
    } else {
        language = texts->GetLanguageDisplayName(m_uiLanguage);
    }
    mode->SetDatabaseCollation(texts->FindLanguage(language));

    LOG("********5555555*********");
    return true;
}

void CStartDlg::OnBnClickedNext()
{
    if (!PreInstallCheck())
        return;
    LOG("********1111111*********");
    if (!InstallProcess())
        return;
    if (m_upgradeConfig) {
        LOG("the database-upgrade check of a cross-product upgrade is not available in this build");
        return;
    }
    // The start page ends once this handler returns; it gives way to the progress page now, as an
    // ended dialog does, and the progress page runs inside this handler.
    OnCancel();
    ShowWindow(GetSafeHwnd(), SW_HIDE);
    RunProgressPage();
}

int CStartDlg::GetDriveFreeSpaceMB(const CString& folder)
{
    if (folder.empty())
        return 0;
    const std::wstring root = std::wstring(1, folder[0]) + L":\\";
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    const double clusterBytes = static_cast<double>(static_cast<unsigned>(sectorsPerCluster * bytesPerSector));
    return static_cast<int>(static_cast<double>(freeClusters) * (clusterBytes / 1073741824.0) * 1024.0);
}

bool CStartDlg::OnPaint()
{
    PaintPageBitmap(GetSafeHwnd(), IDB_START_BACKGROUND);
    return true;
}

HBRUSH CStartDlg::OnCtlColor(HDC dc, HWND control, UINT type)
{
    const int id = GetDlgCtrlID(control);
    switch (id) {
    case IDC_START_TITLE:
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kTitleColour);
        return HollowBrush();
    case IDC_START_ACCEPT_TEXT:
    case IDC_START_DOT:
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kTextColour);
        return HollowBrush();
    case IDC_START_PARTS_HEADING:
    case IDC_START_TYPE_HEADING:
    case IDC_START_DATA_HEADING:
    case IDC_START_PROGRAM_HEADING:
    case IDC_START_LANGUAGE_HEADING:
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kHeadingColour);
        return HollowBrush();
    case IDC_START_CLIENT_LABEL:
    case IDC_START_SERVER_LABEL:
    case IDC_START_STREAM_LABEL:
    case IDC_START_DATABASE_LABEL:
    case IDC_START_MIRROR_LABEL:
    case IDC_START_NORMAL_LABEL:
    case IDC_START_SHARED_LABEL:
    case IDC_START_UPGRADE_NOTICE:
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kOptionColour);
        return HollowBrush();
    case IDC_START_LANGUAGE:
    case IDC_START_DATA_EDIT:
    case IDC_START_PROGRAM_EDIT:
        SetTextColor(dc, kOptionColour);
        SetBkColor(dc, kFieldColour);
        FillAndFrame(control, true);
        return HollowBrush();
    default: break;
    }
    if (type == CTLCOLOR_EDIT && GetParent(control) == GetItem(IDC_START_LANGUAGE)) {
        SetTextColor(dc, kOptionColour);
        FillAndFrame(control, false);
        return HollowBrush();
    }
    if (type == CTLCOLOR_LISTBOX || type == CTLCOLOR_BTN)
        return HollowBrush();
    return nullptr;
}
