// The start page's details view: the switch between the compact and the details view by start mode,
// the interlocks of the part boxes and install-type radios, the folder browsing and the free-space
// headings. What each start mode shows and what a click changes are decided in StartDetails; this
// file applies them to the controls.
#include "StartDlg.h"

#include <objbase.h>
#include <shlobj.h>

#include "PageText.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "config/RegeditInfo.h"
#include "controls/TipDlg.h"
#include "res/pages/StartIds.h"

using Pages::Text;

namespace {

// The shell's folder browser: its own edit box, folders of the file system only.
bool BrowseWithShell(HWND owner, const CString& title, CString& folder)
{
    // The browser of the new style needs OLE on this thread.
    const HRESULT ole = OleInitialize(nullptr);
    // The zeroed fields leave the browser without a root folder, a callback or a starting
    // selection, so it opens at the shell's default place.
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    // A null result means that the user cancelled; found then stays false and folder keeps the
    // caller's value.
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    bool found = false;
    if (chosen) {
        // SHGetPathFromIDListW takes no length and expects a buffer of at least MAX_PATH
        // characters.
        wchar_t path[MAX_PATH] = {};
        found = SHGetPathFromIDListW(chosen, path) != FALSE;
        if (found)
            folder = path;
        // The item list belongs to the caller, so it is freed here whether or not it could be
        // turned into a path.
        CoTaskMemFree(chosen);
    }
    // S_FALSE, meaning that OLE was already initialized on this thread, also counts as success and
    // needs its own OleUninitialize. A failed call must not be balanced, or it would undo someone
    // else's initialization.
    if (SUCCEEDED(ole))
        OleUninitialize();
    return found;
}

// Holds the one replacement chooser, shared by the whole process and built on first use. It is
// returned by reference because SetFolderChooser assigns through it.
CStartDlg::FolderChooser& Chooser()
{
    static CStartDlg::FolderChooser chooser;
    return chooser;
}

// Both browse handlers come through here, so a chooser set with SetFolderChooser replaces the
// shell's browser for the program and the database folder alike. False means that there is no
// folder to use, and the handlers then leave the page as it is.
bool ChooseFolder(HWND owner, CString& folder)
{
    const CString title = Text("choosecontents");
    if (Chooser())
        return Chooser()(owner, title, folder);
    return BrowseWithShell(owner, title, folder);
}

void RefuseFolder()
{
    CTipDlg box(nullptr);
    box.SetMessageText(Text("illegalpathtip"));
    box.DoModal();
}

} // namespace

void CStartDlg::SetFolderChooser(FolderChooser chooser)
{
    Chooser() = std::move(chooser);
}

// Gives code outside this file the same route as the page's own browse buttons, including a
// replaced chooser.
bool CStartDlg::ChooseFolderWithBrowser(HWND owner, CString& folder)
{
    return ChooseFolder(owner, folder);
}

void CStartDlg::OnBnClickedDetails()
{
    Relayout();
}

// Flips the view and brings the controls in line with the new state. The toggle's images are
// picked before the flip, from the old state: a closed view that is about to open gets the
// IDB_DETAILS_OPEN set.
void CStartDlg::Relayout()
{
    // The toggle shows where the next click leads: up while the view is open, down while it is closed.
    if (m_detailsShown)
        m_btnDetails.LoadStateImages(IDB_DETAILS_TOGGLE_HOVER, IDB_DETAILS_TOGGLE_PRESSED, IDB_DETAILS_TOGGLE_NORMAL, 0,
                                     0, RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    else
        m_btnDetails.LoadStateImages(IDB_DETAILS_OPEN_HOVER, IDB_DETAILS_OPEN_PRESSED, IDB_DETAILS_OPEN_NORMAL, 0, 0,
                                     RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    InvalidateCtrlArea(GetSafeHwnd(), IDC_START_DETAILS_TOGGLE);

    const Pages::DetailsLayout layout = Pages::DetailsLayoutOf(m_startMode, m_productType, m_upgradeConfig != nullptr);
    if (!layout.exists) {
        LOG("start mode %d has no details view", m_startMode);
        return;
    }
    // From here on m_detailsShown holds the new state. ApplyStorageRules reads it further down, so
    // the flip has to come before the rules are applied.
    m_detailsShown = !m_detailsShown;
    const bool open = m_detailsShown;
    LOG("details view %s (start mode %d)", open ? "opened" : "closed", m_startMode);

    const Pages::ControlRect& panel = layout.background;
    PlaceControl(panel.id, panel.x, panel.y, panel.w, panel.h);
    // The view's controls lie on the panel: it stays under them and never paints over them (the page
    // paints the panel under the controls, OnPaint); the mouse goes through it to them (the template
    // gives it no SS_NOTIFY).
    HWND panelWindow = GetItem(panel.id);
    // WS_CLIPSIBLINGS keeps a window from drawing over siblings above it in the z-order. It
    // therefore works together with the next call, which puts the panel below the others.
    SetWindowLongPtrW(panelWindow, GWL_STYLE, GetWindowLongPtrW(panelWindow, GWL_STYLE) | WS_CLIPSIBLINGS);
    // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE; the call
    // changes the z-order and nothing else.
    SetWindowPos(panelWindow, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (const Pages::ControlRect& rect : layout.rects)
        PlaceControl(rect.id, rect.x, rect.y, rect.w, rect.h);
    const int show = open ? SW_SHOW : SW_HIDE;
    for (int id : layout.shown)
        ShowWindow(GetItem(id), show);
    // This pass follows the one over layout.shown, so an id that stands in both lists ends up
    // hidden.
    for (int id : layout.alwaysHidden)
        ShowWindow(GetItem(id), SW_HIDE);
    const bool shared = m_radShared.GetCheckState() != 0;
    // These controls need both conditions: with the view open but another install type checked
    // they stay hidden, and closing the view hides them whatever the radio says.
    for (int id : layout.sharedStorageOnly)
        ShowWindow(GetItem(id), open && shared ? SW_SHOW : SW_HIDE);
    ShowWindow(GetItem(IDC_START_NEXT), open ? SW_HIDE : SW_SHOW);
    ShowWindow(GetItem(IDC_START_DETAILS_BG), open ? SW_SHOW : SW_HIDE);
    // Without this flag the close button is left untouched in both directions; the upgrade notice
    // below works the same way.
    if (layout.closeButtonHiddenWhileOpen)
        ShowWindow(GetItem(IDC_START_CLOSE), open ? SW_HIDE : SW_SHOW);
    if (layout.upgradeNoticeWhileClosed)
        ShowWindow(GetItem(IDC_START_UPGRADE_NOTICE), open ? SW_HIDE : SW_SHOW);

    // The install type already recorded for the full product decides the radios. The lock works on
    // a copy of the choices, and ShowChoices then writes that copy to the controls.
    if (layout.installTypeFromFullProduct) {
        SetUp::CRegeditInfo registry;
        Pages::DetailsChoices choices = ReadChoices();
        Pages::LockInstallType(registry.GetInstallModeByGuid(registry.GetProductGUID(SetUp::kProductFull)), choices);
        ShowChoices(choices);
    }
    // Runs after the lock above, so the rules see the shared radio as the lock left it.
    if (layout.storageRules)
        ApplyStorageRules();
    if (layout.serverPartOnlyNormalFixed)
        ApplyServerPartOnly();

    // The labels and headings are drawn on the page's background: the page repaints under them.
    RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Matches the browse buttons, and for the storage-access product also the program folder and
// install type, to what is installed. The database browse button is usable only with the view open
// and the shared radio checked; this part applies to whichever product reaches the method.
void CStartDlg::ApplyStorageRules()
{
    const bool shared = m_radShared.GetCheckState() != 0;
    SkinBrowseButton(m_btnBrowseData, IDC_START_DATA_BROWSE, m_detailsShown && shared);
    if (m_productType == SetUp::kProductCalderin) {
        SkinBrowseButton(m_btnBrowseProgram, IDC_START_PROGRAM_BROWSE, true);
        return;
    }
    if (m_productType != SetUp::kProductSac)
        return;

    // The storage-access package goes into the folder of the platform or open-API stack installed here.
    SetUp::CRegeditInfo registry;
    const bool fullInstalled =
        registry.KeyExists(registry.GetUninstallKeyPath(SetUp::kProductFull, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE);
    const bool openApiInstalled = registry.KeyExists(
        registry.GetUninstallKeyPath(SetUp::kProductOpenApi, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE);
    if (!fullInstalled && !openApiInstalled)
        return; // the program folder stays the user's to choose

    // One existing stream service of either edition is enough. An edition without a name is
    // skipped, and once a service is found the remaining lookups are short-circuited.
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    bool streamService = false;
    for (int edition : {0, 1}) {
        const std::string name = SetUp::GetStreamProductName(m_brandType, m_brandName, edition);
        streamService = streamService || (!name.empty() && services->isServiceExist(name));
    }
    // The stream service is tested first and wins over TuvoAgent. With TuvoAgent alone the
    // open-API folder is taken; with neither service the full product's folder is the fallback.
    std::string host;
    if (streamService)
        host = registry.GetInstallLocationHKLM(SetUp::kProductFull);
    else if (services->isServiceExist("TuvoAgent"))
        host = registry.GetInstallLocationHKLM(SetUp::kProductOpenApi);
    else
        host = registry.GetInstallLocationHKLM(SetUp::kProductFull);

    int installMode = 0;
    if (fullInstalled)
        installMode = registry.GetInstallModeByGuid(registry.GetProductGUID(SetUp::kProductFull));
    // Read second on purpose of order: when both products are installed, the open-API mode
    // replaces the full product's. For example, 1 from the full product and 0 from the open API
    // lock the radios to 0.
    if (openApiInstalled)
        installMode = registry.GetInstallModeByGuid(registry.GetProductGUID(SetUp::kProductOpenApi));
    Pages::DetailsChoices choices = ReadChoices();
    Pages::LockInstallType(installMode, choices);
    ShowChoices(choices);

    // An uninstall key may exist without a recorded location. The install type is locked by then,
    // but the program folder stays open to choice.
    if (host.empty()) {
        SkinBrowseButton(m_btnBrowseProgram, IDC_START_PROGRAM_BROWSE, true);
        return;
    }
    LOG("the storage access goes into the installed product's folder [%s]", host.c_str());
    SetWindowTextW(GetItem(IDC_START_PROGRAM_EDIT), Base::StringToWString(host).c_str());
    // The edit is disabled together with its browse button, so neither typing nor browsing can
    // move the package out of the host's folder.
    EnableWindow(GetItem(IDC_START_PROGRAM_EDIT), FALSE);
    SkinBrowseButton(m_btnBrowseProgram, IDC_START_PROGRAM_BROWSE, false);
    InvalidateCtrlArea(GetSafeHwnd(), IDC_START_PROGRAM_EDIT);
    // The heading tells the free space of the folder shown, not of the one it replaced.
    m_programFolder = Base::StringToWString(host);
    ShowInstallPathSpace();
}

// Fixes the choice to the server part with the normal install type. The normal radio is disabled
// and gets its own fixed images; the stream and database boxes are not touched.
void CStartDlg::ApplyServerPartOnly()
{
    m_chkServer.SetCheckState(1, TRUE);
    m_chkClient.SetCheckState(0, TRUE);
    m_radNormal.SetCheckState(1, FALSE);
    m_radNormal.LoadStateImages(IDB_RADIO_FIXED_HOVER, IDB_RADIO_FIXED, IDB_RADIO_FIXED_NORMAL, IDB_RADIO_FIXED,
                                IDB_RADIO_FIXED, RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    EnableWindow(GetItem(IDC_START_NORMAL), FALSE);
    InvalidateCtrlArea(GetSafeHwnd(), IDC_START_NORMAL);
}

// Takes a snapshot of the controls for the rules in Pages, which change this plain value instead
// of windows. ShowChoices is the way back.
Pages::DetailsChoices CStartDlg::ReadChoices() const
{
    // The check comes from the button object, but the enabled state comes from the window itself,
    // where EnableWindow has set it.
    auto state = [this](const CButtonST& control, int id) {
        return Pages::ChoiceState{control.GetCheckState() != 0, IsWindowEnabled(GetItem(id)) != FALSE};
    };
    Pages::DetailsChoices choices;
    choices.server = state(m_chkServer, IDC_START_SERVER);
    choices.client = state(m_chkClient, IDC_START_CLIENT);
    choices.stream = state(m_chkStream, IDC_START_STREAM);
    choices.database = state(m_chkDatabase, IDC_START_DATABASE);
    choices.normal = state(m_radNormal, IDC_START_NORMAL);
    choices.mirror = state(m_radMirror, IDC_START_MIRROR);
    choices.shared = state(m_radShared, IDC_START_SHARED);
    choices.dataBrowseEnabled = IsWindowEnabled(GetItem(IDC_START_DATA_BROWSE)) != FALSE;
    choices.languageEnabled = IsWindowEnabled(GetItem(IDC_START_LANGUAGE)) != FALSE;
    return choices;
}

// Writes a complete set of choices to the controls, including unchanged ones. Start from
// ReadChoices and alter the result; a partly filled set would overwrite the remaining boxes and
// radios.
void CStartDlg::ShowChoices(const Pages::DetailsChoices& choices)
{
    const Pages::DetailsChoices before = ReadChoices();
    struct Item {
        CButtonST* control;
        int id;
        Pages::ChoiceState state;
    };
    const Item items[] = {
        {&m_chkServer, IDC_START_SERVER, choices.server},   {&m_chkClient, IDC_START_CLIENT, choices.client},
        {&m_chkStream, IDC_START_STREAM, choices.stream},   {&m_chkDatabase, IDC_START_DATABASE, choices.database},
        {&m_radNormal, IDC_START_NORMAL, choices.normal},   {&m_radMirror, IDC_START_MIRROR, choices.mirror},
        {&m_radShared, IDC_START_SHARED, choices.shared},
    };
    for (const Item& item : items) {
        item.control->SetCheckState(item.state.checked ? 1 : 0, TRUE);
        EnableWindow(GetItem(item.id), item.state.enabled ? TRUE : FALSE);
        InvalidateCtrlArea(GetSafeHwnd(), item.id);
    }
    // The browse button is reskinned only when its state differs: false before and true now loads
    // the normal image and enables it, while two equal values leave it alone.
    if (choices.dataBrowseEnabled != before.dataBrowseEnabled)
        SkinBrowseButton(m_btnBrowseData, IDC_START_DATA_BROWSE, choices.dataBrowseEnabled);
    EnableWindow(GetItem(IDC_START_LANGUAGE), choices.languageEnabled ? TRUE : FALSE);
    InvalidateCtrlArea(GetSafeHwnd(), IDC_START_LANGUAGE);
}

// Changes the picture and the window's enabled state in one place, so a locked button also looks
// locked. Only the resting image differs between the two states.
void CStartDlg::SkinBrowseButton(CButtonST& button, int id, bool enabled)
{
    button.LoadStateImages(IDB_BROWSE_HOVER, IDB_BROWSE_PRESSED, enabled ? IDB_BROWSE_NORMAL : IDB_BROWSE_LOCKED, 0, 0,
                           RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    EnableWindow(GetItem(id), enabled ? TRUE : FALSE);
    InvalidateCtrlArea(GetSafeHwnd(), id);
}

void CStartDlg::OnPartBoxClicked(Pages::PartBox box)
{
    Pages::DetailsChoices choices = ReadChoices(); // the clicked box has changed its check already
    Pages::ApplyPartBoxClick(box, choices);
    ShowChoices(choices);
}

// Applies the interlocks first, then resets the database folder to the default for the chosen
// type. A database folder browsed to earlier is dropped by this.
void CStartDlg::OnRadioClicked(Pages::InstallTypeRadio radio)
{
    Pages::DetailsChoices choices = ReadChoices();
    Pages::ApplyRadioClick(radio, choices);
    ShowChoices(choices);

    // Taken from the radio that was clicked, whereas ShowDataPathSpace reads the control again;
    // ShowChoices therefore has to run before it.
    const bool shared = radio == Pages::InstallTypeRadio::kShared;
    m_dataFolder = m_defaultDataRoot;
    if (m_productType == SetUp::kProductSac) {
        // Only the shared storage has a folder of its own to choose.
        for (int id : {IDC_START_DATA_HEADING, IDC_START_DATA_EDIT, IDC_START_DATA_BROWSE})
            ShowWindow(GetItem(id), shared ? SW_SHOW : SW_HIDE);
        if (shared)
            SkinBrowseButton(m_btnBrowseData, IDC_START_DATA_BROWSE, true);
    }
    if (m_productType != SetUp::kProductSac || shared) {
        // With the default root D:\Data and the brand Abc, the edit gets D:\Data\Abc plus the
        // suffix for the type and product. m_dataFolder holds just the root meanwhile; in most
        // start modes ChooseFolders reads the edit again at Next.
        const CString folder = m_defaultDataRoot + L"\\" + Base::StringToWString(m_brandName) +
                               Pages::DataFolderSuffix(shared, m_productType);
        SetWindowTextW(GetItem(IDC_START_DATA_EDIT), folder.c_str());
        InvalidateCtrlArea(GetSafeHwnd(), IDC_START_DATA_EDIT);
    }
    ShowDataPathSpace();
    RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CStartDlg::OnBnClickedBrowseDataPath()
{
    CString chosen;
    if (!ChooseFolder(GetSafeHwnd(), chosen))
        return; // cancelled: nothing changes
    const bool shared = m_radShared.GetCheckState() != 0;
    const CString candidate =
        Pages::DataFolderCandidate(chosen, Base::StringToWString(m_brandName), shared, m_productType);
    // The test looks at the candidate as extended with brand and type, not at the bare choice. A
    // refusal comes before the edit and m_dataFolder are written, so the earlier folder stays in
    // force.
    if (!Pages::IsAcceptedFolder(candidate)) {
        LOG("database folder refused: [%s]", Base::CStringToString(candidate).c_str());
        RefuseFolder();
        return;
    }
    SetWindowTextW(GetItem(IDC_START_DATA_EDIT), candidate.c_str());
    m_dataFolder = candidate;
    ShowDataPathSpace();
    InvalidateCtrlArea(GetSafeHwnd(), IDC_START_DATA_EDIT);
}

// Follows the same order as the database browse: choose, extend, test, and only then store.
void CStartDlg::OnBnClickedBrowseInstallPath()
{
    CString chosen;
    if (!ChooseFolder(GetSafeHwnd(), chosen))
        return;
    const CString brand = Base::StringToWString(m_brandName);
    const CString candidate = Pages::ProgramFolderCandidate(chosen, brand);
    if (!Pages::IsAcceptedFolder(candidate)) {
        LOG("program folder refused: [%s]", Base::CStringToString(candidate).c_str());
        RefuseFolder();
        return;
    }
    SetWindowTextW(GetItem(IDC_START_PROGRAM_EDIT), candidate.c_str());
    m_programFolder = Pages::WithoutTrailingBrand(chosen, brand); // the edit shows it with the brand
    ShowInstallPathSpace();
    InvalidateCtrlArea(GetSafeHwnd(), IDC_START_PROGRAM_EDIT);
}

void CStartDlg::SetFolderHeading(int id, const CString& heading, int freeMB)
{
    SetWindowTextW(GetItem(id), Pages::FreeSpaceHeading(heading, Text("FreeSpace"), freeMB).c_str());
    InvalidateCtrlArea(GetSafeHwnd(), id);
}

// Measures m_programFolder, so callers must set that field first. The result is kept in
// m_programDriveSpace, but CheckBeforeInstalling measures afresh before it compares with the
// minimum.
void CStartDlg::ShowInstallPathSpace()
{
    m_programDriveSpace = GetDriveFreeSpaceMB(m_programFolder);
    SetFolderHeading(IDC_START_PROGRAM_HEADING, Text("SelectProgramInstalllXMqxnPE"), m_programDriveSpace);
}

// The heading's wording depends on the shared radio as well as on the free space, which is why a
// radio click calls this even when the drive is the same.
void CStartDlg::ShowDataPathSpace()
{
    m_dataDriveSpace = GetDriveFreeSpaceMB(m_dataFolder);
    const bool shared = m_radShared.GetCheckState() != 0;
    SetFolderHeading(IDC_START_DATA_HEADING,
                     Text(shared ? "QEND-ControlClient.1185e897244548428de43993a38d9fef.msg"
                                 : "SelectTheDatabaseInsWrBLsOw"),
                     m_dataDriveSpace);
}
