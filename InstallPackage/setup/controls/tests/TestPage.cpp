/*
 * Runs a dialog page holding one of each skinned control, which tests drive from other threads.
 * OnInitDialog places and styles the controls, records the window handle and then sets an event
 * that releases WaitOpened. Jobs from RunOnPage and PostToPage arrive as WM_TEST_RUN and run in
 * OnMessage on the page's thread. Commands and control notifications are collected in m_events
 * under m_mutex, while m_openMutex guards the window handle and the end request.
 */
#include "TestPage.h"

#include "UiDriver.h"
#include "winui/Gdi.h"

CTestPage::CTestPage(HWND owner, Frame frame)
    : CPageWindow(IDD_TEST_PAGE, owner, frame), m_initialised(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

CTestPage::~CTestPage()
{
    if (m_initialised)
        CloseHandle(m_initialised);
}

HWND CTestPage::WaitOpened(DWORD timeoutMs)
{
    // The event is manual-reset and stays set after the page has closed, so a late caller passes
    // this wait at once and gets the null that OnDestroy stored.
    if (!m_initialised || !UiDriver::WaitForObject(m_initialised, timeoutMs))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_openMutex);
    return m_openWindow;
}

void CTestPage::EndFromAnyThread()
{
    std::lock_guard<std::mutex> lock(m_openMutex);
    // Remembered even without a window, so that an OnInitDialog still to come ends the page
    // itself.
    m_endAsked = true;
    // The window is destroyed only after OnDestroy has cleared it under this lock.
    if (m_openWindow)
        PostMessageW(m_openWindow, WM_TEST_END, IDCANCEL, 0);
}

void CTestPage::OnDestroy()
{
    {
        std::lock_guard<std::mutex> lock(m_openMutex);
        m_openWindow = nullptr;
    }
    // The inner scope has released m_openMutex by now, so the base class's clean-up does not run
    // under it.
    CPageWindow::OnDestroy();
}

void CTestPage::RunOnPage(const std::function<void()>& job)
{
    // The handler takes a pointer to a non-const function, hence the copy. It can live on this
    // stack because SendMessageW returns only after the job has run.
    std::function<void()> copy = job;
    SendMessageW(GetSafeHwnd(), WM_TEST_RUN, reinterpret_cast<WPARAM>(&copy), 0);
}

void CTestPage::PostToPage(const std::function<void()>& job)
{
    // The caller may be gone before the job runs, so it travels as a heap copy; the 1 in lParam
    // tells OnMessage to delete it.
    PostMessageW(GetSafeHwnd(), WM_TEST_RUN, reinterpret_cast<WPARAM>(new std::function<void()>(job)), 1);
}

std::vector<CTestPage::Event> CTestPage::Events()
{
    // Returns a copy made under the lock, so a test can walk the list while the page's thread goes
    // on adding events.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

void CTestPage::ClearEvents()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}

void CTestPage::BindControls()
{
    HWND page = GetSafeHwnd();
    primary.Attach(page, IDC_T_PRIMARY);
    secondary.Attach(page, IDC_T_SECONDARY);
    darkPrimary.Attach(page, IDC_T_DARK_PRIMARY);
    disabled.Attach(page, IDC_T_DISABLED);
    longCaption.Attach(page, IDC_T_LONG);
    check.Attach(page, IDC_T_CHECK);
    picture.Attach(page, IDC_T_PICTURE);
    progress.Attach(page, IDC_T_PROGRESS);
    link.Attach(page, IDC_T_LINK);
    plain.Attach(page, IDC_T_PLAIN);
    combo.Attach(page, IDC_T_COMBO);
}

BOOL CTestPage::OnInitDialog()
{
    HideWhileBuilding();
    // Must come before the table below, which copies the font handles by value.
    CreatePageFonts();
    struct Place {
        int id, x, y, w, h;
        HFONT font;
    } places[] = {
        {IDC_T_PRIMARY, 30, 30, 120, 32, g_fontBold},       {IDC_T_SECONDARY, 170, 30, 120, 32, g_fontBold},
        {IDC_T_DARK_PRIMARY, 310, 30, 120, 32, g_fontBold}, {IDC_T_DISABLED, 450, 30, 120, 32, g_fontBold},
        {IDC_T_LONG, 590, 30, 100, 32, g_fontBold},         {IDC_T_CHECK, 30, 90, 24, 24, g_fontText},
        {IDC_T_PICTURE, 70, 90, 24, 24, g_fontText},        {IDC_T_PROGRESS, 30, 140, 660, 8, nullptr},
        {IDC_T_LINK, 30, 170, 200, 20, g_fontText},         {IDC_T_PLAIN, 490, 170, 200, 20, g_fontText},
        {IDC_T_COMBO, 30, 210, 300, 200, g_fontText},       {IDC_T_STATUS, 30, 260, 660, 24, g_fontText},
    };
    for (const Place& p : places) {
        SetWindowPos(GetItem(p.id), nullptr, p.x, p.y, p.w, p.h, SWP_NOZORDER);
        // The progress bar has a null font in the table and is sent no WM_SETFONT.
        if (p.font)
            SendMessageW(GetItem(p.id), WM_SETFONT, reinterpret_cast<WPARAM>(p.font), TRUE);
    }
    primary.SetButtonType(1);
    secondary.SetButtonType(0);
    secondary.SetStyle(5);
    darkPrimary.SetButtonType(1);
    darkPrimary.SetStyle(3);
    disabled.SetButtonType(0);
    longCaption.SetButtonType(0);
    // The X images stand in for the check box's pictures.
    check.LoadStateImages(357, 359, 358, 358, 359, 0, 0, 0);
    check.UseParentBackground(TRUE);
    check.SetBorderVisible(FALSE, TRUE);
    picture.LoadStateImages(357, 359, 358, 0, 0, 0, 0, 0);
    picture.UseParentBackground(TRUE);
    picture.SetBorderVisible(FALSE, TRUE);
    plain.SetTextMode(1);
    for (const wchar_t* item : {L"English", L"Deutsch", L"Français", L"Español"})
        SendMessageW(GetItem(IDC_T_COMBO), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    ShowCentered(720, 456, true);
    {
        // Check and store happen under one lock: an end request either came earlier and is seen
        // here, or comes later and finds the window.
        std::lock_guard<std::mutex> lock(m_openMutex);
        if (m_endAsked)
            EndDialog(IDCANCEL);
        else
            m_openWindow = GetSafeHwnd();
    }
    // Set after the handle is stored, so a released WaitOpened reads the final state: the window,
    // or null when an end was already asked for.
    if (m_initialised)
        SetEvent(m_initialised);
    return TRUE;
}

bool CTestPage::OnCommand(int id, int code, HWND control)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // For commands the event's wParam holds only the notification code; IDOK is recorded too,
        // before it is swallowed below.
        m_events.push_back({WM_COMMAND, static_cast<WPARAM>(code), id});
    }
    if (id == IDOK)
        return true; // Enter does not end the page
    return CPageWindow::OnCommand(id, code, control);
}

bool CTestPage::OnPaint()
{
    WinUI::CPaintScope paint(GetSafeHwnd());
    RECT client{};
    GetClientRect(GetSafeHwnd(), &client);
    WinUI::FillSolid(paint.Dc(), client, RGB(0x1E, 0x1E, 0x1E));
    return true;
}

HBRUSH CTestPage::OnCtlColor(HDC dc, HWND control, UINT type)
{
    if (type == CTLCOLOR_STATIC && control == GetItem(IDC_T_STATUS)) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0xE6, 0xE6, 0xE6));
        // The hollow brush leaves the dark fill from OnPaint visible behind the status text.
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return nullptr;
}

bool CTestPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_TEST_END) {
        EndDialog(static_cast<INT_PTR>(wParam));
        *result = 0;
        return true;
    }
    if (message == WM_TEST_RUN) {
        auto* job = reinterpret_cast<std::function<void()>*>(wParam);
        (*job)();
        // Only posted jobs carry 1; a job from RunOnPage belongs to its caller's stack and must
        // not be deleted.
        if (lParam == 1)
            delete job;
        *result = 0;
        return true;
    }
    if (message == WM_MYBUTTON_PRIMARY || message == WM_MYBUTTON_SECONDARY || message == WM_MYCOMBOBOX_SELCHANGE) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back({message, wParam, 0});
        *result = 0;
        return true;
    }
    return false;
}
