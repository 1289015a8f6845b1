/*
 * Shows the licence agreement for the UI language in a rich-edit view, prints it, and reports
 * through the dialog result whether the accept box was checked. The constructor loads the
 * rich-edit libraries and reads the language; OnInitDialog then places the controls, streams the
 * RTF into the view and only afterwards restyles it. Printing formats its pages from that same
 * view, so what LoadLicense put there is what gets printed. The accept box is read when the close
 * button is clicked and picks OnOK or OnCancel.
 */
#include "LicenseDlg.h"

#include <commdlg.h>
#include <richedit.h>

#include "PagePaint.h"
#include "PageSkin.h"
#include "PageText.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/SystemLibrary.h"
#include "config/ConfigXmlHandler.h"
#include "res/pages/LicenseIds.h"
#include "winui/Gdi.h"

using Pages::Text;

namespace {

const COLORREF kViewBackground = RGB(0x21, 0x21, 0x21);
const COLORREF kViewText = RGB(0xE6, 0xE6, 0xE6);
const COLORREF kAcceptTextBackground = RGB(0x0A, 0x0A, 0x0A);
const COLORREF kHintColour = RGB(0xB3, 0xB3, 0xB3);

// The rich-edit view's window class is registered by its library; load it once for the process.
void LoadRichEditLibrary()
{
    // The lambda runs on the first call only, because a static local is initialised once. Neither
    // module handle is kept or freed here, so the libraries stay loaded and the window classes
    // they register remain available to later instances of the dialog.
    static const bool loaded = [] {
        const bool msftedit = Base::LoadSystemLibrary(L"Msftedit.dll") != nullptr;
        const bool riched20 = Base::LoadSystemLibrary(L"RICHED20.DLL") != nullptr;
        if (!riched20)
            LOG("RICHED20.DLL cannot be loaded");
        return msftedit || riched20;
    }();
    (void)loaded;
}

} // namespace

CLicenseDlg::CLicenseDlg(int acceptState, HWND parent)
    : CPageWindow(IDD_LICENSE_PAGE, parent, Frame{Erase::Skip, true, false}), m_acceptState(acceptState)
{
    // This has to happen before the dialog is created: a template that names an unregistered
    // window class makes dialog creation fail.
    LoadRichEditLibrary();
    m_uiLanguage = SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true);
}

CLicenseDlg::~CLicenseDlg()
{
    if (m_acceptTextBrush)
        DeleteObject(m_acceptTextBrush);
}

void CLicenseDlg::BindControls()
{
    HWND page = GetSafeHwnd();
    m_chkAccept.Attach(page, IDC_LICENSE_ACCEPT);
    m_btnClose.Attach(page, IDC_LICENSE_CLOSE);
    m_btnPrint.Attach(page, IDC_LICENSE_PRINT);
}

BOOL CLicenseDlg::OnInitDialog()
{
    HideWhileBuilding();
    CreatePageFonts();
    HWND page = GetSafeHwnd();
    auto place = [page](int id, int x, int y, int w, int h, HFONT font) {
        HWND control = GetDlgItem(page, id);
        SetWindowPos(control, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        if (font)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    };
    place(IDC_LICENSE_CLOSE, 568, 8, 24, 24, nullptr);
    SetDlgItemTextW(page, IDC_LICENSE_TITLE, Text("license").c_str());
    place(IDC_LICENSE_TITLE, 14, 12, 300, 21, g_fontTitle); // "License Agreement" needs more than 139 px
    SetDlgItemTextW(page, IDC_LICENSE_HINT, Text("licensetip").c_str());
    place(IDC_LICENSE_HINT, 20, 53, 350, 20, g_fontText);
    place(IDC_LICENSE_VIEW, 32, 88, 550, 480, nullptr);

    // The order matters: SetViewAppearance formats the text already in the view, and the RTF
    // brings fonts and colours of its own that would replace a format set earlier.
    LoadLicense();
    SetViewAppearance(kViewBackground, kViewText);

    m_chkAccept.LoadStateImages(IDB_LICENSE_CHECK_HOVER, IDB_LICENSE_CHECK_CHECKED, IDB_LICENSE_CHECK_NORMAL, 0, 0,
                                RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    place(IDC_LICENSE_ACCEPT, 16, 586, 24, 24, nullptr);
    m_chkAccept.SetCheckState(m_acceptState != 0 ? 1 : 0, TRUE);
    SetDlgItemTextW(page, IDC_LICENSE_ACCEPT_TEXT, Text("acceptlicense").c_str());
    place(IDC_LICENSE_ACCEPT_TEXT, 56, 589, 300, 20, g_fontText);
    m_btnPrint.SetStyle(5);
    m_btnPrint.SetButtonType(0);
    m_btnPrint.SetCaption(Text("print"));
    place(IDC_LICENSE_PRINT, 485, 588, 96, 32, g_fontBold);

    Pages::SkinCloseButton(m_btnClose);

    ShowCentered(600, 640, false);
    return TRUE;
}

void CLicenseDlg::LoadLicense()
{
    const bool chinese = m_uiLanguage == 1;
    const char* name = chinese ? "license.rtf" : "BrisoldeSoftwareUserLicenseAgreement.rtf";
    // A failed write is only logged, and the open below decides whether there is anything to show.
    // A file of that name already in the folder is then used if it can be opened.
    if (!Base::CFileUtils::liberateFileToTempDir(name, chinese ? IDR_LICENSE_ZH_CN : IDR_LICENSE_OTHER, "RTF"))
        LOG("licence document %s cannot be written", name);
    m_licenseFile = Base::CFileUtils::GetTempDir() + name;

    FILE* file = _wfopen(Base::StringToWString(m_licenseFile).c_str(), L"rb");
    if (!file) {
        LOG("licence document %s cannot be opened", m_licenseFile.c_str());
        return;
    }
    HWND view = GetItem(IDC_LICENSE_VIEW);
    SetWindowTextW(view, L"");
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(file);
    stream.pfnCallback = &CLicenseDlg::StreamInCallback;
    // EM_STREAMIN returns after the last callback, which is why the stream structure can live on
    // the stack and the file can be closed right afterwards.
    SendMessageW(view, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    InvalidateRect(view, nullptr, TRUE);
    fclose(file);
}

DWORD CALLBACK CLicenseDlg::StreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* read)
{
    FILE* file = reinterpret_cast<FILE*>(cookie);
    // The control keeps asking until it is told that 0 bytes were read: with requests of 4096
    // bytes, a file of 5000 gives 4096, then 904, then 0. A read error also ends the text early
    // without being reported, since the callback returns 0 (no error) in every case.
    const size_t got = count > 0 ? fread(buffer, 1, static_cast<size_t>(count), file) : 0;
    *read = static_cast<LONG>(got);
    return 0;
}

void CLicenseDlg::SetViewAppearance(COLORREF background, COLORREF text)
{
    HWND view = GetItem(IDC_LICENSE_VIEW);
    SendMessageW(view, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(background));
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR | CFM_BOLD | CFM_SIZE | CFM_FACE;
    format.crTextColor = text;
    // With CFM_BOLD in the mask and no effects set, bold is cleared throughout; leaving
    // CFE_AUTOCOLOR out makes crTextColor count instead of the system text colour.
    format.dwEffects = 0;
    // Heights are in twips, a twentieth of a point, so 200 is 10 points.
    format.yHeight = 200;
    wcscpy_s(format.szFaceName, LF_FACESIZE, L"Microsoft YaHei");
    SendMessageW(view, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(view, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

bool CLicenseDlg::OnCommand(int id, int code, HWND control)
{
    if (code == BN_CLICKED && id == IDC_LICENSE_PRINT) {
        OnBnClickedPrint();
        return true;
    }
    if (code == BN_CLICKED && id == IDC_LICENSE_CLOSE) {
        OnBnClickedClose();
        return true;
    }
    // Enter and Esc reach a dialog as IDOK and IDCANCEL; returning true here keeps them from
    // CPageWindow::OnCommand.
    if (id == IDOK || id == IDCANCEL)
        return true; // only the X button leaves the page
    return CPageWindow::OnCommand(id, code, control);
}

void CLicenseDlg::OnBnClickedClose()
{
    if (m_chkAccept.GetCheckState() != 0)
        OnOK();
    else
        OnCancel();
}

int LicencePrintDocuments(int dialogCopies, int deviceModeCopies)
{
    // The printer's device context is made from the device mode: when that carries the copies, the
    // printer makes them from one document, and a document per copy would print copies x copies.
    if (deviceModeCopies > 1)
        return 1;
    // Dialog copies 3 with device mode copies 1 give 3 documents; 1 and 3 give one document that
    // the printer repeats; 0 and 0 still give 1.
    return dialogCopies > 1 ? dialogCopies : 1;
}

void CLicenseDlg::OnBnClickedPrint()
{
    PRINTDLGW print{};
    print.lStructSize = sizeof(print);
    print.hwndOwner = GetSafeHwnd();
    print.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE;
    print.nCopies = 1;
    if (!PrintDlgW(&print)) {
        // Cancelling also returns FALSE but leaves the extended error at 0, so only a real failure
        // is logged.
        const DWORD error = CommDlgExtendedError();
        if (error)
            LOG("print dialog failed: %lu", static_cast<unsigned long>(error));
        if (print.hDevMode)
            GlobalFree(print.hDevMode);
        if (print.hDevNames)
            GlobalFree(print.hDevNames);
        return;
    }
    int deviceModeCopies = 0;
    if (print.hDevMode) {
        if (auto* mode = static_cast<DEVMODEW*>(GlobalLock(print.hDevMode))) {
            // dmCopies holds a value only when dmFields says so; without it, or when the lock
            // fails, the count stays 0 and the dialog's own count decides.
            if (mode->dmFields & DM_COPIES)
                deviceModeCopies = mode->dmCopies;
            GlobalUnlock(print.hDevMode);
        }
    }
    const int documents = LicencePrintDocuments(print.nCopies, deviceModeCopies);
    SetViewAppearance(RGB(0xFF, 0xFF, 0xFF), RGB(0, 0, 0));
    for (int copy = 0; copy < documents; ++copy) {
        if (!PrintCopy(print.hDC))
            LOG("print job %d did not start", copy + 1);
    }
    DeleteDC(print.hDC);
    if (print.hDevMode)
        GlobalFree(print.hDevMode);
    if (print.hDevNames)
        GlobalFree(print.hDevNames);
}

bool CLicenseDlg::PrintCopy(HDC printer)
{
    const std::wstring name = Base::StringToWString(m_licenseFile);
    DOCINFOW doc{};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = name.c_str();
    if (StartDocW(printer, &doc) <= 0)
        return false;

    const int dpiX = GetDeviceCaps(printer, LOGPIXELSX), dpiY = GetDeviceCaps(printer, LOGPIXELSY);
    // EM_FORMATRANGE wants twips, 1440 to the inch, while the printer reports pixels. Integer
    // division drops part inches: 4960 pixels at 600 dpi count as 8 inches, a page 11520 twips
    // wide, and the one-inch margins leave text from 1440 to 10080.
    const int widthInches = dpiX > 0 ? GetDeviceCaps(printer, HORZRES) / dpiX : 0;
    const int heightInches = dpiY > 0 ? GetDeviceCaps(printer, VERTRES) / dpiY : 0;
    FORMATRANGE range{};
    range.hdc = printer;
    range.hdcTarget = printer;
    range.rcPage = RECT{0, 0, widthInches * 1440, heightInches * 1440};
    range.rc = RECT{1440, 1440, range.rcPage.right - 1440, range.rcPage.bottom - 1440};

    HWND view = GetItem(IDC_LICENSE_VIEW);
    GETTEXTLENGTHEX lengthQuery{GTL_DEFAULT, 1200};
    const LONG length =
        static_cast<LONG>(SendMessageW(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0));
    LONG position = 0;
    while (position < length) {
        range.chrg.cpMin = position;
        range.chrg.cpMax = -1;
        if (StartPage(printer) <= 0)
            break;
        const LONG next = static_cast<LONG>(SendMessageW(view, EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range)));
        EndPage(printer);
        // The message returns the index of the first character that did not fit on the page. If
        // that does not advance, the loop has to stop, or it would print pages forever.
        if (next <= position)
            break;
        position = next;
    }
    // Frees the formatting data the control caches between EM_FORMATRANGE calls.
    SendMessageW(view, EM_FORMATRANGE, FALSE, 0);
    EndDoc(printer);
    return true;
}

bool CLicenseDlg::OnPaint()
{
    PaintPageBitmap(GetSafeHwnd(), IDB_LICENSE_BACKGROUND);
    InvalidateRect(GetItem(IDC_LICENSE_CLOSE), nullptr, FALSE);
    return true;
}

HBRUSH CLicenseDlg::OnCtlColor(HDC dc, HWND control, UINT type)
{
    const int id = GetDlgCtrlID(control);
    if (id == IDC_LICENSE_TITLE) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0xB2, 0xB2, 0xB2));
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    if (id == IDC_LICENSE_ACCEPT) {
        SetTextColor(dc, RGB(0, 0, 0));
        return nullptr;
    }
    if (id == IDC_LICENSE_HINT) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kHintColour);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    if (type == CTLCOLOR_STATIC && (id == IDC_LICENSE_ACCEPT_TEXT || id == 0xFFFF)) {
        SetBkColor(dc, kAcceptTextBackground);
        SetTextColor(dc, kHintColour);
        // Made once and reused, because Windows does not delete a brush returned from a colour
        // message; a new one per message would leak GDI objects.
        if (!m_acceptTextBrush)
            m_acceptTextBrush = CreateSolidBrush(kAcceptTextBackground);
        return m_acceptTextBrush;
    }
    return nullptr;
}
