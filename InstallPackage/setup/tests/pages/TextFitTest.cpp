// The UI driver's text-fit check that every screenshot of the page tests makes: it finds the texts
// that their controls cut (and only those), and measures another process's page inside that process
// as the page's own process does.
#include <algorithm>
#include <memory>
#include <set>

#include "PagesTest.h"
#include "controls/ButtonST.h"
#include "controls/MyComboBox.h"
#include "controls/MyTextButton.h"
#include "controls/PageFrame.h"
#include "pages/StartDlg.h"
#include "res/pages/StartIds.h"

namespace {

// Reduces the report lines to the ids they name, so a test compares which controls are cut and not
// the pixel sizes. It relies on the wording that Check writes: from "control 12 (Static) ..." the
// first 8 characters go, and stoi stops at the space after 12.
std::set<int> CutIds(const std::vector<std::wstring>& lines)
{
    std::set<int> ids;
    for (const std::wstring& line : lines)
        ids.insert(std::stoi(line.substr(std::wstring(L"control ").size())));
    return ids;
}

} // namespace

TEST(TextFit, FindsEveryCutTextAndNoOther)
{
    // The parent must be visible: IsWindowVisible also asks the ancestors, so under a hidden
    // parent Check would skip all the controls. Its own text is not measured, only its children's.
    // The 300 x 200 client area is the page edge that cases 7 and 15 are about.
    HWND parent =
        CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
    HFONT font = CreateFontW(18, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"Segoe UI");
    struct Case {
        int id;
        const wchar_t* className;
        DWORD style;
        int x, y, w, h;
        const wchar_t* text;
        bool cut;
    };
    // Cases 3 and 4 wrap: the first needs more height than its one line, the second holds a word
    // that cannot be broken, which widens the measured rectangle past 60 px. Cases 5 and 6 are
    // measured on one line. Case 7 starts at 250 of 300, so 50 of its 200 px are shown. Case 13
    // loses the check mark's width before its text is measured. Case 15 starts at 208, below the
    // edge at 200, and shows nothing that could be cut.
    const Case cases[] = {
        {1, L"Static", SS_LEFT, 0, 0, 280, 24, L"Short text", false},
        {2, L"Static", SS_LEFT, 0, 0, 280, 60, L"Two short lines\nof text", false},
        {3, L"Static", SS_LEFT, 0, 0, 90, 24, L"A sentence that needs more than one line", true},
        {4, L"Static", SS_LEFT, 0, 0, 60, 200, L"Unbreakablewordwiderthanitsroom", true},
        {5, L"Static", SS_LEFTNOWORDWRAP, 0, 0, 60, 24, L"I agree to the terms in", true},
        {6, L"Static", SS_LEFT | SS_ENDELLIPSIS, 0, 0, 60, 24, L"I agree to the terms in", true},
        {7, L"Static", SS_LEFT, 250, 0, 200, 24, L"Past the edge", true},
        {8, L"Static", SS_LEFT, 0, 0, 20, 20, L"Not shown at all", false},
        {9, L"Static", SS_BLACKRECT, 0, 0, 10, 10, L"A frame draws no text", false},
        {10, L"Button", BS_PUSHBUTTON, 0, 0, 200, 32, L"Install Now", false},
        {11, L"Button", BS_PUSHBUTTON, 0, 0, 40, 32, L"Install Now", true},
        {12, L"Button", BS_OWNERDRAW, 0, 0, 40, 32, L"Install Now", true},
        {13, L"Button", BS_AUTOCHECKBOX, 0, 0, 90, 24, L"Check box text", true},
        {14, L"Button", BS_GROUPBOX, 0, 0, 20, 20, L"A group box's caption", false},
        {15, L"Button", BS_PUSHBUTTON, 200, 208, 96, 32, L"Wholly below the edge", false},
    };
    std::set<int> expected;
    for (const Case& c : cases) {
        const DWORD shown = c.id == 8 ? 0 : WS_VISIBLE;
        // For a child window the menu argument carries the control id, which GetDlgCtrlID gives
        // back for the report line.
        HWND control = CreateWindowExW(0, c.className, c.text, WS_CHILD | shown | c.style, c.x, c.y, c.w, c.h, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), nullptr, nullptr);
        ASSERT_TRUE(control) << c.id;
        // Check measures with the font that WM_GETFONT returns, so each control has to be given
        // this one first; otherwise it would be measured in the system font.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (c.cut)
            expected.insert(c.id);
    }
    std::wstring failure;
    const std::vector<std::wstring> cut = UiDriver::TextsThatDoNotFit(parent, &failure);
    EXPECT_EQ(L"", failure);
    // Comparing whole sets fails the test both for a cut text that was missed and for a fitting
    // text that was reported.
    EXPECT_EQ(expected, CutIds(cut)) << ::testing::PrintToString(cut);
    const auto line =
        std::find_if(cut.begin(), cut.end(), [](const std::wstring& l) { return l.find(L"control 3 ") == 0; });
    ASSERT_NE(cut.end(), line);
    // The line count is added only when the text needs more than one line's height. With lines of
    // 18 px and a need of 54 px, (54 + 17) / 18 gives "3 lines of 18 px".
    EXPECT_NE(std::wstring::npos, line->find(L"lines of")) << *line;
    // Destroying the parent destroys its children too, so no control still uses the font when it
    // is deleted.
    DestroyWindow(parent);
    DeleteObject(font);
}

// Our controls that paint their texts themselves are measured as they draw them: a text link on one line
// (a box tall enough for the wrapped lines does not help it), the combo box's selected text in its field,
// a picture button's caption beside its picture. Each kind with a text that fits and one that is cut.
TEST(TextFit, MeasuresOurDrawnControlsAsTheyDrawTheirTexts)
{
    HWND parent =
        CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
    HFONT font = CreateFontW(18, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"Segoe UI");
    const std::wstring linkText = L"Custom installation", caption = L"Browse folders";
    HDC dc = GetDC(parent);
    // The box widths below are derived from the texts' real extents in this font, so the cases
    // hold whatever face the system picks for it.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE linkSize{}, captionSize{};
    GetTextExtentPoint32W(dc, linkText.c_str(), static_cast<int>(linkText.size()), &linkSize);
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &captionSize);
    SelectObject(dc, old);
    ReleaseDC(parent, dc);
    const int picture = 20;

    // The first two kinds are both CMyTextButton and differ only in the text mode, 0 or 1; the
    // expected result is the same for both in a narrow, tall box.
    enum class Kind { kLink, kPlainText, kCombo, kPicture };
    struct Case {
        int id;
        Kind kind;
        int w, h;
        std::wstring text;
        bool cut;
    };
    // The margins decide the picture cases. With a caption of 100 px, case 6 is 152 px wide and
    // has room for the 20 px picture as well; case 7 is 108 px wide, which leaves at most 88 px
    // beside the picture.
    const Case cases[] = {
        {1, Kind::kLink, linkSize.cx + 8, 22, linkText, false},
        // Narrower than the text on one line, tall enough for it wrapped: drawn cut all the same.
        {2, Kind::kLink, linkSize.cx * 3 / 4, 3 * linkSize.cy, linkText, true},
        {3, Kind::kPlainText, linkSize.cx * 3 / 4, 3 * linkSize.cy, linkText, true},
        {4, Kind::kCombo, 300, 200, L"English", false},
        {5, Kind::kCombo, 90, 200, L"Simplified Chinese (China)", true},
        {6, Kind::kPicture, captionSize.cx + 2 * picture + 12, 24, caption, false},
        // Wide enough for the caption alone, not for the caption beside the picture.
        {7, Kind::kPicture, captionSize.cx + 8, 24, caption, true},
    };
    // Keeps the attached objects alive until the measuring is done, because each is created inside
    // a switch case and would otherwise end there. The vector holds pointers, so the objects stay
    // at their addresses when it grows.
    std::vector<std::unique_ptr<WinUI::CControlWindow>> controls;
    std::set<int> expected;
    int y = 0;
    for (const Case& c : cases) {
        const wchar_t* className = c.kind == Kind::kCombo     ? L"ComboBox"
                                   : c.kind == Kind::kPicture ? L"Button"
                                                              : L"Static";
        DWORD style = WS_CHILD | WS_VISIBLE;
        // An owner-drawn combo box stores its strings only with CBS_HASSTRINGS; without it there
        // would be no text to read back.
        if (c.kind == Kind::kCombo)
            style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
        else if (c.kind == Kind::kPicture)
            style |= BS_AUTOCHECKBOX;
        HWND control =
            CreateWindowExW(0, className, c.kind == Kind::kCombo ? L"" : c.text.c_str(), style, 0, y, c.w, c.h, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), nullptr, nullptr);
        ASSERT_TRUE(control) << c.id;
        // A combo box's height of 200 includes its dropped list, so only about the height of its
        // closed field is counted when the controls are stacked.
        y += c.kind == Kind::kCombo ? 30 : c.h + 2;
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        switch (c.kind) {
        case Kind::kLink:
        case Kind::kPlainText: {
            auto link = std::make_unique<CMyTextButton>();
            link->SetTextMode(c.kind == Kind::kLink ? 0 : 1);
            ASSERT_TRUE(link->AttachWindow(control));
            controls.push_back(std::move(link));
            break;
        }
        case Kind::kCombo: {
            auto combo = std::make_unique<CMyComboBox>();
            ASSERT_TRUE(combo->AttachWindow(control));
            SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.text.c_str()));
            // Adding a string does not select it. Without a selection the field's text is empty,
            // and Check passes over controls with no text.
            SendMessageW(control, CB_SETCURSEL, 0, 0);
            controls.push_back(std::move(combo));
            break;
        }
        case Kind::kPicture: {
            auto button = std::make_unique<CButtonST>();
            ASSERT_TRUE(button->AttachWindow(control));
            // A picture for each state it shows (hover, checked, normal).
            HDC screen = GetDC(nullptr);
            HBITMAP images[3];
            for (HBITMAP& image : images)
                image = CreateCompatibleBitmap(screen, picture, picture);
            ReleaseDC(nullptr, screen);
            ASSERT_EQ(0u, button->InstallStateImages(images[0], images[1], images[2], nullptr, nullptr, 0, 0, 0));
            controls.push_back(std::move(button));
            break;
        }
        }
        // Makes sure the control really carries the case's text: one with an empty text is never
        // reported, so a case that expects no cut would pass without having measured anything.
        ASSERT_EQ(c.text, UiDriver::Text(control)) << c.id;
        if (c.cut)
            expected.insert(c.id);
    }
    std::wstring failure;
    const std::vector<std::wstring> cut = UiDriver::TextsThatDoNotFit(parent, &failure);
    EXPECT_EQ(L"", failure);
    EXPECT_EQ(expected, CutIds(cut)) << ::testing::PrintToString(cut);
    // The objects go while their windows still exist, then the windows, and the font last.
    controls.clear();
    DestroyWindow(parent);
    DeleteObject(font);
}

// The start page of a second process, measured there by the driver's probe, gives what this process
// finds on its own start page.
TEST(TextFit, MeasuresAnotherProcesssPageAsItsOwnProcessDoes)
{
    ResetLastPageRect();
    std::vector<std::wstring> own;
    {
        std::unique_ptr<CStartDlg> page(new CStartDlg(nullptr));
        CStartDlg* p = page.get();
        DWORD thread = 0;
        // The page runs its modal loop on another thread of this process, so it is still measured
        // directly and without the probe.
        std::future<INT_PTR> run = RunModal([p] { return p->DoModal(); }, &thread);
        HWND hwnd = WaitForPage(IDC_START_NEXT, nullptr, kWindowOpenTimeoutMs);
        ASSERT_TRUE(hwnd);
        std::wstring failure;
        own = UiDriver::TextsThatDoNotFit(hwnd, &failure);
        EXPECT_EQ(L"", failure);
        PostThreadMessageW(thread, WM_QUIT, 0, 0);
        // The lambda holds a bare pointer to the page, so the run is finished before the block
        // ends and frees the page.
        ResultOf(run);
    }

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The test program starts itself a second time. Its path is quoted because it may contain
    // spaces, and the string is passed as a writable buffer, as CreateProcessW requires.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --open-start-page";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    // The process id keeps the search to the child's windows, the class limits it to dialogs, and
    // the Next button tells the start page from other dialogs.
    UiDriver::WindowQuery query;
    query.processId = child.dwProcessId;
    query.className = L"#32770";
    query.childId = IDC_START_NEXT;
    HWND other = UiDriver::WaitForWindow(query, kWindowOpenTimeoutMs);
    if (other) {
        UiDriver::Settle(other);
        std::wstring failure;
        const std::vector<std::wstring> there = UiDriver::TextsThatDoNotFit(other, &failure);
        EXPECT_EQ(L"", failure);
        // Compares the whole lines, so the measured sizes and the order of the controls must agree
        // too, not only the ids.
        EXPECT_EQ(own, there);
    }
    // The child is ended whether or not its page appeared. The assertion on the window comes after
    // the clean-up because it returns at once and would leave the process running.
    TerminateProcess(child.hProcess, 0);
    WaitForSingleObject(child.hProcess, kTimeoutMs);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    ASSERT_TRUE(other) << "the second process's start page";
}
