// The skinned controls on a page of the tests: buttons, picture buttons, progress bar, text links and
// the combo box.
#include <windows.h>

#include <commctrl.h>

#include "PageHarness.h"

using ControlsTest = UiTest;

TEST(MyButtonColours, TableByTypeStyleAndState)
{
    struct Case {
        int type, style, state;
        COLORREF text, fill, border;
    } cases[] = {
        {1, 0, 0, RGB(0xFF, 0xFF, 0xFF), RGB(0xF5, 0x25, 0x2C), RGB(0xF5, 0x25, 0x2C)},
        {1, 5, 1, RGB(0xFF, 0xFF, 0xFF), RGB(0xF7, 0x50, 0x56), RGB(0xF7, 0x50, 0x56)}, // style 5: red still
        {7, 0, 2, RGB(0xFF, 0xFF, 0xFF), RGB(0xDC, 0x21, 0x27), RGB(0xDC, 0x21, 0x27)}, // any non-zero is primary
        {1, 3, 0, RGB(0x68, 0x68, 0x68), RGB(0x09, 0x0A, 0x0B), RGB(0x47, 0x47, 0x47)},
        {1, 3, 3, RGB(0x45, 0x45, 0x45), RGB(0x20, 0x20, 0x20), RGB(0x2E, 0x2E, 0x2E)},
        {0, 3, 0, RGB(0xB2, 0xB2, 0xB2), RGB(0x29, 0x29, 0x29), RGB(0x47, 0x47, 0x47)}, // style 3: grey still
        {0, 5, 0, RGB(0xB2, 0xB2, 0xB2), RGB(0x09, 0x0A, 0x0B), RGB(0x47, 0x47, 0x47)},
        {0, 5, 3, RGB(0x99, 0x99, 0x99), RGB(0x53, 0x56, 0x59), RGB(0x53, 0x56, 0x59)},
        {0, 0, 3, RGB(0x99, 0x99, 0x99), RGB(0x53, 0x56, 0x59), RGB(0x53, 0x56, 0x59)},
        {0, 0, 2, RGB(0xFF, 0xFF, 0xFF), RGB(0x24, 0x24, 0x24), RGB(0x47, 0x47, 0x47)},
    };
    for (const Case& c : cases) {
        const CMyButton::Colours got = CMyButton::StateColours(c.type, c.style, c.state);
        EXPECT_EQ(got.text, c.text) << c.type << "/" << c.style << "/" << c.state;
        EXPECT_EQ(got.fill, c.fill) << c.type << "/" << c.style << "/" << c.state;
        EXPECT_EQ(got.border, c.border) << c.type << "/" << c.style << "/" << c.state;
    }
}

TEST_F(ControlsTest, ButtonsPaintTheirSkinAndReportPresses)
{
    OpenedPage p;
    ASSERT_TRUE(p.hwnd);
    HWND page = p.hwnd;
    PaintNow(page);
    struct Pixel {
        int x, y;
        COLORREF colour;
    } pixels[] = {
        {30, 30, RGB(0xF5, 0x25, 0x2C)},  {40, 35, RGB(0xF5, 0x25, 0x2C)},  // primary
        {170, 30, RGB(0x47, 0x47, 0x47)}, {175, 35, RGB(0x09, 0x0A, 0x0B)}, // secondary, style 5
        {315, 35, RGB(0x09, 0x0A, 0x0B)},                                   // dark primary, style 3
        {455, 35, RGB(0x53, 0x56, 0x59)},                                   // disabled secondary
    };
    for (const Pixel& px : pixels)
        EXPECT_EQ(UiDriver::PaintedPixel(page, px.x, px.y), px.colour) << px.x << "," << px.y;

    struct Press {
        int id;
        UINT message;
    } presses[] = {{IDC_T_PRIMARY, WM_MYBUTTON_PRIMARY}, {IDC_T_SECONDARY, WM_MYBUTTON_SECONDARY}};
    for (const Press& press : presses) {
        p.page->ClearEvents();
        UiDriver::Click(page, press.id);
        UiDriver::Settle(page);
        const auto events = p.page->Events();
        ASSERT_GE(events.size(), 3u) << press.id;
        EXPECT_EQ(events[0].message, press.message);
        EXPECT_EQ(events[0].wParam, 1u);
        EXPECT_EQ(events[1].message, press.message);
        EXPECT_EQ(events[1].wParam, 0u);
        EXPECT_EQ(events[2].message, static_cast<UINT>(WM_COMMAND));
        EXPECT_EQ(events[2].id, press.id);
        EXPECT_EQ(events[2].wParam, static_cast<WPARAM>(BN_CLICKED));
    }
    Screenshot(page, L"controls_page");
}

TEST_F(ControlsTest, PictureButtonCheckStatesAndImages)
{
    OpenedPage p;
    ASSERT_TRUE(p.hwnd);
    HWND page = p.hwnd;
    p.page->ClearEvents();
    UiDriver::Click(page, IDC_T_CHECK);
    UiDriver::Settle(page);
    EXPECT_EQ(SendMessageW(UiDriver::Control(page, IDC_T_CHECK), BM_GETCHECK, 0, 0), 1);
    bool parentSawClick = false;
    for (const auto& e : p.page->Events())
        parentSawClick |= e.message == WM_COMMAND && e.id == IDC_T_CHECK && e.wParam == BN_CLICKED;
    EXPECT_TRUE(parentSawClick);

    struct Case {
        const char* what;
        int id;
        bool checked, enabled;
        int image;
    } cases[] = {
        {"check box checked", IDC_T_CHECK, true, true, CButtonST::ImagePressed},
        {"check box checked and disabled", IDC_T_CHECK, true, false, CButtonST::ImageDisabledChecked},
        {"check box disabled", IDC_T_CHECK, false, false, CButtonST::ImageDisabled},
        {"check box normal", IDC_T_CHECK, false, true, CButtonST::ImageNormal},
        {"push button disabled shows its normal image", IDC_T_PICTURE, false, false, CButtonST::ImageNormal},
    };
    for (const Case& c : cases) {
        int image = -2;
        CButtonST& button = c.id == IDC_T_CHECK ? p.page->check : p.page->picture;
        p.page->RunOnPage([&] {
            SendMessageW(button.GetSafeHwnd(), BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
            EnableWindow(button.GetSafeHwnd(), c.enabled);
            image = button.CurrentImageIndex();
        });
        EXPECT_EQ(image, c.image) << c.what;
    }
    // A click on a checked box unchecks it.
    p.page->RunOnPage([&] { SendMessageW(p.page->check.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0); });
    UiDriver::Click(page, IDC_T_CHECK);
    UiDriver::Settle(page);
    EXPECT_EQ(SendMessageW(UiDriver::Control(page, IDC_T_CHECK), BM_GETCHECK, 0, 0), 0);
}

TEST_F(ControlsTest, ProgressBarFromAnotherThread)
{
    OpenedPage p;
    ASSERT_TRUE(p.hwnd);
    HWND page = p.hwnd;
    HWND bar = UiDriver::Control(page, IDC_T_PROGRESS);
    RECT client{};
    GetClientRect(bar, &client);
    const int w = client.right;
    const COLORREF green = RGB(0x02, 0xBF, 0x0F), track = RGB(0x19, 0x19, 0x19);
    // The page paints its whole client area, the bar's place included, so the bar is read once every
    // paint of the page and its controls has ended, in their order (the page's thread paints the page
    // first, then the bar): painting the bar alone right after the page opened could leave the page's
    // own first paint still to come over it. Read from the bar's own painting: the screen shows it
    // only once a thread of this program has next waited for messages, and a read before that (as on
    // a loaded machine) met the page's background or an older bar.
    auto pixel = [&](int x) {
        UiDriver::Settle(bar);
        RedrawWindow(page, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        return UiDriver::PaintedPixel(bar, x, 2);
    };
    // The engine's callback sends the position from its worker thread.
    SendMessageW(bar, PBM_SETPOS, 0, 0);
    EXPECT_EQ(pixel(2), track);
    SendMessageW(bar, PBM_SETPOS, 50, 0);
    EXPECT_EQ(pixel(w / 4), green);
    EXPECT_EQ(pixel(w * 3 / 4), track);
    Screenshot(page, L"progress_half");
    SendMessageW(bar, PBM_SETPOS, 100, 0);
    EXPECT_EQ(pixel(w - 2), green);
    EXPECT_EQ(pixel(w - 1), track); // the null pen leaves the last column
    // An empty range paints the track only.
    SendMessageW(bar, PBM_SETRANGE32, 10, 10);
    SendMessageW(bar, PBM_SETPOS, 10, 0);
    EXPECT_EQ(pixel(2), track);
    EXPECT_TRUE(IsWindow(page));
}

TEST_F(ControlsTest, TextLinkStatesAndClicks)
{
    OpenedPage p;
    ASSERT_TRUE(p.hwnd);
    HWND page = p.hwnd;
    HWND link = UiDriver::Control(page, IDC_T_LINK);
    struct Case {
        CMyTextButton* control;
        bool enabled;
        int state;
        COLORREF colour;
    } cases[] = {
        {&p.page->link, true, CMyTextButton::Normal, RGB(0x1E, 0x90, 0xFF)},
        {&p.page->link, false, CMyTextButton::Disabled, RGB(0x3B, 0x5C, 0x89)},
        {&p.page->plain, true, CMyTextButton::Normal, RGB(0xB2, 0xB2, 0xB2)},
        {&p.page->plain, false, CMyTextButton::Disabled, RGB(0x3B, 0x5C, 0x89)},
    };
    for (const Case& c : cases) {
        int state = -1;
        COLORREF colour = 0;
        p.page->RunOnPage([&] {
            EnableWindow(c.control->GetSafeHwnd(), c.enabled);
            RedrawWindow(c.control->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            state = c.control->GetState();
            colour = c.control->GetTextColour();
        });
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(colour, c.colour);
    }
    p.page->RunOnPage([&] { EnableWindow(link, TRUE); });
    p.page->ClearEvents();
    PostMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    UiDriver::Settle(page);
    EXPECT_EQ(p.page->link.GetState(), CMyTextButton::Pressed);
    PostMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    UiDriver::Settle(page);
    EXPECT_EQ(p.page->link.GetState(), CMyTextButton::Hover);
    bool clicked = false;
    for (const auto& e : p.page->Events())
        clicked |= e.message == WM_COMMAND && e.id == IDC_T_LINK && e.wParam == STN_CLICKED;
    EXPECT_TRUE(clicked);
}

TEST_F(ControlsTest, ComboBoxSelectionDeleteZoneAndWidth)
{
    OpenedPage p;
    ASSERT_TRUE(p.hwnd);
    HWND page = p.hwnd;
    HWND combo = UiDriver::Control(page, IDC_T_COMBO);
    p.page->ClearEvents();
    int selected = -2;
    p.page->RunOnPage([&] { selected = p.page->combo.SelectItem(1); });
    EXPECT_EQ(selected, 1);
    UiDriver::Settle(page);
    bool notified = false;
    for (const auto& e : p.page->Events())
        notified |= e.message == WM_MYCOMBOBOX_SELCHANGE && e.wParam == IDC_T_COMBO;
    EXPECT_TRUE(notified);
    // Sorted: Deutsch, English, Español, Français.
    EXPECT_EQ(UiDriver::Text(combo), L"English");
    PaintNow(page);
    EXPECT_EQ(UiDriver::PaintedPixel(combo, 0, 0), RGB(0x56, 0x56, 0x56));
    EXPECT_EQ(UiDriver::PaintedPixel(combo, 3, 3), RGB(0x19, 0x19, 0x19));

    // Dropping the list sizes it to the widest item; the parent hears nothing of it.
    p.page->ClearEvents();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    UiDriver::Settle(page);
    const LRESULT width = SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0);
    EXPECT_GE(width, 35);
    HWND list = p.page->combo.ListWindow();
    ASSERT_TRUE(list);
    Screenshot(nullptr, L"combo_dropped");
    // The cursor in the highlighted item's right-most 20 pixels, then a click there: the item goes.
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, SendMessageW(list, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(&item));
    const LRESULT before = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(item.right - 5, (item.top + item.bottom) / 2));
    EXPECT_TRUE(p.page->combo.IsDeleteZoneHovered());
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.right - 5, (item.top + item.bottom) / 2));
    UiDriver::Settle(page);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), before - 1);
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"English")),
              CB_ERR);
    for (const auto& e : p.page->Events())
        EXPECT_NE(e.message, static_cast<UINT>(WM_MYCOMBOBOX_SELCHANGE));
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // Without items the list is 35 pixels wide (seen on a combo box narrower than that, as the system
    // never makes the list narrower than its box); a disabled box still paints its field.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    p.page->RunOnPage([&] { SetWindowPos(combo, nullptr, 0, 0, 20, 200, SWP_NOMOVE | SWP_NOZORDER); });
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    UiDriver::Settle(page);
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 35);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    p.page->RunOnPage([&] { EnableWindow(combo, FALSE); });
    PaintNow(page);
    EXPECT_EQ(UiDriver::PaintedPixel(combo, 3, 3), RGB(0x19, 0x19, 0x19));
}

TEST_F(ControlsTest, NoGdiObjectLeftBehindByRepaints)
{
    OpenedPage p;
    ASSERT_TRUE(p.hwnd);
    SendMessageW(UiDriver::Control(p.hwnd, IDC_T_PROGRESS), PBM_SETPOS, 60, 0);
    auto repaint = [&](int times) {
        p.page->RunOnPage([&] {
            for (int i = 0; i < times; ++i)
                RedrawWindow(p.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        });
    };
    repaint(5);
    const unsigned before = UiDriver::CountGdiObjects();
    ASSERT_GT(before, 0u);
    repaint(150);
    const unsigned after = UiDriver::CountGdiObjects();
    EXPECT_LE(after, before + 2) << "before " << before << ", after " << after;
}
