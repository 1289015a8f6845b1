/*
 * Builds and drives the page an installation starts from: a compact view with the licence
 * acceptance and the install button, and a details view with parts, install type, folders and
 * collation. The constructor sets default folder roots, OnInitDialog builds both views hidden, and
 * InitFolders turns the roots into full paths. OnCommand sends clicks to their handlers; accepting
 * the licence enables Next, which passes its checks in turn and then runs the progress page inside
 * its own handler. OnPaint draws the background bitmap and OnCtlColor lets the texts show it
 * through.
 */
#include "StartDlg.h"

#include <commctrl.h>

#include <cwchar>

#include "PagePaint.h"
#include "PageRun.h"
#include "PageSkin.h"
#include "PageText.h"
#include "ExitCodes.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "components/PlatformProcesses.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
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
// Used both for filling a field and as the background of its text; the two must stay equal, or the
// text would stand in a box of another shade.
const COLORREF kFieldColour = RGB(0x19, 0x19, 0x19);
const COLORREF kFieldFrameColour = RGB(0x59, 0x59, 0x59);

// A brush that paints nothing, so what the page has already drawn stays visible behind a control.
// It is a stock object and needs no deleting.
HBRUSH HollowBrush()
{
    return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
}

// Fills the control's field and frames it, on the device context the control paints with: only what
// the control is repainting now is filled, so text it does not draw again this time stays.
void FillAndFrame(HDC dc, HWND control, bool frame)
{
    RECT rect{};
    GetClientRect(control, &rect);
    if (!dc)
        return;
    WinUI::FillSolid(dc, rect, kFieldColour);
    if (frame) {
        // The brush is made and deleted on the spot, because this runs at every repaint of a field
        // and a kept handle would add up. FrameRect draws its one-pixel border inside the
        // rectangle.
        HBRUSH brush = CreateSolidBrush(kFieldFrameColour);
        FrameRect(dc, &rect, brush);
        DeleteObject(brush);
    }
}

} // namespace

// Needs no window: it reads the configuration and sets the folder roots. Both folder members hold
// roots without the brand until InitFolders replaces them.
CStartDlg::CStartDlg(HWND parent) : CPageWindow(IDD_START_PAGE, parent, Frame{})
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // The drive is the first letter of the system directory, so "D:\Windows\system32" gives "D".
    // If the call fails, the zeroed buffer stays empty and C is taken.
    const CString drive(system[0] ? CString(system, 1) : CString(L"C"));

    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    m_brandType = config->GetBrandType();
    m_productType = config->GetProductType();
    m_uiLanguage = config->GetLanguageType(true);
    m_brandName = config->GetBrandName();
    // Looked up with find, so that an unknown product type adds no entry to the shared map. It
    // gets 0, for which OnInitDialog loads no picture.
    const auto bitmap = SetUp::g_mapProductBitmap.find(m_productType);
    m_productBitmap = bitmap != SetUp::g_mapProductBitmap.end() ? bitmap->second : 0;

    if (m_productType == SetUp::kProductCalderin) {
        m_programFolder = drive + L":\\Program Files\\Vantrel";
        m_dataFolder = drive + L":\\ProgramData\\Vantrel";
    } else {
        m_programFolder = drive + L":\\Program Files (x86)";
        m_dataFolder = drive + L":\\Program Files (x86)";
    }
    // Keeps the bare root, since m_dataFolder becomes a full path in InitFolders.
    m_defaultDataRoot = m_dataFolder;
}

CStartDlg::~CStartDlg() = default;

// Takes a copy, so later changes to the caller's object do not reach the page; null means no
// upgrade. Call it before the page opens: OnInitDialog and the methods it calls choose texts,
// places and folders by it.
void CStartDlg::SetUpgradeConfig(const std::shared_ptr<SetUp::UpgradeConfig>& config)
{
    m_upgradeConfig = config ? std::make_shared<SetUp::UpgradeConfig>(*config) : nullptr;
}

// Ties the control wrappers to their windows, which the rest of the page counts on. The headings,
// labels and path fields have no wrapper and are reached by their ids.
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

void CStartDlg::EnableNext(bool enable)
{
    EnableWindow(GetItem(IDC_START_NEXT), enable ? TRUE : FALSE);
    InvalidateCtrlArea(GetSafeHwnd(), IDC_START_NEXT);
}

// The order matters. The fonts come first because both builders use them, and InitCompactView
// comes before InitDetailsControls because on an upgrade it sets the program folder that
// InitFolders then reads.
BOOL CStartDlg::OnInitDialog()
{
    HideWhileBuilding();
    CreatePageFonts();
    InitCompactView();
    InitDetailsControls();

    // For the open-API package the start mode comes from the install state; for other products the
    // member keeps the value it has.
    if (m_productType == SetUp::kProductOpenApi)
        m_startMode = SetUp::CInstallState::GetInstance()->GetOpenAPIMode();
    // With the link and the toggle hidden, these installations offer no way into the details view.
    if (m_productType == SetUp::kProductLanguage || m_upgradeConfig) {
        ShowWindow(GetItem(IDC_START_DETAILS_LINK), SW_HIDE);
        ShowWindow(GetItem(IDC_START_DETAILS_TOGGLE), SW_HIDE);
    }

    m_btnNext.SetButtonType(1);
    // Next starts disabled until the licence is accepted. For the brand type whose acceptance
    // controls are hidden it must start enabled, as there is no box to enable it.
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
    // A static control takes a bitmap through STM_SETIMAGE only with the SS_BITMAP style;
    // SS_CENTERIMAGE centres it in the control.
    SetWindowLongPtrW(picture, GWL_STYLE, GetWindowLongPtrW(picture, GWL_STYLE) | SS_CENTERIMAGE | SS_BITMAP);
    if (m_productBitmap) {
        // Zero width and height without a default-size flag load the bitmap in its own size. If
        // loading fails, the page opens without the picture.
        HANDLE image = LoadImageW(WinUI::CDialogWindow::ResourceModule(), MAKEINTRESOURCEW(m_productBitmap),
                                  IMAGE_BITMAP, 0, 0, 0);
        if (image)
            SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    }

    Pages::SkinCloseButton(m_btnClose);

    // Shown last, so the user does not see the controls being moved and hidden.
    ShowCentered(720, 456, true);
    return TRUE;
}

// Sets up what is visible while the details are closed. On an upgrade it also replaces the default
// program folder, so it does more than lay out controls.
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
    // The box starts cleared, which agrees with the disabled Next that OnInitDialog sets.
    m_chkAccept.SetCheckState(0, TRUE);
    PlaceControl(IDC_START_ACCEPT, 8, 419, 24, 24);
    SetControlText(IDC_START_DETAILS_LINK, Text("CustomInstallationAxZwznoQ"), g_fontText);
    PlaceControl(IDC_START_DETAILS_LINK, 540, 424, 144, 20);

    SetControlText(IDC_START_ACCEPT_TEXT, Text("accept"), g_fontText);
    SetControlText(IDC_START_LICENSE, Text("license"), g_fontText);
    SetControlText(IDC_START_DOT, Text("details"), g_fontText);
    ShowWindow(GetItem(IDC_START_DOT), SW_HIDE);
    // The acceptance reads as one line: its text whole (on the test machines' fonts it needs 145 px in
    // English, 42 in Chinese), the licence link right after it.
    if (m_uiLanguage == 1) {
        // The text ends at 36 + 48 = 84 and the link starts at 88. In the other branch the text
        // ends at 36 + 152 = 188 and the link starts at 191. Change a width and its link's
        // position together.
        PlaceControl(IDC_START_ACCEPT_TEXT, 36, 423, 48, 20);
        PlaceControl(IDC_START_LICENSE, 88, 423, 173, 20);
    } else {
        PlaceControl(IDC_START_ACCEPT_TEXT, 36, 423, 152, 20);
        PlaceControl(IDC_START_LICENSE, 191, 423, 190, 20);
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
        // Room for four lines above Next: the names it is filled with make it three or more.
        PlaceControl(IDC_START_UPGRADE_NOTICE, 230, 272, 320, 72);
        ShowWindow(GetItem(IDC_START_UPGRADE_NOTICE), SW_SHOW);
        // The notice ends at 272 + 72 = 344, so Next moves from 305 down to 350 to stay clear of
        // it.
        PlaceControl(IDC_START_NEXT, 230, 350, 270, 32);
        SetUp::CRegeditInfo registry;
        // An upgrade goes into the folder registered for the installed product. That is already a
        // full path, so InitFolders adds no brand to it.
        m_programFolder =
            CString(Base::StringToWString(registry.GetInstallLocationByGuid(m_upgradeConfig->updateGuid)));
        for (CButtonST* browse : {&m_btnBrowseData, &m_btnBrowseProgram})
            browse->LoadStateImages(IDB_BROWSE_HOVER, IDB_BROWSE_PRESSED, IDB_BROWSE_LOCKED, 0, 0, RGB(0, 0, 0),
                                    RGB(0, 0, 0), RGB(0, 0, 0));
    }
}

// Gives the details controls their text, font and default place, and leaves them hidden until the
// view is opened. A start mode may move some of them later through the rectangles of its
// DetailsLayout.
void CStartDlg::InitDetailsControls()
{
    struct Item {
        int id;
        const char* key;
        HFONT font;
        int x, y, w, h;
    };
    // An entry without a key gets only its font: boxes, radios and the list have no caption here,
    // and the two folder headings are written further down. The font handles are copied when the
    // table is built, so the fonts must exist by then.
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

    FillCollationList(m_cmbLanguage, m_uiLanguage);

    // Each button starts at 588, one pixel after its path field ends (52 + 535 = 587), and at the
    // field's height. InitFolders places the fields, so the numbers there must match.
    PlaceControl(IDC_START_DATA_BROWSE, 588, 222, 80, 32);
    PlaceControl(IDC_START_PROGRAM_BROWSE, 588, 360, 80, 32);
    ShowWindow(GetItem(IDC_START_DATA_BROWSE), SW_HIDE);
    ShowWindow(GetItem(IDC_START_PROGRAM_BROWSE), SW_HIDE);

    // The search comes first because InitFolders lets an unfinished installation's folders replace
    // the defaults. The free space is written once the folders are known.
    FindUnfinishedInstallation();
    InitFolders();
    ShowDataPathSpace();
    ShowInstallPathSpace();

    // Starts with the server part chosen, and so with the streaming and database boxes disabled,
    // the same state ApplyPartBoxClick gives for a checked server.
    m_chkServer.SetCheckState(1, FALSE);
    m_chkStream.SetCheckState(0, FALSE);
    EnableWindow(GetItem(IDC_START_STREAM), FALSE);
    // The client is preselected except on an upgrade and for the alternative full package.
    const bool noClient = m_upgradeConfig || SetUp::CModeMgr::GetInstance()->IsAltFullPackage();
    m_chkClient.SetCheckState(noClient ? 0 : 1, FALSE);
    m_chkDatabase.SetCheckState(0, FALSE);
    EnableWindow(GetItem(IDC_START_DATABASE), FALSE);
    m_radNormal.SetCheckState(1, FALSE);
    m_radMirror.SetCheckState(0, FALSE);
    m_radShared.SetCheckState(0, FALSE);
}

// Fills both path fields from one of three sources: the installed product's folder on an upgrade,
// otherwise the default roots with the brand added, and over either of these the folders of an
// installation to be completed. It must run once only, since it replaces the roots it reads.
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
        // For these two product types the database folder stops at the brand; the others get the
        // server's database folder below it.
        if (m_productType != SetUp::kProductSac && m_productType != SetUp::kProductCalderin)
            data += L"\\VRX Servers\\PGData";
        // A client that is not installed for all users goes below the user's own profile instead
        // of the program files folder.
        if (m_productType == SetUp::kProductClient && !SetUp::CInstallScope::GetInstance()->IsAllUsers()) {
            wchar_t profile[1024] = {};
            const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, 1024);
            // A returned length of 1024 or more means that the value did not fit, so the buffer is
            // not used then.
            program = CString(length < 1024 ? profile : L"") + L"\\AppData\\Roaming\\" + brand;
        } else {
            program = m_programFolder + L"\\" + brand;
        }
    }
    // The unfinished installation is continued where it began. Its root is taken whole, without
    // adding the brand, and the database folder is replaced only if one was recorded.
    if (m_completion.completes) {
        program = CString(Base::StringToWString(m_completion.start.root));
        if (!m_completion.start.dataPath.empty())
            data = CString(Base::StringToWString(m_completion.start.dataPath));
    }
    SetControlText(IDC_START_DATA_EDIT, data, g_fontOption);
    SetControlText(IDC_START_PROGRAM_EDIT, program, g_fontOption);
    PlaceControl(IDC_START_DATA_EDIT, 52, 222, 535, 32);
    PlaceControl(IDC_START_PROGRAM_EDIT, 52, 360, 535, 32);
    // The fields are disabled, so no path can be typed into them. CenterEditText measures the
    // field and its font, which is why the texts, fonts and places are set before this loop.
    for (int id : {IDC_START_DATA_EDIT, IDC_START_PROGRAM_EDIT}) {
        EnableWindow(GetItem(id), FALSE);
        ShowWindow(GetItem(id), SW_HIDE);
        CenterEditText(id);
    }
    // From here on both members hold full paths as shown in the fields, no longer roots.
    m_programFolder = ControlText(IDC_START_PROGRAM_EDIT);
    m_dataFolder = ControlText(IDC_START_DATA_EDIT);
    for (int id : {IDC_START_DATA_EDIT, IDC_START_PROGRAM_EDIT}) {
        HWND edit = GetItem(id);
        // The sunken edge is taken off because OnCtlColor draws a flat frame of its own.
        SetWindowLongPtrW(edit, GWL_EXSTYLE,
                          GetWindowLongPtrW(edit, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE));
        // Windows keeps the old frame until it is told to work it out again; SWP_FRAMECHANGED does
        // that, and the other flags leave place, size and order alone.
        SetWindowPos(edit, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
}

// Centres one line of text vertically by moving the edit's formatting rectangle. EM_SETRECT works
// on multiline edits only, so the fields must keep that style in the resource.
void CStartDlg::CenterEditText(int id)
{
    HWND edit = GetItem(id);
    RECT rect{};
    GetClientRect(edit, &rect);
    TEXTMETRICW metrics{};
    HDC dc = GetDC(edit);
    // A fresh device context has the system font selected, so the field's own font is put in
    // before measuring. The old one goes back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    const int line = metrics.tmHeight + metrics.tmExternalLeading;
    // A 32 px high field with a 16 px line gives (32 - 16) / 2 = 8, and the text rectangle moves
    // down by 8 px.
    const int shift = ((rect.bottom - rect.top) - line) / 2;
    rect.left += 3;
    rect.right -= 6;
    OffsetRect(&rect, 0, shift);
    SendMessageW(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&rect));
}

// Returning true means the command is dealt with. BN_CLICKED is 0, so Enter and the system's
// cancel may enter the switch too; they match no case there and reach the IDOK and IDCANCEL test
// below.
bool CStartDlg::OnCommand(int id, int code, HWND control)
{
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_START_CLOSE: OnBnClickedClose(); return true;
        case IDC_START_ACCEPT: OnBnClickedAccept(); return true;
        case IDC_START_LICENSE: OnBnClickedLicense(); return true;
        case IDC_START_NEXT: OnBnClickedNext(); return true;
        // A click on the panel behind the details is taken and does nothing.
        case IDC_START_DETAILS_BG: return true;
        case IDC_START_DETAILS_LINK:
        case IDC_START_DETAILS_TOGGLE: OnBnClickedDetails(); return true;
        case IDC_START_DATA_BROWSE: OnBnClickedBrowseDataPath(); return true;
        case IDC_START_PROGRAM_BROWSE: OnBnClickedBrowseInstallPath(); return true;
        case IDC_START_SERVER: OnBnClickedServerBox(); return true;
        case IDC_START_CLIENT: OnBnClickedClientBox(); return true;
        case IDC_START_STREAM: OnBnClickedStreamBox(); return true;
        case IDC_START_DATABASE: OnBnClickedDatabaseBox(); return true;
        case IDC_START_NORMAL: OnBnClickedNormal(); return true;
        case IDC_START_MIRROR: OnBnClickedMirrorHotSpare(); return true;
        case IDC_START_SHARED: OnBnClickedSharedStorage(); return true;
        default: break;
        }
    }
    if (code == EN_CHANGE && (id == IDC_START_DATA_EDIT || id == IDC_START_PROGRAM_EDIT))
        return true;
    if (id == IDOK || id == IDCANCEL)
        return true; // Enter and the system's cancel do not end the page
    return CPageWindow::OnCommand(id, code, control);
}

// Fills a list with the collation names and selects the one of the interface language. It uses
// only its arguments and the shared texts.
void CStartDlg::FillCollationList(CMyComboBox& list, int uiLanguage)
{
    SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
    HWND combo = list.GetSafeHwnd();
    // Adds the names numbered 0 to 29. The bound must match the languages CCharacterMgr can name.
    for (int number = 0; number < 30; ++number) {
        const CString name = texts->GetLanguageDisplayName(number);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // An index of -1 sets the height of the closed selection field, not that of the list's rows.
    SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 24);
    const CString own = texts->GetLanguageDisplayName(uiLanguage);
    // Searched by its whole name from the top, so the selection is right even if the combo sorts
    // its entries and a row is no longer the language's number.
    const LRESULT index =
        SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(own.c_str()));
    // If the name is not in the list, the first entry is selected, so the list does not start
    // without a choice.
    list.SelectItem(index == CB_ERR ? 0 : static_cast<int>(index));
}

// Asks first; on OK the whole program ends with code 0, and on any other answer the page stays as
// it was.
void CStartDlg::OnBnClickedClose()
{
    CTipCertainDlg box(nullptr);
    box.SetMessageText(Text("cancelinstalltip"));
    if (box.DoModal() == IDOK) {
        LOG("installation cancelled by the user");
        Base::ExitProgram(0);
    }
}

// The check state read here is the one after the click. Clearing the box disables Next again.
void CStartDlg::OnBnClickedAccept()
{
    EnableNext(m_chkAccept.GetCheckState() != 0);
    // The first click also opens the licence page, and its answer then overrides the check just
    // made. The flag is cleared beforehand, so later clicks only switch the box.
    if (m_licenseNotShown) {
        m_licenseNotShown = false;
        OnBnClickedLicense();
    }
}

// The licence page's result decides both the box and Next: IDOK accepts, anything else clears the
// box and disables Next, even if the licence was accepted before. Opening it from the link also
// spares the user the automatic opening at the first click on the box.
void CStartDlg::OnBnClickedLicense()
{
    m_licenseNotShown = false;
    CLicenseDlg license(m_chkAccept.GetCheckState(), nullptr);
    const bool accepted = RunPage(license, "licence page") == IDOK;
    m_chkAccept.SetCheckState(accepted ? 1 : 0, TRUE);
    EnableNext(accepted);
}

// Each step that returns false leaves the page open for another try. The order keeps the steps
// that change something behind the checks, so a refusal comes before any program is ended.
void CStartDlg::OnBnClickedNext()
{
    // A click that comes while the take-over's check runs (the wait box's loop dispatches it) is not
    // a second Install Now.
    if (m_takeOverChecking)
        return;
    if (!PreInstallCheck())
        return;
    LOG("********1111111*********");
    // Over a product of the upgrade list nothing is asked, stored or moved before its database passed.
    if (m_upgradeConfig && !m_takeOverChecked && !CheckTakeOver())
        return;
    if (!InstallProcess())
        return;
    // Over a product of the upgrade list the programs are ended only now, when nothing can refuse any more.
    if (m_upgradeConfig && SetUp::PreInstallCheckOf(m_productType) == SetUp::PreInstallCheck::kFull)
        EndPlatformPrograms();
    // The start page ends once this handler returns; it gives way to the progress page now, as an
    // ended dialog does, and the progress page runs inside this handler.
    OnCancel();
    ShowWindow(GetSafeHwnd(), SW_HIDE);
    RunProgressPage();
}

// Returns whole megabytes, and 0 for an empty folder or a drive that cannot be read. A caller
// cannot tell a full drive from an unreadable one.
int CStartDlg::GetDriveFreeSpaceMB(const CString& folder)
{
    if (folder.empty())
        return 0;
    // Only the first character counts, so "D:\Apps" asks for "D:\" and the folder itself need not
    // exist yet. The path must begin with a drive letter.
    const std::wstring root = std::wstring(1, folder[0]) + L":\\";
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    const double clusterBytes = static_cast<double>(static_cast<unsigned>(sectorsPerCluster * bytesPerSector));
    // Computed in double because the byte count would not fit in 32 bits. With 4096-byte clusters,
    // 2621440 free ones are 10 GB, giving 10240, which FreeSpaceHeading turns into 10GB.
    return static_cast<int>(static_cast<double>(freeClusters) * (clusterBytes / 1073741824.0) * 1024.0);
}

bool CStartDlg::OnPaint()
{
    HWND panel = GetItem(IDC_START_DETAILS_BG);
    if (m_detailsShown && IsWindowVisible(panel)) {
        // The details view's controls lie on its panel: the page paints the panel under them too.
        RECT rect{};
        GetWindowRect(panel, &rect);
        // GetWindowRect gives screen coordinates; mapping two points converts both corners of the
        // rectangle to the page's own.
        MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&rect), 2);
        PaintPageBitmap(GetSafeHwnd(), IDB_START_BACKGROUND, rect, IDB_DETAILS_BACKGROUND);
        return true;
    }
    PaintPageBitmap(GetSafeHwnd(), IDB_START_BACKGROUND);
    return true;
}

// Chooses colours by control id first and by message type after that. The hollow brush keeps
// Windows from erasing the background, so the bitmap from OnPaint shows behind the texts.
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
        // With a hollow brush nothing erases the old text, so the field is filled here before the
        // control draws; otherwise a new path would be drawn over the previous one.
        FillAndFrame(dc, control, true);
        return HollowBrush();
    default: break;
    }
    // The combo's inner edit is a child of the combo and not of the page, so it is recognised by
    // its parent. It gets no frame, because the combo around it has one already.
    if (type == CTLCOLOR_EDIT && GetParent(control) == GetItem(IDC_START_LANGUAGE)) {
        SetTextColor(dc, kOptionColour);
        FillAndFrame(dc, control, false);
        return HollowBrush();
    }
    if (type == CTLCOLOR_LISTBOX || type == CTLCOLOR_BTN)
        return HollowBrush();
    return nullptr;
}
