// The maintenance page's window: its controls, what they show by product type and installed parts, the
// radios' and part boxes' rules, the database folder chooser and its free-space line.
#include "SecondInstallDlg.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include "PagePaint.h"
#include "PageSkin.h"
#include "PageText.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/ModeMgr.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "engine/ProcessMgr.h"
#include "pages/StartDlg.h"
#include "res/pages/MaintenanceIds.h"
#include "winui/Gdi.h"

using Pages::Text;

namespace {

// OnCtlColor picks one of these greys by control id, as the labels have no colour of their own.
const COLORREF kTitleColour = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kDimColour = RGB(0x66, 0x66, 0x66);
const COLORREF kTextColour = RGB(0xB3, 0xB3, 0xB3);
const COLORREF kPartDisabledColour = RGB(0x71, 0x71, 0x71);
// The edit uses this one value twice, as the background behind its text and as the fill of its
// whole client area. The two must stay equal, or the text would stand in a box of another shade.
const COLORREF kFieldColour = RGB(0x59, 0x59, 0x59);

// A control given this brush has no background painted by it, so the page's bitmap can show
// through behind the text. It is a stock object, shared by the whole system, so callers need not
// delete it.
HBRUSH HollowBrush()
{
    return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
}

const int kActionRadios[] = {IDC_MAINT_MODIFY, IDC_MAINT_REPAIR, IDC_MAINT_REMOVE};

} // namespace

// Only configuration values are read here, since no control exists yet. initialModify is kept for
// OnInitDialog, which checks Modify when it is true and Remove when it is false; Repair is never
// the first choice.
CSecondInstallDlg::CSecondInstallDlg(bool initialModify, HWND parent)
    : CPageWindow(IDD_MAINTENANCE_PAGE, parent, Frame{}), m_initialModify(initialModify)
{
    LoadConfigValues();
}

// m_tips holds plain owning pointers filled by AddTip, so each tooltip is released here exactly
// once.
CSecondInstallDlg::~CSecondInstallDlg()
{
    for (WinUI::CToolTip* tip : m_tips)
        delete tip;
}

void CSecondInstallDlg::LoadConfigValues()
{
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    m_brandType = config->GetBrandType();
    m_productType = config->GetProductType();
    m_uiLanguage = config->GetLanguageType(true);
    m_brandName = Base::StringToWString(config->GetBrandName());
    m_version = Base::StringToWString(config->GetVersion());
    // A product type without an entry in the map gives 0, which OnInitDialog takes as "no picture"
    // and then loads nothing.
    const auto bitmap = SetUp::g_mapProductBitmap.find(m_productType);
    m_productBitmap = bitmap != SetUp::g_mapProductBitmap.end() ? bitmap->second : 0;
}

// OnInitDialog sets check states, images and captions through these members, so they have to be
// attached before it runs.
void CSecondInstallDlg::BindControls()
{
    HWND page = GetSafeHwnd();
    m_btnNext.Attach(page, IDC_MAINT_NEXT);
    m_btnCancel.Attach(page, IDC_MAINT_CANCEL);
    m_btnClose.Attach(page, IDC_MAINT_CLOSE);
    m_radModify.Attach(page, IDC_MAINT_MODIFY);
    m_radRepair.Attach(page, IDC_MAINT_REPAIR);
    m_radRemove.Attach(page, IDC_MAINT_REMOVE);
    m_chkServer.Attach(page, IDC_MAINT_SERVER);
    m_chkClient.Attach(page, IDC_MAINT_CLIENT);
    m_chkStream.Attach(page, IDC_MAINT_STREAM);
    m_chkDatabaseSet.Attach(page, IDC_MAINT_DATABASE_SET);
    m_btnBrowse.Attach(page, IDC_MAINT_DATA_BROWSE);
    m_cmbCollation.Attach(page, IDC_MAINT_COLLATION);
}

// Makes one tooltip for one control, up to 300 pixels wide and shown for at most 10 seconds. The
// page relays its messages to the tooltip, so the object has to live as long as the page does.
void CSecondInstallDlg::AddTip(int id, const CString& text)
{
    auto* tip = new WinUI::CToolTip();
    // Stored before Create is tried, so that the destructor also frees a tooltip whose window
    // could not be made. Such a control simply goes without a tip.
    m_tips.push_back(tip);
    if (!tip->Create(GetSafeHwnd(), TTS_ALWAYSTIP))
        return;
    tip->SetMaxTipWidth(300);
    tip->SetDelayTime(TTDT_AUTOPOP, 10000);
    tip->AddTool(GetItem(id), text);
    tip->Activate(true);
    AddRelayedToolTip(tip);
}

BOOL CSecondInstallDlg::OnInitDialog()
{
    // The page stays hidden until ShowCentered at the end, so the user does not see controls being
    // moved and hidden. The fonts come next because InitTexts already hands them to the labels.
    HideWhileBuilding();
    CreatePageFonts();
    InitTexts();
    InitCollationList();

    // EnablePartBoxes has to run before ShowInstalledParts. With Modify it enables all three part
    // boxes, and ShowInstalledParts then disables the one that an installed part excludes; the
    // other way round that exclusion would be lost.
    if (m_initialModify) {
        CheckOnly(IDC_MAINT_MODIFY);
        EnablePartBoxes(true);
    } else {
        CheckOnly(IDC_MAINT_REMOVE);
        EnablePartBoxes(false);
    }
    // Must also come before LayoutActions, which passes m_serverInstalled to the layout; the flag
    // is set in this call.
    ShowInstalledParts();

    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    // The offer has three outcomes: no layout for this product type, where LayoutActions is
    // skipped and the controls keep their places from the template, or a layout with or without
    // the Modify action.
    const Pages::ModifyOffer offer =
        Pages::ModifyOfferOf(m_productType, modes->IsAltFullPackage(), modes->IsDBServiceManagerInstalled());
    if (offer == Pages::ModifyOffer::kNoLayout)
        LOG("product type %d: the maintenance page keeps its template's layout", m_productType);
    else
        LayoutActions(offer == Pages::ModifyOffer::kOffered);

    // Unlike the radios, the part boxes get pictures for the disabled state, both clear and
    // checked, because Repair and Remove lock them while they go on showing what is installed.
    for (CButtonST* box : {&m_chkServer, &m_chkClient, &m_chkStream, &m_chkDatabaseSet})
        box->LoadStateImages(IDB_MAINT_BOX_HOVER, IDB_MAINT_BOX_CHECKED, IDB_MAINT_BOX_NORMAL, IDB_MAINT_BOX_DISABLED,
                             IDB_MAINT_BOX_DISABLED_CHECKED, RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    SetControlText(IDC_MAINT_PARTS_HEADING, Text("InstallationServiceswYAXQCrP"), g_fontText);

    // The order matters: UpdateFreeSpaceText replaces an empty m_dataPath with the default folder,
    // and only then is the path written into the edit.
    m_dataPath = CString(Base::StringToWString(SetUp::CProcessMgr::GetInstance()->GetDataPath()));
    UpdateFreeSpaceText();
    // The folder can be chosen only for a server part that is being added, so the browse button
    // starts locked, with its disabled picture to match. OnBnClickedServerPart unlocks it.
    EnableWindow(GetItem(IDC_MAINT_DATA_BROWSE), FALSE);
    EnableWindow(GetItem(IDC_MAINT_DATA_EDIT), FALSE);
    SetControlText(IDC_MAINT_DATA_EDIT, m_dataPath, g_fontOption);
    SkinBrowseButton(false);
    m_btnBrowse.UseParentBackground(TRUE);
    m_btnBrowse.SetBorderVisible(FALSE, TRUE);
    {
        // The path stands in the middle of the edit's height, 3 pixels from its left edge.
        HWND edit = GetItem(IDC_MAINT_DATA_EDIT);
        RECT rect{};
        GetClientRect(edit, &rect);
        TEXTMETRICW metrics{};
        HDC dc = GetDC(edit);
        // The text is measured in the edit's own font, so this block has to follow the call that
        // gives the edit its font. The former font is selected back before the DC is released.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
        // Half of the height that the text line leaves over. With a client height of 24 and a line
        // of 16 the shift is 4, so the rectangle's top moves from 0 to 4 and the line has 4 pixels
        // above and below it.
        const int shift = ((rect.bottom - rect.top) - (metrics.tmHeight + metrics.tmExternalLeading)) / 2;
        rect.left += 3;
        OffsetRect(&rect, 0, shift);
        // Windows honours EM_SETRECT only for a multiline edit; a single-line one ignores the
        // message and keeps its text where it was.
        SendMessageW(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    }

    SetControlText(IDC_MAINT_NEXT, Text("nextstep"), g_fontBold);
    m_btnNext.SetCaption(Text("nextstep"));
    m_btnNext.SetButtonType(1);
    PlaceControl(IDC_MAINT_NEXT, 487, 395, 96, 32);
    SetControlText(IDC_MAINT_CANCEL, Text("cancel"), g_fontBold);
    m_btnCancel.SetCaption(Text("cancel"));
    m_btnCancel.SetButtonType(0);
    PlaceControl(IDC_MAINT_CANCEL, 595, 395, 96, 32);

    HWND picture = GetItem(IDC_MAINT_PICTURE);
    // A static control takes a bitmap through STM_SETIMAGE only when it has the SS_BITMAP style,
    // so the style is added before the image is sent.
    SetWindowLongPtrW(picture, GWL_STYLE, GetWindowLongPtrW(picture, GWL_STYLE) | SS_CENTERIMAGE | SS_BITMAP);
    if (m_productBitmap) {
        HANDLE image = LoadImageW(WinUI::CDialogWindow::ResourceModule(), MAKEINTRESOURCEW(m_productBitmap),
                                  IMAGE_BITMAP, 0, 0, 0);
        if (image)
            SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    }
    Pages::SkinCloseButton(m_btnClose);
    LOG("maintenance page: product type %d, %s checked", m_productType, m_initialModify ? "Modify" : "Remove");
    ShowCentered(720, 456, true);
    return TRUE;
}

void CSecondInstallDlg::InitTexts()
{
    SetControlText(IDC_MAINT_TITLE, Text("installguide", {m_brandName}), g_fontTitle);
    // Without a picture the title takes the picture's place at x 24. With one it starts at 56: 24
    // for the margin, 24 for the picture and a gap of 8.
    if (m_brandType == SetUp::kBrandDeridade) {
        ShowWindow(GetItem(IDC_MAINT_PICTURE), SW_HIDE);
        PlaceControl(IDC_MAINT_TITLE, 24, 16, 250, 24);
    } else {
        PlaceControl(IDC_MAINT_PICTURE, 24, 16, 24, 24);
        PlaceControl(IDC_MAINT_TITLE, 56, 16, 250, 24);
    }
    // The heading says it all: the title and the logo stay hidden on this page.
    ShowWindow(GetItem(IDC_MAINT_PICTURE), SW_HIDE);
    ShowWindow(GetItem(IDC_MAINT_TITLE), SW_HIDE);
    PlaceControl(IDC_MAINT_CLOSE, 688, 10, 24, 24);

    // The two zeros stand where the part boxes pass their disabled pictures: the page changes
    // which radio is checked but does not disable the radios themselves.
    for (CButtonST* radio : {&m_radModify, &m_radRepair, &m_radRemove})
        radio->LoadStateImages(IDB_MAINT_RADIO_HOVER, IDB_MAINT_RADIO_CHECKED, IDB_MAINT_RADIO_NORMAL, 0, 0,
                               RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    SetControlText(IDC_MAINT_MODIFY_LABEL, Text("NEW_STRING13"), g_fontText);
    SetControlText(IDC_MAINT_REPAIR_LABEL, Text("NEW_STRING14"), g_fontText);
    SetControlText(IDC_MAINT_REMOVE_LABEL, Text("NEW_STRING15"), g_fontText);
    SetControlText(IDC_MAINT_SERVER_LABEL, Text("ZirkServer"), g_fontText);
    SetControlText(IDC_MAINT_CLIENT_LABEL, Text("ZirkClent"), g_fontText);
    SetControlText(IDC_MAINT_STREAM_LABEL, Text("ZirkStream"), g_fontText);
    ShowWindow(GetItem(IDC_MAINT_DATABASE_SET), SW_HIDE);
    ShowWindow(GetItem(IDC_MAINT_SPARE), SW_HIDE);
    SetControlText(IDC_MAINT_COLLATION_LABEL, Text("QEND-ControlClient.663cfa2ff42648e3b79cfd8d2a5c505a.msg"),
                   g_fontText);
    // The collation controls start hidden, and the list also disabled. LayoutActions shows them
    // together with the database folder when the layout has one, while enabling the list is left
    // to OnBnClickedServerPart.
    ShowWindow(GetItem(IDC_MAINT_COLLATION_LABEL), SW_HIDE);
    SendMessageW(GetItem(IDC_MAINT_COLLATION), WM_SETFONT, reinterpret_cast<WPARAM>(g_fontLarge), TRUE);
    ShowWindow(GetItem(IDC_MAINT_COLLATION), SW_HIDE);
    EnableWindow(GetItem(IDC_MAINT_COLLATION), FALSE);

    const CString heading = Text("secondinstallguide", {m_brandName, m_version});
    SetControlText(IDC_MAINT_HEADING, heading, g_fontTitle);
    PlaceControl(IDC_MAINT_HEADING, 90, 70, 500, 20);
    // The tip repeats the heading, which is built from the brand name and version and may be
    // longer than its 500 pixels.
    AddTip(IDC_MAINT_HEADING, heading);
    const CString details = Text("secondinstalldetails");
    SetControlText(IDC_MAINT_SUBHEADING, details, g_fontText);
    PlaceControl(IDC_MAINT_SUBHEADING, 90, 91, 500, 20);
    AddTip(IDC_MAINT_SUBHEADING, details);
}

void CSecondInstallDlg::InitCollationList()
{
    // The start page's list.
    CStartDlg::FillCollationList(m_cmbCollation, m_uiLanguage);
}

// Applies a computed layout in two steps: first every rectangle is placed, then each action and
// part box is shown or hidden. Positions and visibility both come from Pages::MaintenanceLayoutOf,
// so a change for one product type belongs there.
void CSecondInstallDlg::LayoutActions(bool modifyOffered)
{
    const Pages::MaintenanceLayout layout = Pages::MaintenanceLayoutOf(m_productType, modifyOffered, m_serverInstalled);
    for (const Pages::ControlRect& rect : layout.rects)
        PlaceControl(rect.id, rect.x, rect.y, rect.w, rect.h);
    struct Action {
        Pages::ActionLine line;
        int radio, label, lineId;
        const char* description;
    };
    // Ties each action's line in the layout to its three controls and its description, so that
    // radio, label and description always appear or vanish together.
    const Action actions[] = {
        {layout.modify, IDC_MAINT_MODIFY, IDC_MAINT_MODIFY_LABEL, IDC_MAINT_MODIFY_LINE, "AddOrRemoveTheCurrenGnxXRQhO"},
        {layout.repair, IDC_MAINT_REPAIR, IDC_MAINT_REPAIR_LABEL, IDC_MAINT_REPAIR_LINE, "ReinstallAllFunctionHDavfYPN"},
        {layout.remove, IDC_MAINT_REMOVE, IDC_MAINT_REMOVE_LABEL, IDC_MAINT_REMOVE_LINE, "RemoveAllInstalledFugiViMDdg"},
    };
    for (const Action& action : actions) {
        const int show = action.line.shown ? SW_SHOW : SW_HIDE;
        for (int id : {action.radio, action.label, action.lineId})
            ShowWindow(GetItem(id), show);
        // A hidden action gets neither text nor a tooltip. The number of a shown one is taken from
        // the layout, not from its position in this table.
        if (!action.line.shown)
            continue;
        const CString line = Pages::NumberedLine(action.line.number, Text(action.description));
        SetControlText(action.lineId, line, g_fontText);
        AddTip(action.lineId, line);
    }
    const auto showBox = [this](bool shown, int box, int label) {
        ShowWindow(GetItem(box), shown ? SW_SHOW : SW_HIDE);
        ShowWindow(GetItem(label), shown ? SW_SHOW : SW_HIDE);
    };
    showBox(layout.serverBoxShown, IDC_MAINT_SERVER, IDC_MAINT_SERVER_LABEL);
    showBox(layout.clientBoxShown, IDC_MAINT_CLIENT, IDC_MAINT_CLIENT_LABEL);
    showBox(layout.streamBoxShown, IDC_MAINT_STREAM, IDC_MAINT_STREAM_LABEL);
    for (int id : {IDC_MAINT_DATA_LINE, IDC_MAINT_DATA_EDIT, IDC_MAINT_DATA_BROWSE, IDC_MAINT_COLLATION_LABEL,
                   IDC_MAINT_COLLATION})
        ShowWindow(GetItem(id), layout.dataFolderShown ? SW_SHOW : SW_HIDE);
    ShowWindow(GetItem(IDC_MAINT_PARTS_HEADING), SW_HIDE);
}

// Brings the boxes back to what is installed. It also runs on each click on Modify, so ticks the
// user has set or cleared are dropped then. Part codes without a box here are ignored.
void CSecondInstallDlg::ShowInstalledParts()
{
    m_chkServer.SetCheckState(0, TRUE);
    m_chkClient.SetCheckState(0, TRUE);
    m_chkStream.SetCheckState(0, TRUE);
    for (int part : SetUp::CProcessMgr::GetInstance()->GetInstalledParts()) {
        switch (part) {
        case SetUp::kPartPlatformServers:
            // Set here and not cleared in this method. It tells an installed server part from one
            // the user has just ticked, and only the latter may have its database folder chosen.
            m_serverInstalled = true;
            m_chkServer.SetCheckState(1, TRUE);
            // Servers and stream server cannot be combined, so an installed one locks the other's
            // box. With servers and client installed, both of these are ticked, the stream box is
            // disabled and the server box stays usable.
            EnableWindow(GetItem(IDC_MAINT_STREAM), FALSE);
            break;
        case SetUp::kPartStreamMediaServer:
            m_chkStream.SetCheckState(1, TRUE);
            EnableWindow(GetItem(IDC_MAINT_SERVER), FALSE);
            break;
        case SetUp::kPartClient: m_chkClient.SetCheckState(1, TRUE); break;
        default: break;
        }
    }
}

// Switches the three boxes as a group without regard to which parts exclude each other. A caller
// that enables them therefore has to call ShowInstalledParts afterwards.
void CSecondInstallDlg::EnablePartBoxes(bool enable)
{
    // OnCtlColor reads this flag for the colour of the part labels. It has to be set before the
    // labels are invalidated below, or they could be repainted in the old colour.
    m_partsEnabled = enable;
    for (int id : {IDC_MAINT_SERVER, IDC_MAINT_CLIENT, IDC_MAINT_STREAM})
        EnableWindow(GetItem(id), enable ? TRUE : FALSE);
    // The database box stays disabled whichever value is passed.
    EnableWindow(GetItem(IDC_MAINT_DATABASE_SET), FALSE);
    for (int id : {IDC_MAINT_MODIFY, IDC_MAINT_REPAIR, IDC_MAINT_REMOVE, IDC_MAINT_SERVER, IDC_MAINT_CLIENT,
                   IDC_MAINT_STREAM, IDC_MAINT_DATABASE_SET, IDC_MAINT_SERVER_LABEL, IDC_MAINT_CLIENT_LABEL,
                   IDC_MAINT_STREAM_LABEL})
        InvalidateCtrlArea(GetSafeHwnd(), id);
}

void CSecondInstallDlg::UpdateFreeSpaceText()
{
    // With no folder known yet, a default is built on the system drive. If the system directory
    // reads C:\Windows\system32 the letter is C; if the call fails the buffer stays zeroed and C
    // is used as well.
    if (m_dataPath.empty()) {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        m_dataPath = Pages::DefaultMaintenanceDataPath(system[0] ? system[0] : L'C', m_brandName);
    }
    // The same reading as the start page's headings: whole GB, 0 for a drive that cannot be measured.
    const int freeMB = CStartDlg::GetDriveFreeSpaceMB(m_dataPath);
    const CString line =
        Pages::FreeSpaceHeading(Text("SelectTheDatabaseInsWrBLsOw"), Text("FreeSpace"), freeMB);
    SetControlText(IDC_MAINT_DATA_LINE, line, g_fontText);
    InvalidateCtrlArea(GetSafeHwnd(), IDC_MAINT_DATA_LINE);
}

// Changes the pictures only. Callers pair it with EnableWindow on the same button, since otherwise
// the look and the real state would differ. When locked, the disabled picture fills the hover,
// pressed and normal slots alike.
void CSecondInstallDlg::SkinBrowseButton(bool enabled)
{
    if (enabled)
        m_btnBrowse.LoadStateImages(IDB_MAINT_BROWSE_HOVER, IDB_MAINT_BROWSE_PRESSED, IDB_MAINT_BROWSE_NORMAL, 0, 0,
                                    RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    else
        m_btnBrowse.LoadStateImages(IDB_MAINT_BROWSE_DISABLED, IDB_MAINT_BROWSE_DISABLED, IDB_MAINT_BROWSE_DISABLED, 0,
                                    0, RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    InvalidateCtrlArea(GetSafeHwnd(), IDC_MAINT_DATA_BROWSE);
}

void CSecondInstallDlg::EnableNextButton(bool enable)
{
    EnableWindow(GetItem(IDC_MAINT_NEXT), enable ? TRUE : FALSE);
    InvalidateCtrlArea(GetSafeHwnd(), IDC_MAINT_NEXT);
}

// Close and Cancel lead to the same handler, so they are locked and unlocked as a pair; leaving
// one enabled would keep that way out open.
void CSecondInstallDlg::EnableCloseButtons(bool enable)
{
    for (int id : {IDC_MAINT_CLOSE, IDC_MAINT_CANCEL}) {
        EnableWindow(GetItem(id), enable ? TRUE : FALSE);
        InvalidateCtrlArea(GetSafeHwnd(), id);
    }
}

bool CSecondInstallDlg::OnCommand(int id, int code, HWND control)
{
    // The Next and Cancel buttons also send their release as a message of their own; the page acts on
    // the click alone, so that one click is one action.
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_MAINT_CLOSE:
        case IDC_MAINT_CANCEL: OnBnClickedClose(); return true;
        case IDC_MAINT_NEXT: OnBnClickedNext(); return true;
        case IDC_MAINT_MODIFY: OnBnClickedModify(); return true;
        case IDC_MAINT_REPAIR: OnBnClickedRepair(); return true;
        case IDC_MAINT_REMOVE: OnBnClickedRemove(); return true;
        // The client box has no case of its own: it excludes no other part and has no folder, so
        // its click needs nothing beyond the box's own change of state.
        case IDC_MAINT_SERVER: OnBnClickedServerPart(); return true;
        case IDC_MAINT_STREAM:
        case IDC_MAINT_DATABASE_SET: OnBnClickedStreamPart(); return true;
        case IDC_MAINT_DATA_BROWSE: OnBnClickedBrowseDataPath(); return true;
        default: break;
        }
    }
    if (code == EN_CHANGE && id == IDC_MAINT_DATA_EDIT) {
        // The edit's background is filled by hand in OnCtlColor, so the whole field is repainted
        // after a change to keep remains of the former text from showing.
        InvalidateCtrlArea(GetSafeHwnd(), IDC_MAINT_DATA_EDIT);
        return true;
    }
    if (id == IDOK || id == IDCANCEL)
        return true; // Enter and the system's cancel do not end the page
    return CPageWindow::OnCommand(id, code, control);
}

// Asks first, and any answer but OK leaves the page as it was. A confirmed cancel ends the whole
// program with exit code 0.
void CSecondInstallDlg::OnBnClickedClose()
{
    CTipCertainDlg box(nullptr);
    box.SetMessageText(Text("cancelinstalltip"));
    if (box.DoModal() == IDOK) {
        LOG("maintenance cancelled by the user");
        Base::ExitProgram(0);
    }
}

// Sets all three states, the clicked radio's included, because the pictured buttons toggle
// themselves on a click. A second click on the checked radio would otherwise leave no action
// chosen.
void CSecondInstallDlg::CheckOnly(int radio)
{
    m_radModify.SetCheckState(radio == IDC_MAINT_MODIFY ? 1 : 0, TRUE);
    m_radRepair.SetCheckState(radio == IDC_MAINT_REPAIR ? 1 : 0, TRUE);
    m_radRemove.SetCheckState(radio == IDC_MAINT_REMOVE ? 1 : 0, TRUE);
}

void CSecondInstallDlg::OnBnClickedModify()
{
    CheckOnly(IDC_MAINT_MODIFY);
    if (m_chkServer.GetCheckState())
        OnBnClickedServerPart();
    // All boxes are enabled first, then ShowInstalledParts resets the ticks and locks the excluded
    // box again. Swapping the two calls would let servers and stream server be ticked together.
    EnablePartBoxes(true);
    ShowInstalledParts();
}

// Repair works on the parts already there, so everything that belongs to a choice of parts is
// locked: the boxes, the folder and the collation. The ticks stay as they are.
void CSecondInstallDlg::OnBnClickedRepair()
{
    CheckOnly(IDC_MAINT_REPAIR);
    EnableWindow(GetItem(IDC_MAINT_DATA_BROWSE), FALSE);
    SkinBrowseButton(false);
    EnableWindow(GetItem(IDC_MAINT_COLLATION), FALSE);
    EnablePartBoxes(false);
}

// Locks the same controls as Repair does. Going back to Modify enables the boxes again.
void CSecondInstallDlg::OnBnClickedRemove()
{
    CheckOnly(IDC_MAINT_REMOVE);
    EnableWindow(GetItem(IDC_MAINT_DATA_BROWSE), FALSE);
    SkinBrowseButton(false);
    EnableWindow(GetItem(IDC_MAINT_COLLATION), FALSE);
    EnablePartBoxes(false);
}

void CSecondInstallDlg::OnBnClickedServerPart()
{
    // The servers and the stream server exclude each other; an added server part's database folder
    // and collation become choosable.
    const bool checked = m_chkServer.GetCheckState() != 0;
    EnableWindow(GetItem(IDC_MAINT_STREAM), checked ? FALSE : TRUE);
    // Ticked and not yet installed: folder and collation open. Ticked and already installed: they
    // stay locked, because that database folder exists. Not ticked: they are locked and the stream
    // box is free again.
    const bool choosable = checked && !m_serverInstalled;
    EnableWindow(GetItem(IDC_MAINT_DATA_BROWSE), choosable ? TRUE : FALSE);
    SkinBrowseButton(choosable);
    EnableWindow(GetItem(IDC_MAINT_COLLATION), choosable ? TRUE : FALSE);
    InvalidateCtrlArea(GetSafeHwnd(), IDC_MAINT_COLLATION);
}

// The other half of the exclusion in OnBnClickedServerPart: a ticked stream box locks the server
// box and clearing it frees the server box. The folder controls are not touched.
void CSecondInstallDlg::OnBnClickedStreamPart()
{
    EnableWindow(GetItem(IDC_MAINT_SERVER), m_chkStream.GetCheckState() ? FALSE : TRUE);
    InvalidateCtrlArea(GetSafeHwnd(), IDC_MAINT_SERVER);
}

void CSecondInstallDlg::OnBnClickedBrowseDataPath()
{
    CString chosen;
    // Closing the chooser without a folder changes nothing.
    if (!CStartDlg::ChooseFolderWithBrowser(GetSafeHwnd(), chosen))
        return;
    // The result is empty when the folder is refused. The user is then told, and the page and the
    // process manager both keep the former path.
    const CString path = Pages::MaintenanceDataPathOf(chosen, m_brandName);
    if (path.empty()) {
        // The folder goes into the database's command lines: it must keep to the path rule.
        LOG("the chosen database folder [%s] breaks the path rule", Base::CStringToString(chosen).c_str());
        CTipDlg box(nullptr);
        box.SetMessageText(Text("illegalpathtip"));
        box.DoModal();
        return;
    }
    // Set before UpdateFreeSpaceText, which measures the drive of m_dataPath; the other order
    // would show the space of the former drive. The process manager is given the same path, the
    // one OnInitDialog reads at the start.
    m_dataPath = path;
    SetControlText(IDC_MAINT_DATA_EDIT, m_dataPath, nullptr);
    SetUp::CProcessMgr::GetInstance()->SetDataPath(Base::CStringToString(m_dataPath));
    LOG("database folder chosen: %s", Base::CStringToString(m_dataPath).c_str());
    UpdateFreeSpaceText();
    InvalidateCtrlArea(GetSafeHwnd(), IDC_MAINT_DATA_EDIT);
}

bool CSecondInstallDlg::OnPaint()
{
    PaintPageBitmap(GetSafeHwnd(), IDB_MAINT_BACKGROUND);
    return true;
}

// Chooses text colour and background by control id first and by control type only for the rest.
// Each label is drawn transparently with a hollow brush, so that the bitmap from OnPaint stays
// visible behind it.
HBRUSH CSecondInstallDlg::OnCtlColor(HDC dc, HWND control, UINT type)
{
    const int id = GetDlgCtrlID(control);
    switch (id) {
    case IDC_MAINT_TITLE:
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kTitleColour);
        return HollowBrush();
    case IDC_MAINT_DATA_LINE:
    case IDC_MAINT_PARTS_HEADING:
    case IDC_MAINT_COLLATION_LABEL:
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kDimColour);
        return HollowBrush();
    case IDC_MAINT_HEADING:
    case IDC_MAINT_SUBHEADING:
    case IDC_MAINT_MODIFY_LABEL:
    case IDC_MAINT_REPAIR_LABEL:
    case IDC_MAINT_REMOVE_LABEL:
    case IDC_MAINT_MODIFY_LINE:
    case IDC_MAINT_REPAIR_LINE:
    case IDC_MAINT_REMOVE_LINE:
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kTextColour);
        return HollowBrush();
    case IDC_MAINT_SERVER_LABEL:
    case IDC_MAINT_CLIENT_LABEL:
    case IDC_MAINT_STREAM_LABEL:
        SetBkMode(dc, TRANSPARENT);
        // The colour follows the group, not the single box: while Modify is active, the label of a
        // box locked by the exclusion keeps the normal text colour.
        SetTextColor(dc, m_partsEnabled ? kTextColour : kPartDisabledColour);
        return HollowBrush();
    case IDC_MAINT_DATA_EDIT: {
        SetTextColor(dc, kTextColour);
        SetBkColor(dc, kFieldColour);
        RECT rect{};
        GetClientRect(control, &rect);
        // The hollow brush returned below paints nothing, so the field's colour has to be laid
        // down here, before the edit draws its text.
        WinUI::FillSolid(dc, rect, kFieldColour);
        return HollowBrush();
    }
    default: break;
    }
    // Lists and buttons without a case above also get the hollow brush. For everything else
    // nullptr says that the page supplies no brush of its own.
    if (type == CTLCOLOR_LISTBOX || type == CTLCOLOR_BTN)
        return HollowBrush();
    return nullptr;
}
