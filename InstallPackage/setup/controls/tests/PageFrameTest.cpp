// The page frame: placement on the desktop and on the page before, the last page's rectangle, boxes
// opened from a page, Esc, dragging, and the repaint of a changed transparent label.
#include "PageHarness.h"
#include "TipDlg.h"
#include "res/ui/UiResourceIds.h"

using PageFrameTest = UiTest;

namespace {
RECT Centred(const RECT& on, int w, int h)
{
    const int x = on.left + (on.right - on.left) / 2 - w / 2, y = on.top + (on.bottom - on.top) / 2 - h / 2;
    return RECT{x < 0 ? 0 : x, y < 0 ? 0 : y, (x < 0 ? 0 : x) + w, (y < 0 ? 0 : y) + h};
}
} // namespace

TEST_F(PageFrameTest, FirstPageOnTheDesktopThenBoxesOnThePage)
{
    OpenedPage p;
    ASSERT_TRUE(p.hwnd);
    const POINT centre = DesktopCentred(720, 456);
    const RECT pageRect = UiDriver::WindowRect(p.hwnd);
    EXPECT_TRUE(SameRect(pageRect, Rc(centre.x, centre.y, 720, 456)));
    EXPECT_TRUE(SameRect(GetLastPageRect(), pageRect));
    EXPECT_TRUE(GetWindowLongPtrW(p.hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    Screenshot(p.hwnd, L"page_frame");

    // Placed on the page that was moved last, also partly off the screen.
    struct Case {
        const char* what;
        int x, y;
    } cases[] = {{"moved page", 40, 60}, {"page off the top-left", -300, -200}};
    for (const Case& c : cases) {
        p.page->RunOnPage([&] { SetWindowPos(p.hwnd, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
        const RECT last = GetLastPageRect();
        EXPECT_TRUE(SameRect(last, UiDriver::WindowRect(p.hwnd))) << c.what;
        // A box raised by the page, owned by it, on the page's thread.
        INT_PTR result = -1;
        HWND page = p.hwnd;
        p.page->PostToPage([&result, page] {
            CTipDlg box(page);
            box.SetMessageText(L"Raised by the page.");
            result = box.DoModal();
        });
        HWND box = WaitForDialog(IDC_BOX_CLOSE);
        ASSERT_TRUE(box) << c.what;
        EXPECT_TRUE(SameRect(UiDriver::WindowRect(box), Centred(last, 400, 200))) << c.what;
        EXPECT_EQ(GetWindow(box, GW_OWNER), p.hwnd);
        EXPECT_FALSE(IsWindowEnabled(p.hwnd)) << "the page takes no input while its box runs";
        // Moving a box never changes the last page's rectangle.
        SetWindowPos(box, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        UiDriver::Settle(box);
        EXPECT_TRUE(SameRect(GetLastPageRect(), last));
        UiDriver::Click(box, IDC_BOX_CLOSE);
        ASSERT_TRUE(UiDriver::WaitForClose(box, kTimeoutMs)) << c.what;
        UiDriver::Settle(p.hwnd);
        EXPECT_EQ(result, IDCLOSE);
        EXPECT_TRUE(IsWindowEnabled(p.hwnd));
    }

    // A page at exactly (0, 0) leaves the rectangle as it was.
    const RECT before = GetLastPageRect();
    p.page->RunOnPage([&] { SetWindowPos(p.hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
    EXPECT_TRUE(SameRect(GetLastPageRect(), before));
}

namespace {
// A real click (mouse down and up) in the middle of one of the page's controls.
void ClickWithMouse(HWND page, int id)
{
    const RECT r = UiDriver::WindowRect(UiDriver::Control(page, id));
    UiDriver::MouseMoveTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    UiDriver::Settle(page);
    UiDriver::MouseButton(true);
    UiDriver::Settle(page);
    UiDriver::MouseButton(false);
    UiDriver::Settle(page);
}

bool PageHeardOf(CTestPage& page, int id)
{
    for (const CTestPage::Event& e : page.Events()) {
        if ((e.message == WM_COMMAND && e.id == id) || e.message == WM_MYBUTTON_PRIMARY)
            return true;
    }
    return false;
}
} // namespace

TEST_F(PageFrameTest, PageAndItsThreadsWindowsTakeNoInputUnderABox)
{
    OpenedPage p;
    ASSERT_TRUE(p.hwnd);
    HWND page = p.hwnd;
    // Another window of the page's thread, not related to the box.
    HWND other = nullptr;
    p.page->RunOnPage([&] {
        other = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                                nullptr, nullptr);
    });
    ASSERT_TRUE(other);

    struct Case {
        const char* what;
        bool owned;
    } cases[] = {{"box owned by the page", true}, {"box without an owner, as the pages open theirs", false}};
    for (const Case& c : cases) {
        INT_PTR result = -1;
        const bool owned = c.owned;
        p.page->PostToPage([&result, page, owned] {
            CTipDlg box(owned ? page : nullptr);
            box.SetMessageText(L"Really close?");
            result = box.DoModal();
        });
        HWND box = WaitForDialog(IDC_BOX_CLOSE);
        ASSERT_TRUE(box) << c.what;
        EXPECT_FALSE(IsWindowEnabled(page)) << c.what;
        EXPECT_FALSE(IsWindowEnabled(other)) << c.what;
        p.page->ClearEvents();
        ClickWithMouse(page, IDC_T_PRIMARY);
        EXPECT_FALSE(PageHeardOf(*p.page, IDC_T_PRIMARY)) << c.what << ": the page's button worked under the box";
        EXPECT_TRUE(StaysOpen(box)) << c.what;

        UiDriver::Click(box, IDC_BOX_CLOSE);
        EXPECT_TRUE(UiDriver::WaitForClose(box, kTimeoutMs)) << c.what;
        UiDriver::Settle(page);
        EXPECT_EQ(result, IDCLOSE) << c.what;
        EXPECT_TRUE(IsWindowEnabled(page)) << c.what;
        EXPECT_TRUE(IsWindowEnabled(other)) << c.what;
    }
    // The same click reaches the page once the box is gone.
    p.page->ClearEvents();
    ClickWithMouse(page, IDC_T_PRIMARY);
    EXPECT_TRUE(UiDriver::WaitUntil([&] { return PageHeardOf(*p.page, IDC_T_PRIMARY); }, kTimeoutMs));
    p.page->RunOnPage([&] { DestroyWindow(other); });
}

TEST_F(PageFrameTest, NextPageCentresOnThePageBefore)
{
    OpenedPage first;
    ASSERT_TRUE(first.hwnd);
    first.page->RunOnPage([&] { SetWindowPos(first.hwnd, nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
    const RECT firstRect = UiDriver::WindowRect(first.hwnd);
    OpenedPage second;
    ASSERT_TRUE(second.hwnd);
    EXPECT_TRUE(SameRect(UiDriver::WindowRect(second.hwnd), firstRect));
}

TEST_F(PageFrameTest, EscapeNeverClosesAPage)
{
    struct Case {
        bool swallow;
        bool staysOpen;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        CPageWindow::Frame frame;
        frame.swallowEscape = c.swallow;
        OpenedPage p(frame);
        ASSERT_TRUE(p.hwnd);
        UiDriver::PressKey(UiDriver::Control(p.hwnd, IDC_T_PRIMARY), VK_ESCAPE);
        if (c.staysOpen) {
            EXPECT_TRUE(StaysOpen(p.hwnd));
        } else {
            EXPECT_EQ(ResultOf(p.run), IDCANCEL) << "a page frame that lets Esc through";
        }
    }
}

TEST_F(PageFrameTest, DraggedByAFreeSpot)
{
    OpenedPage p;
    ASSERT_TRUE(p.hwnd);
    const RECT before = UiDriver::WindowRect(p.hwnd);
    const DWORD pageThread = GetWindowThreadProcessId(p.hwnd, nullptr);
    // The page starts the system's move loop from a message it posts to itself on the button's press,
    // and the loop measures the drag from where the cursor is when it begins. The press is input, which
    // the page's thread takes after everything posted (a settle marker too): the moves wait until the
    // loop runs, or a move made before it would not count.
    const auto inMoveLoop = [pageThread] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(pageThread, &info) && (info.flags & GUI_INMOVESIZE) != 0;
    };
    // One drag gesture; on a loaded machine the display can drop a gesture's first moves, so a
    // gesture that moved nothing at all is made once more (a page moved by a wrong amount fails).
    const auto drag = [&] {
        POINT grab{before.left + 600, before.top + 400};
        UiDriver::MouseMoveTo(grab);
        UiDriver::Settle(p.hwnd);
        UiDriver::MouseButton(true);
        EXPECT_TRUE(UiDriver::WaitUntil(inMoveLoop, 5000)) << "the move loop did not begin";
        for (int step = 1; step <= 4; ++step) {
            UiDriver::MouseMoveTo(POINT{grab.x + 10 * step, grab.y + 8 * step});
            UiDriver::Settle(p.hwnd, 500);
        }
        UiDriver::MouseButton(false);
        return UiDriver::WaitUntil([&] { return UiDriver::WindowRect(p.hwnd).left == before.left + 40; }, 3000);
    };
    bool moved = drag();
    if (!moved && UiDriver::WindowRect(p.hwnd).left == before.left && UiDriver::WindowRect(p.hwnd).top == before.top)
        moved = drag();
    EXPECT_TRUE(moved) << "left " << UiDriver::WindowRect(p.hwnd).left << ", expected " << before.left + 40;
    if (moved) {
        EXPECT_EQ(UiDriver::WindowRect(p.hwnd).top, before.top + 32);
        EXPECT_TRUE(SameRect(GetLastPageRect(), UiDriver::WindowRect(p.hwnd)));
    }
}

TEST_F(PageFrameTest, ChangedLabelLeavesNoRemains)
{
    OpenedPage p;
    ASSERT_TRUE(p.hwnd);
    HWND page = p.hwnd;
    p.page->RunOnPage([&] { SetDlgItemTextW(page, IDC_T_STATUS, L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"); });
    UiDriver::Settle(page);
    UpdateWindow(page);
    p.page->RunOnPage([&] {
        SetDlgItemTextW(page, IDC_T_STATUS, L"W");
        InvalidateCtrlArea(page, IDC_T_STATUS);
        UpdateWindow(page);
    });
    UiDriver::Settle(page);
    const RECT label = UiDriver::ControlRect(page, IDC_T_STATUS);
    int stray = 0;
    for (int x = label.left + 60; x < label.left + 400; x += 3)
        for (int y = label.top; y < label.bottom; y += 2)
            stray += UiDriver::PaintedPixel(page, x, y) != RGB(0x1E, 0x1E, 0x1E);
    EXPECT_EQ(stray, 0);
}
