// The configuration-warning page, opened by the start-up when the hardware check reports a shortfall.
#include "ConfigurationDlg.h"

#include <commctrl.h>
#include <richedit.h>

#include "PagePaint.h"
#include "PageSkin.h"
#include "PageText.h"
#include "base/Log.h"
#include "base/SystemLibrary.h"
#include "controls/BoxCommon.h"
#include "controls/TipCertainDlg.h"
#include "res/pages/ConfigurationIds.h"

using Pages::Text;

namespace {

// Used by OnCtlColor for the labels and by FillRequirementText for the view's text, so a change
// here reaches both.
const COLORREF kLabelColour = RGB(0xB3, 0xB3, 0xB3);
const COLORREF kViewBackground = RGB(0x27, 0x2A, 0x2E);

// The rich-edit view's window class is registered by its library; load it once for the process.
void LoadRichEditLibrary()
{
    // The static is initialised on the first call only: a failed load is not tried again, but
    // every later call logs it.
    static const bool loaded = Base::LoadSystemLibrary(L"RICHED20.DLL") != nullptr;
    if (!loaded)
        LOG("RICHED20.DLL cannot be loaded");
}

} // namespace

const wchar_t CConfigurationDlg::kRequirementText[] = L"1. Memory (RAM): 8 GB and above";

CConfigurationDlg::CConfigurationDlg(HWND parent)
    : CPageWindow(IDD_CONFIGURATION_PAGE, parent, Frame{Erase::System, true, true})
{
    // The window class has to exist before the page's controls are created; a dialog holding a
    // control of an unregistered class normally fails to open.
    LoadRichEditLibrary();
}

CConfigurationDlg::~CConfigurationDlg()
{
    // Still null when OnInitDialog never ran, and deleting null does nothing. When Create failed
    // there, the object is freed here all the same.
    delete m_tip;
}

void CConfigurationDlg::BindControls()
{
    HWND page = GetSafeHwnd();
    m_btnClose.Attach(page, IDC_CONFIGURATION_CLOSE);
    m_btnNext.Attach(page, IDC_CONFIGURATION_NEXT);
    m_btnCancel.Attach(page, IDC_CONFIGURATION_CANCEL);
}

BOOL CConfigurationDlg::OnInitDialog()
{
    using BoxCommon::MoveControl;
    using BoxCommon::SetFontOf;
    HideWhileBuilding();
    CreatePageFonts();
    HWND page = GetSafeHwnd();

    Pages::SkinCloseButton(m_btnClose);
    MoveControl(page, IDC_CONFIGURATION_CLOSE, 688, 10, 24, 24);
    m_btnNext.SetButtonType(1);
    m_btnNext.SetCaption(Text("nextstep"));
    MoveControl(page, IDC_CONFIGURATION_NEXT, 488, 396, 96, 32);
    SetFontOf(page, IDC_CONFIGURATION_NEXT, g_fontBold);
    m_btnCancel.SetButtonType(0);
    m_btnCancel.SetCaption(Text("STRINGCANCLE"));
    // The right edge is 596 + 96 = 692, which the title and the advice match with 131 + 561. The
    // gap to Next is 596 - (488 + 96) = 12.
    MoveControl(page, IDC_CONFIGURATION_CANCEL, 596, 396, 96, 32);
    SetFontOf(page, IDC_CONFIGURATION_CANCEL, g_fontBold);

    const CString title = Text("IDS__DialogId_12029_ControlId_50");
    SetDlgItemTextW(page, IDC_CONFIGURATION_TITLE, title.GetString());
    SetFontOf(page, IDC_CONFIGURATION_TITLE, g_fontConfigTitle);
    // Title and advice reach to the buttons' right edge, with room for two and three lines.
    MoveControl(page, IDC_CONFIGURATION_TITLE, 131, 86, 561, 42);
    HWND titleLabel = GetItem(IDC_CONFIGURATION_TITLE);
    // Without SS_NOTIFY a static control lets mouse hits fall through to its parent, and a tip
    // tied to the label would not appear.
    SetWindowLongPtrW(titleLabel, GWL_STYLE, GetWindowLongPtrW(titleLabel, GWL_STYLE) | SS_NOTIFY);
    m_tip = new WinUI::CToolTip();
    if (m_tip->Create(page, TTS_ALWAYSTIP)) {
        m_tip->SetMaxTipWidth(300);
        m_tip->SetDelayTime(TTDT_AUTOPOP, 10000);
        m_tip->AddTool(titleLabel, title.GetString());
        m_tip->Activate(true);
        AddRelayedToolTip(m_tip);
    }

    SetDlgItemTextW(page, IDC_CONFIGURATION_ADVICE, Text("IDS__DialogId_12029_ControlId_51").GetString());
    SetFontOf(page, IDC_CONFIGURATION_ADVICE, g_fontConfigText);
    MoveControl(page, IDC_CONFIGURATION_ADVICE, 131, 136, 561, 56);
    SetDlgItemTextW(page, IDC_CONFIGURATION_HEADING, Text("IDS__DialogId_12029_ControlId_711").GetString());
    SetFontOf(page, IDC_CONFIGURATION_HEADING, g_fontConfigBold);
    MoveControl(page, IDC_CONFIGURATION_HEADING, 131, 200, 500, 20);
    // The view ends above the buttons (it would otherwise cover them from 396 down).
    MoveControl(page, IDC_CONFIGURATION_REQUIREMENTS, 131, 232, 500, 150);
    // The view's text ends up with the face, size and weight that FillRequirementText sets next,
    // not with this font's.
    SetFontOf(page, IDC_CONFIGURATION_REQUIREMENTS, g_fontConfigText);
    FillRequirementText();

    ShowCentered(720, 456, true);
    return TRUE;
}

void CConfigurationDlg::FillRequirementText()
{
    HWND view = GetItem(IDC_CONFIGURATION_REQUIREMENTS);
    SetWindowTextW(view, kRequirementText);
    // A wParam of 0 makes the control take the colour from lParam instead of the system's window
    // colour.
    SendMessageW(view, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(kViewBackground));
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    // Only the members named in the mask take effect. With CFM_BOLD named and dwEffects 0, bold is
    // switched off rather than left as it was.
    format.dwMask = CFM_COLOR | CFM_BOLD | CFM_SIZE | CFM_FACE;
    format.crTextColor = kLabelColour;
    format.dwEffects = 0;
    // The height is in twips, twentieths of a point: 200 / 20 gives 10 pt.
    format.yHeight = 200;
    wcscpy_s(format.szFaceName, LF_FACESIZE, L"Segoe UI");
    // SCF_ALL reaches only text already in the view, so the text has to be set before this.
    // SCF_DEFAULT then gives the same look to text inserted later.
    SendMessageW(view, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(view, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

bool CConfigurationDlg::OnCommand(int id, int code, HWND control)
{
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_CONFIGURATION_NEXT: OnBnClickedNext(); return true;
        case IDC_CONFIGURATION_CANCEL: OnBnClickedCancel(); return true;
        case IDC_CONFIGURATION_CLOSE: OnBnClickedClose(); return true;
        // Enter arrives as IDOK with BN_CLICKED: it matches no case, leaves the switch here and is
        // swallowed by the check below.
        default: break;
        }
    }
    if (id == IDOK || id == IDCANCEL)
        return true; // Enter and the system's cancel do not end the page
    return CPageWindow::OnCommand(id, code, control);
}

void CConfigurationDlg::OnBnClickedNext()
{
    LOG("the user goes on below the recommended configuration");
    // Called directly rather than sent as an IDOK command, which OnCommand would swallow.
    OnOK();
}

void CConfigurationDlg::OnBnClickedCancel()
{
    CTipCertainDlg box(nullptr);
    box.SetMessageText(Text("cancelinstalltip"));
    // Any other answer leaves the page open and the program running; the X button takes this same
    // path.
    if (box.DoModal() == IDOK) {
        LOG("installation cancelled by the user");
        Base::ExitProgram(0);
    }
}

bool CConfigurationDlg::OnPaint()
{
    PaintPageBitmap(GetSafeHwnd(), IDB_CONFIGURATION_BACKGROUND);
    // The button lies on the bitmap just painted, so it is made to draw itself again on top; FALSE
    // skips erasing its background first.
    InvalidateRect(GetItem(IDC_CONFIGURATION_CLOSE), nullptr, FALSE);
    return true;
}

HBRUSH CConfigurationDlg::OnCtlColor(HDC dc, HWND control, UINT type)
{
    const int id = GetDlgCtrlID(control);
    // The requirements view is not handled here: a rich-edit control sends no colour message and
    // gets its colours in FillRequirementText.
    if (type == CTLCOLOR_STATIC &&
        (id == IDC_CONFIGURATION_TITLE || id == IDC_CONFIGURATION_ADVICE || id == IDC_CONFIGURATION_HEADING)) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kLabelColour);
        // The null brush leaves the page's bitmap visible behind the text. It also erases nothing,
        // so a label whose text changes later needs the page behind it repainted.
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return nullptr;
}
