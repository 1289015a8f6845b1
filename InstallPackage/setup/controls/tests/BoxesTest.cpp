// The message box, the wait box and the question box, opened on worker threads without an owner as
// the engine does, driven through the UI driver.
#include <string>
#include <thread>

#include "TipCertainDlg.h"
#include "TipDlg.h"
#include "UiTestUtil.h"
#include "res/ui/UiResourceIds.h"

namespace {

// The returned future delivers DoModal's result. The box is created, run and destroyed on the
// worker thread, which leaves the test's thread free to drive it.
std::future<INT_PTR> OpenMessageBox(const CString& message, const CString& caption = L"Close")
{
    // Both texts are captured by copy, because the worker may still need them after this function
    // has returned.
    return RunModalOnThread([message, caption] {
        CTipDlg box(nullptr);
        box.SetMessageText(message);
        box.SetButtonText(caption);
        return box.DoModal();
    });
}

} // namespace

using MessageBoxTest = UiTest;

TEST_F(MessageBoxTest, LayoutTextsAndPlacementOnTheDesktop)
{
    auto run = OpenMessageBox(L"The installation failed. Please check the log for details.");
    HWND box = WaitForDialog(IDC_BOX_CLOSE);
    ASSERT_TRUE(box);
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return IsWindowVisible(box); }, kTimeoutMs));
    const RECT window = UiDriver::WindowRect(box);
    const POINT centre = DesktopCentred(400, 200);
    EXPECT_TRUE(SameRect(window, Rc(centre.x, centre.y, 400, 200)));
    EXPECT_TRUE(SameRect(UiDriver::ControlRect(box, IDC_BOX_CLOSE), Rc(368, 8, 24, 24)));
    EXPECT_TRUE(SameRect(UiDriver::ControlRect(box, IDC_BOX_ICON), Rc(28, 60, 40, 40)));
    // 280 is 400 - 24 - 96 and 152 is 200 - 48: the short caption leaves the button at its least
    // width of 96.
    EXPECT_TRUE(SameRect(UiDriver::ControlRect(box, IDCANCEL), Rc(280, 152, 96, 32)));
    EXPECT_EQ(UiDriver::Text(box, IDCANCEL), L"Close");
    EXPECT_FALSE(UiDriver::IsVisible(box, IDC_BOX_WAIT_LINE));
    // The message edit: one line of text, centred vertically (moved down, as wide as the template's).
    HWND edit = FindWindowExW(box, nullptr, L"Edit", nullptr);
    ASSERT_TRUE(edit);
    EXPECT_EQ(UiDriver::Text(edit), L"The installation failed. Please check the log for details.");
    RECT editRect = UiDriver::WindowRect(edit);
    // Window rectangles are in screen coordinates. Passing the RECT as two points converts both
    // corners to the box's client coordinates, in which the layout is given.
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&editRect), 2);
    EXPECT_EQ(editRect.left, 84);
    EXPECT_EQ(editRect.right - editRect.left, 296);
    // OnInitDialog places the edit at y 24 with a height of 128. Centring a single line moves only
    // the top down, so the bottom remains 24 + 128 = 152.
    EXPECT_GT(editRect.top, 24);
    EXPECT_EQ(editRect.bottom, 152);
    // Dark skin: the background picture behind everything, the action button's secondary colours. The
    // box is painted through first (a loaded machine showed the background where the button's first
    // paint had not come yet), then read from its own painting, final once the paints have ended.
    PaintNow(box);
    EXPECT_EQ(UiDriver::PaintedPixel(box, 150, 10), RGB(0x29, 0x29, 0x29));
    // Three pixels inside the button its fill equals the background's grey, so this pixel alone
    // would not prove that the button was painted. The lighter border at its corner (280, 152)
    // does.
    EXPECT_EQ(UiDriver::PaintedPixel(box, 283, 155), RGB(0x29, 0x29, 0x29));
    EXPECT_EQ(UiDriver::PaintedPixel(box, 280, 152), RGB(0x47, 0x47, 0x47));
    Screenshot(box, L"message_box");
    UiDriver::Click(box, IDC_BOX_CLOSE);
    EXPECT_EQ(ResultOf(run), IDCLOSE);
    EXPECT_TRUE(UiDriver::WaitForClose(box, kTimeoutMs));
}

// Opens a fresh box for each way of closing and compares DoModal's result. Only the X button gives
// IDCLOSE. Enter is sent to that very button and still has to give IDCANCEL, which shows that the
// key does not press the control receiving it.
TEST_F(MessageBoxTest, ResultsByWayOfClosing)
{
    struct Case {
        const char* what;
        void (*act)(HWND box);
        INT_PTR expected;
    } cases[] = {
        {"X button", [](HWND box) { UiDriver::Click(box, IDC_BOX_CLOSE); }, IDCLOSE},
        {"action button", [](HWND box) { UiDriver::Click(box, IDCANCEL); }, IDCANCEL},
        {"system menu's Close", [](HWND box) { UiDriver::SystemClose(box); }, IDCANCEL},
        {"Enter acts as the action button",
         [](HWND box) { UiDriver::PressKey(UiDriver::Control(box, IDC_BOX_CLOSE), VK_RETURN); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        auto run = OpenMessageBox(L"Done.");
        HWND box = WaitForDialog(IDC_BOX_CLOSE);
        ASSERT_TRUE(box) << c.what;
        c.act(box);
        // The result is collected before the window is checked, as DoModal returns only once the
        // box has ended.
        EXPECT_EQ(ResultOf(run), c.expected) << c.what;
        EXPECT_TRUE(UiDriver::WaitForClose(box, kTimeoutMs)) << c.what;
    }
}

TEST_F(MessageBoxTest, EscapeDoesNothing)
{
    auto run = OpenMessageBox(L"Esc must not close me.");
    HWND box = WaitForDialog(IDC_BOX_CLOSE);
    ASSERT_TRUE(box);
    UiDriver::PressKey(box, VK_ESCAPE);
    // Sent to a child as well as to the box, since a key goes to the focused control and
    // PreTranslateMessage has to stop it there too.
    UiDriver::PressKey(UiDriver::Control(box, IDC_BOX_CLOSE), VK_ESCAPE);
    // This is the check that proves the point: an Esc that did close the box would also return
    // IDCANCEL, the value expected at the end.
    EXPECT_TRUE(StaysOpen(box));
    UiDriver::Click(box, IDCANCEL);
    EXPECT_EQ(ResultOf(run), IDCANCEL);
}

TEST_F(MessageBoxTest, LongCaptionGrowsLeftward)
{
    auto run = OpenMessageBox(L"Caption test", L"Install the prerequisites now");
    HWND box = WaitForDialog(IDC_BOX_CLOSE);
    ASSERT_TRUE(box);
    const RECT button = UiDriver::ControlRect(box, IDCANCEL);
    // The right edge stays at 376, 24 pixels from the box's edge, so all the extra width goes to
    // the left.
    EXPECT_EQ(button.right, 376);
    EXPECT_GT(button.right - button.left, 96);
    EXPECT_EQ(button.top, 152);
    Screenshot(box, L"message_box_long_caption");
    UiDriver::Click(box, IDCANCEL);
    EXPECT_EQ(ResultOf(run), IDCANCEL);
}

// Feeds the box an empty message, printf-style characters and oversized texts. They must come back
// from the controls unchanged, so nothing on the way may treat them as a format or cut them off.
TEST_F(MessageBoxTest, BadInputKeepsTheBoxUsable)
{
    // Each line has 20 characters with its line break, which makes 8000 in all, far more than the
    // edit can show.
    std::wstring huge;
    for (int i = 0; i < 400; ++i)
        huge += L"%s %n %d 100% line\r\n";
    struct Case {
        const wchar_t* name;
        std::wstring message;
        std::wstring caption;
        bool tooltip;
    } cases[] = {
        {L"message_box_empty", L"", L"Close", false},
        {L"message_box_format_chars", L"Disk 100% full: %s%n%d\r\nSecond line\r\nThird line", L"%s%n", true},
        {L"message_box_huge", huge, std::wstring(3000, L'W'), true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the check at the end fails if the
        // worker never writes it.
        bool hasTip = !c.tooltip;
        auto run = RunModalOnThread([&] {
            CTipDlg box(nullptr);
            box.SetMessageText(c.message);
            box.SetButtonText(c.caption);
            INT_PTR result = box.DoModal();
            // Can be asked after DoModal because the tooltip object lives until the box's
            // destructor, but it must be asked before the lambda returns and destroys the box.
            hasTip = box.HasToolTip();
            return result;
        });
        HWND box = WaitForDialog(IDC_BOX_CLOSE);
        ASSERT_TRUE(box);
        HWND edit = FindWindowExW(box, nullptr, L"Edit", nullptr);
        EXPECT_EQ(UiDriver::Text(edit), c.message);
        EXPECT_EQ(UiDriver::Text(box, IDCANCEL), c.caption);
        EXPECT_TRUE(UiDriver::IsVisible(box, IDC_BOX_ICON));
        EXPECT_TRUE(UiDriver::IsVisible(box, IDCANCEL));
        const RECT button = UiDriver::ControlRect(box, IDCANCEL);
        // Growth to the left has a limit: even 3000 wide letters keep the button between x 24 and
        // 376, at most 352 pixels wide.
        EXPECT_GE(button.left, 24);
        EXPECT_LE(button.right, 376);
        Screenshot(box, c.name);
        UiDriver::Click(box, IDCANCEL);
        EXPECT_EQ(ResultOf(run), IDCANCEL);
        EXPECT_EQ(hasTip, c.tooltip);
    }
}

// Follows a wait box from opening to the owner's close: the changed layout, the moving dots, the
// user's attempts to close it, and the end asked for from this thread.
TEST_F(MessageBoxTest, WaitBoxAnimatesAndIgnoresEscAndClose)
{
    // Allocated here and not inside the worker's lambda, because this thread must reach the object
    // while DoModal is running on the other one.
    CTipDlg* waitBox = new CTipDlg(nullptr);
    // Mode and text are set before the worker starts. Neither is guarded by the box's lock, so
    // they must not change while it runs.
    waitBox->SetWaitMode();
    waitBox->SetWaitText(L"Cancelling");
    auto run = RunModalOnThread([waitBox] { return waitBox->DoModal(); });
    HWND box = WaitForDialog(IDC_BOX_WAIT_LINE);
    ASSERT_TRUE(box);
    EXPECT_TRUE(UiDriver::IsVisible(box, IDC_BOX_WAIT_LINE));
    EXPECT_FALSE(UiDriver::IsVisible(box, IDC_BOX_CLOSE));
    EXPECT_FALSE(UiDriver::IsVisible(box, IDCANCEL));
    // The message edit is looked up by its window class and checked through its handle, as the
    // message tests do.
    EXPECT_FALSE(IsWindowVisible(FindWindowExW(box, nullptr, L"Edit", nullptr)));
    EXPECT_TRUE(SameRect(UiDriver::ControlRect(box, IDC_BOX_ICON), Rc(28, 80, 40, 40)));
    EXPECT_TRUE(SameRect(UiDriver::ControlRect(box, IDC_BOX_WAIT_LINE), Rc(84, 88, 256, 24)));
    // One dot more every 500 ms, back to none after three.
    for (const wchar_t* expected : {L"Cancelling.", L"Cancelling..", L"Cancelling...", L"Cancelling"})
        EXPECT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::Text(box, IDC_BOX_WAIT_LINE) == expected; }, 2000))
            << "waiting for the line";
    Screenshot(box, L"wait_box");
    // While the operation runs, nothing the user does closes it or drags it.
    UiDriver::PressKey(box, VK_ESCAPE);
    UiDriver::SystemClose(box);
    // Posted in addition to the system menu's Close, to cover a WM_CLOSE that comes straight to
    // the window.
    PostMessageW(box, WM_CLOSE, 0, 0);
    EXPECT_TRUE(StaysOpen(box));
    // A wait of zero only asks for the state: timeout means that DoModal has not returned, which a
    // window that is still there would not prove by itself.
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // The owner ends it.
    waitBox->OnBnClickedClose();
    // The close came from this thread, so it travelled as the posted kCloseRequest. IDCLOSE shows
    // that it got past the guard that had just ignored WM_CLOSE.
    EXPECT_EQ(ResultOf(run), IDCLOSE);
    // Only now may the object go: until DoModal has returned, the worker is still using it.
    delete waitBox;
}

TEST_F(MessageBoxTest, WaitBoxClosedBeforeItOpensEndsAsSoonAsItOpens)
{
    // The awaited work may end before the box's window exists; the owner's close must not be lost.
    struct Case {
        const char* what;
        bool fromAnotherThread;
    } cases[] = {{"closed from a worker thread", true}, {"closed on the box's own thread", false}};
    // Both cases take the same path in OnBnClickedClose, since the state is looked at before the
    // thread: with no window yet, the request is only remembered.
    for (const Case& c : cases) {
        CTipDlg* waitBox = new CTipDlg(nullptr);
        waitBox->SetWaitMode();
        waitBox->SetWaitText(L"Cancelling");
        const bool fromAnotherThread = c.fromAnotherThread;
        // The close comes strictly before DoModal in both cases. The helper thread is joined
        // first, so the request is already stored when OnInitDialog looks for it, and the outcome
        // does not depend on timing.
        auto run = RunModalOnThread([waitBox, fromAnotherThread] {
            if (fromAnotherThread)
                std::thread([waitBox] { waitBox->OnBnClickedClose(); }).join();
            else
                waitBox->OnBnClickedClose();
            return waitBox->DoModal();
        });
        const INT_PTR result = ResultOf(run);
        EXPECT_EQ(result, IDCLOSE) << c.what << ": the box waits for a close that already came";
        if (result == -100) {
            // Ends the box that kept waiting, so that the test goes on.
            if (WaitForDialog(IDC_BOX_WAIT_LINE))
                waitBox->OnBnClickedClose();
            // Without this wait the object would be deleted while DoModal still runs on it.
            run.wait();
        }
        // A close after the end changes nothing.
        waitBox->OnBnClickedClose();
        // The late close above needs the object but no window: it finds m_window at Ended and
        // returns without using the handle.
        delete waitBox;
    }
}

// Guards the paint code against leaking drawing objects. CTipDlg::OnPaint skins the X button again
// on every paint of a message box, so a single object lost there would add up quickly.
TEST_F(MessageBoxTest, NoGdiObjectLeftBehindByRepaints)
{
    auto run = OpenMessageBox(L"Repaint me many times.");
    HWND box = WaitForDialog(IDC_BOX_CLOSE);
    ASSERT_TRUE(box);
    // RDW_UPDATENOW makes each pass paint before the call returns. Without it the invalidations
    // would merge into a few paints and hide a leak.
    auto repaint = [&](int times) {
        for (int i = 0; i < times; ++i)
            RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        UiDriver::Settle(box);
    };
    // Warms up first, so that objects created once and then kept are already part of the count
    // taken before the long run.
    repaint(5);
    const unsigned before = UiDriver::CountGdiObjects();
    ASSERT_GT(before, 0u) << "GDI objects cannot be counted here";
    repaint(150);
    const unsigned after = UiDriver::CountGdiObjects();
    // One object lost per repaint would add at least 150, far above the allowance of 2 for
    // unrelated changes.
    EXPECT_LE(after, before + 2) << "GDI objects before " << before << ", after 150 repaints " << after;
    UiDriver::Click(box, IDC_BOX_CLOSE);
    EXPECT_EQ(ResultOf(run), IDCLOSE);
}

using QuestionBoxTest = UiTest;

// Opens the same question once for each way of closing. X and the system menu's Close must both
// return IDCLOSE, so that a caller can tell them from a click on No.
TEST_F(QuestionBoxTest, LayoutAndResults)
{
    struct Case {
        const char* what;
        void (*act)(HWND box);
        INT_PTR expected;
    } cases[] = {
        {"OK", [](HWND box) { UiDriver::Click(box, IDOK); }, IDOK},
        {"Cancel", [](HWND box) { UiDriver::Click(box, IDCANCEL); }, IDCANCEL},
        {"X", [](HWND box) { UiDriver::Click(box, IDC_BOX_CLOSE); }, IDCLOSE},
        // Alt+F4 and the taskbar's Close end in the same WM_CLOSE: they answer neither button, as the X.
        {"system menu's Close", [](HWND box) { UiDriver::SystemClose(box); }, IDCLOSE},
    };
    bool first = true;
    for (const Case& c : cases) {
        auto run = RunModalOnThread([] {
            CTipCertainDlg box(nullptr);
            box.SetMessageText(L"Are you sure you want to cancel the installation?");
            box.SetButtonTexts(L"Yes", L"No");
            return box.DoModal();
        });
        HWND box = WaitForDialog(IDC_BOX_CLOSE);
        ASSERT_TRUE(box) << c.what;
        // The layout, colour and key checks run only for the first box, because the four cases
        // differ only in how they close it.
        if (first) {
            first = false;
            const POINT centre = DesktopCentred(400, 200);
            EXPECT_TRUE(SameRect(UiDriver::WindowRect(box), Rc(centre.x, centre.y, 400, 200)));
            // 176 is 400 - 224 and 284 is 400 - 116. The first button ends at 272, 12 pixels
            // before the second.
            EXPECT_TRUE(SameRect(UiDriver::ControlRect(box, IDOK), Rc(176, 152, 96, 32)));
            EXPECT_TRUE(SameRect(UiDriver::ControlRect(box, IDCANCEL), Rc(284, 152, 96, 32)));
            EXPECT_TRUE(SameRect(UiDriver::ControlRect(box, IDC_BOX_CLOSE), Rc(368, 8, 24, 24)));
            EXPECT_EQ(UiDriver::Text(box, IDOK), L"Yes");
            EXPECT_EQ(UiDriver::Text(box, IDCANCEL), L"No");
            // Primary red, secondary dark grey (read once the box's thread has painted them).
            PaintNow(box);
            // Both points lie 4 pixels inside their button's corner, past the border, so they show
            // the fill colour.
            EXPECT_EQ(UiDriver::PaintedPixel(box, 180, 156), RGB(0xF5, 0x25, 0x2C));
            EXPECT_EQ(UiDriver::PaintedPixel(box, 288, 156), RGB(0x29, 0x29, 0x29));
            // Neither Esc nor Enter answers for the user.
            UiDriver::PressKey(box, VK_ESCAPE);
            UiDriver::PressKey(UiDriver::Control(box, IDC_BOX_CLOSE), VK_RETURN);
            // Checked before the case's own click, as an Enter taken for OK would otherwise give
            // the very result the first case expects.
            EXPECT_TRUE(StaysOpen(box));
            Screenshot(box, L"question_box");
        }
        c.act(box);
        EXPECT_EQ(ResultOf(run), c.expected) << c.what;
    }
}

// Sets no message at all, so the edit must stay empty and no tooltip may appear, and uses captions
// too long for the buttons.
TEST_F(QuestionBoxTest, LongCaptionsAndEmptyQuestion)
{
    // Starts as true, so the final check passes only if the worker really stored false.
    bool hasTip = true;
    auto run = RunModalOnThread([&hasTip] {
        CTipCertainDlg box(nullptr);
        box.SetButtonTexts(L"Delete all the user data now", L"Keep every file as it is");
        INT_PTR result = box.DoModal();
        hasTip = box.HasToolTip();
        return result;
    });
    HWND box = WaitForDialog(IDC_BOX_CLOSE);
    ASSERT_TRUE(box);
    // Unlike the message box's action button, these two keep their 96 pixels whatever the caption;
    // growing leftward, the second would cover the first.
    EXPECT_TRUE(SameRect(UiDriver::ControlRect(box, IDOK), Rc(176, 152, 96, 32)));
    EXPECT_TRUE(SameRect(UiDriver::ControlRect(box, IDCANCEL), Rc(284, 152, 96, 32)));
    EXPECT_EQ(UiDriver::Text(FindWindowExW(box, nullptr, L"Edit", nullptr)), L"");
    Screenshot(box, L"question_box_long_captions");
    UiDriver::Click(box, IDCANCEL);
    EXPECT_EQ(ResultOf(run), IDCANCEL);
    EXPECT_FALSE(hasTip);
}
