/*
 * Drives windows from test code: finds them, waits for them, clicks and types, reads their texts
 * and pixels, and measures whether their texts fit. Waiting rests on WaitUntil, which pumps the
 * caller's messages between checks, so windows of the calling thread keep working. Clicks and keys
 * are posted and return before they are handled; Settle waits for the target to catch up. Texts
 * and tree items are asked for with a time limit, so a hanging window fails one call and does not
 * block the run. Data in another process is reached through the probe library or through memory
 * allocated there.
 */
#include "UiDriver.h"

#include "TextFit.h"

#include <winternl.h>

#include <algorithm>
#include <cwctype>
#include <cstdlib>
#include <fstream>

namespace UiDriver {

namespace {

struct SearchState {
    const WindowQuery* query;
    std::vector<HWND> found;
};

// Fields left zero or empty in the query do not restrict it; those that are set must all match.
// The title comes late because Text sends messages to the window and may wait for its time limit,
// so windows of other processes or classes are ruled out first.
bool Matches(HWND hwnd, const WindowQuery& q)
{
    if (hwnd == q.exclude)
        return false;
    if (q.processId) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (pid != q.processId)
            return false;
    }
    if (q.visibleOnly && !IsWindowVisible(hwnd))
        return false;
    if (!q.className.empty()) {
        wchar_t cls[256] = {};
        GetClassNameW(hwnd, cls, 256);
        if (q.className != cls)
            return false;
    }
    if (!q.title.empty() && Text(hwnd) != q.title)
        return false;
    if (q.childId && !GetDlgItem(hwnd, q.childId))
        return false;
    return true;
}

BOOL CALLBACK Collect(HWND hwnd, LPARAM param)
{
    auto* state = reinterpret_cast<SearchState*>(param);
    if (Matches(hwnd, *state->query))
        state->found.push_back(hwnd);
    // Returning TRUE goes on to the next window, so all matches are collected and not just the
    // first.
    return TRUE;
}

// Window events wake the waiting thread; they arrive while it pumps its messages.
void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD)
{}

// Lets window changes in other threads and processes wake WaitUntil. Out-of-context events are
// delivered through the message queue of the thread that set the hook, and the same thread must
// remove it, which a local object ensures. Without a hook the wait still works, at its 25 ms
// steps.
class CEventHook {
public:
    CEventHook()
    {
        m_hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_NAMECHANGE, nullptr, OnWinEvent, 0, 0,
                                 WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNTHREAD);
    }
    ~CEventHook()
    {
        if (m_hook)
            UnhookWinEvent(m_hook);
    }

private:
    HWINEVENTHOOK m_hook = nullptr;
};

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

std::vector<HWND> FindWindows(const WindowQuery& query)
{
    SearchState state{&query, {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

HWND FindWindowOf(const WindowQuery& query)
{
    // With several matches, the first one that EnumWindows reports is taken.
    std::vector<HWND> all = FindWindows(query);
    return all.empty() ? nullptr : all.front();
}

// The condition is checked before the deadline, so it runs at least once even with a timeout of 0.
// It is called on the caller's thread, perhaps many times, and must bear repetition.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    CEventHook hook;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        PumpMessages();
        if (condition())
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        // Wakes on the next event or message; the short cap covers changes that raise no event.
        const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 25));
        // With MWMO_INPUTAVAILABLE it also returns for messages that are already in the queue but
        // were seen before; without the flag those would not end the wait.
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// Waits for a kernel object while the calling thread's windows stay alive. A wake with
// WAIT_OBJECT_0 + 1 means messages: they are pumped and the wait goes on with the time left. A
// timeout or a failed wait gives false.
bool WaitForObject(HANDLE object, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        // Once the deadline has passed the wait is 0, not a wrapped-around huge number, and the
        // object is still tested one last time.
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &object, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0)
            return true;
        if (woke != WAIT_OBJECT_0 + 1)
            return false;
        PumpMessages();
    }
}

HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs)
{
    HWND found = nullptr;
    // The result of the wait is not needed: after a timeout the last search has left found null.
    WaitUntil([&] { return (found = FindWindowOf(query)) != nullptr; }, timeoutMs);
    return found;
}

bool WaitForClose(HWND window, DWORD timeoutMs)
{
    // Waits for the window to be destroyed; one that is merely hidden still counts as open.
    return WaitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

namespace {

UINT SettleMarker()
{
    // A registered message has a number of its own, so the marker cannot be mistaken for one of
    // the window's own messages.
    static const UINT marker = RegisterWindowMessageW(L"UiDriver.Settle");
    return marker;
}

// Sees the marker leave the queue of the window's thread: everything posted before it is handled.
LRESULT CALLBACK SettleHook(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    // The hook is also called when a message is only peeked at and stays in the queue. Only its
    // removal shows that the messages posted before it have been taken out.
    if (code >= 0 && wParam == PM_REMOVE && msg->message == SettleMarker())
        SetEvent(reinterpret_cast<HANDLE>(msg->lParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

// Works in two stages, as sent messages overtake posted ones: an answer to WM_NULL alone would not
// show that earlier clicks or keys were handled. Each stage may take the whole timeout.
bool Settle(HWND window, DWORD timeoutMs)
{
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &pid);
    if (!thread)
        return false;
    bool ok = true;
    // The marker stage needs a window of this process on another thread: the hook procedure lies
    // in this program, and the event handle means something only here. For other windows the sent
    // WM_NULL alone decides.
    if (pid == GetCurrentProcessId() && thread != GetCurrentThreadId()) {
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, SettleHook, nullptr, thread);
        // The hook sees the marker in whichever message loop the thread is running, so this also
        // works while a modal box is open. If the event, the hook or the post fails, this stage is
        // passed over.
        if (done && hook && PostMessageW(window, SettleMarker(), 0, reinterpret_cast<LPARAM>(done)))
            ok = WaitUntil([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }, timeoutMs);
        // The hook goes before the event is closed, so a marker that arrives late does not signal
        // a closed handle.
        if (hook)
            UnhookWindowsHookEx(hook);
        if (done)
            CloseHandle(done);
    }
    // Then the messages sent to it.
    DWORD_PTR ignored = 0;
    return ok && SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, timeoutMs, &ignored) != 0;
}

HWND Control(HWND dialog, int id)
{
    // A null dialog gives a null control, which the helpers built on this turn into false, an
    // empty text or an empty rectangle.
    return dialog ? GetDlgItem(dialog, id) : nullptr;
}

bool Click(HWND dialog, int id)
{
    HWND control = Control(dialog, id);
    // Posted, because a click that opens a modal box would keep a sent message from returning
    // until the box is closed. True says only that the click is queued.
    return control && PostMessageW(control, BM_CLICK, 0, 0);
}

bool PressKey(HWND window, WORD virtualKey)
{
    if (!window)
        return false;
    const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    // The low word is the repeat count and the scan code sits from bit 16; the release also sets
    // bits 30 and 31. Esc with scan code 1 gives 0x00010001 down and 0xC0010001 up.
    return PostMessageW(window, WM_KEYDOWN, virtualKey, 1 | (scan << 16)) &&
           PostMessageW(window, WM_KEYUP, virtualKey, 1 | (scan << 16) | 0xC0000000u);
}

bool SystemClose(HWND window)
{
    return window && PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool TypeText(HWND edit, const std::wstring& text)
{
    if (!edit)
        return false;
    // Each character is sent and handled before the next, which keeps their order. When one fails,
    // those already typed stay in the field.
    for (wchar_t c : text) {
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutW(edit, WM_CHAR, c, 1, SMTO_BLOCK, 5000, &ignored))
            return false;
    }
    return true;
}

bool Focus(HWND control)
{
    if (!control)
        return false;
    // SetFocus works only on the control's own thread: attach to its input state for the call.
    const DWORD target = GetWindowThreadProcessId(control, nullptr), self = GetCurrentThreadId();
    const bool attach = target != self && AttachThreadInput(self, target, TRUE);
    SetFocus(control);
    if (attach)
        AttachThreadInput(self, target, FALSE);
    // Once detached, GetFocus knows only this thread's focus. For a control of another thread the
    // result therefore comes from Settle, which waits until that thread answers.
    return GetFocus() == control || Settle(control);
}

std::wstring Text(HWND window)
{
    if (!window)
        return L"";
    DWORD_PTR length = 0;
    // The messages are sent directly because GetWindowText does not read the text of a control in
    // another process.
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, 5000, &length))
        return L"";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_BLOCK, 5000, &copied);
    // The copied count leaves out the closing zero and may be smaller than the length asked for
    // before. After a timeout it is 0 and the text is empty.
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::wstring Text(HWND dialog, int id)
{
    return Text(Control(dialog, id));
}

bool IsVisible(HWND dialog, int id)
{
    HWND control = Control(dialog, id);
    // Reads the control's own style bit. IsWindowVisible would also say no when only the dialog
    // around it is hidden.
    return control && (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE);
}

bool IsEnabled(HWND dialog, int id)
{
    HWND control = Control(dialog, id);
    return control && IsWindowEnabled(control);
}

RECT WindowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT ControlRect(HWND dialog, int id)
{
    RECT rect{};
    HWND control = Control(dialog, id);
    if (!control)
        return rect;
    GetWindowRect(control, &rect);
    // Converts both corners from the screen to the dialog's client area: with its origin at (100,
    // 80), a control at (342, 230) on the screen is at (242, 150).
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool MouseMoveTo(POINT screen)
{
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute moves count 65536 steps across the primary screen, whatever its size, and half the
    // width is added for rounding. On a screen 1920 px wide, x = 960 becomes 32768.
    input.mi.dx = static_cast<LONG>((screen.x * 65536LL + w / 2) / w);
    input.mi.dy = static_cast<LONG>((screen.y * 65536LL + h / 2) / h);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return SendInput(1, &input, sizeof(input)) == 1;
}

// Acts wherever the pointer is, so MouseMoveTo comes first, and a press needs a second call to
// release it.
bool MouseButton(bool down)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    return SendInput(1, &input, sizeof(input)) == 1;
}

namespace {

// Hands this program's finished drawing on to the display before the screen is read. Under Wine a
// window's paint reaches the screen only when a thread of the program next waits for messages (every
// window's drawing is handed on then), so this thread waits for them once, without blocking.
void ShowFinishedDrawing()
{
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
}

} // namespace

// Reads the screen, so a window lying above this one gives its colour; PaintedPixel asks the
// window's own device context instead.
COLORREF ClientPixel(HWND window, int x, int y)
{
    ShowFinishedDrawing();
    POINT p{x, y};
    ClientToScreen(window, &p);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

COLORREF PaintedPixel(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    if (!dc)
        return CLR_INVALID;
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

// A null window stands for the whole primary screen. The image is copied from the screen, so
// whatever covers the window is in it as well.
bool SaveWindowBitmap(HWND window, const std::wstring& path)
{
    RECT rect{};
    if (window)
        GetWindowRect(window, &rect);
    else
        rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return false;
    ShowFinishedDrawing();
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h; // bottom-up, as the file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (memory && section) {
        HGDIOBJ old = SelectObject(memory, section);
        BitBlt(memory, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
        // GDI may hold drawing calls back; the flush makes sure the copy has reached the bitmap's
        // memory before it is read directly.
        GdiFlush();
        SelectObject(memory, old);
        // Rows in the file are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and
        // takes (15 + 3) & ~3 = 16.
        const DWORD row = ((static_cast<DWORD>(w) * 3) + 3) & ~3u;
        const DWORD size = row * static_cast<DWORD>(h);
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        file.bfSize = file.bfOffBits + size;
        std::ofstream out(path.c_str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof(file));
        out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
        out.write(static_cast<const char*>(bits), size);
        // A file that could not be opened or written leaves the stream in a failed state, which
        // becomes the result.
        ok = static_cast<bool>(out);
    }
    if (section)
        DeleteObject(section);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

RedAndGreen RedAndGreenPixels(HWND window)
{
    RedAndGreen seen;
    RECT rect{};
    if (!window || !GetWindowRect(window, &rect))
        return seen;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return seen;
    ShowFinishedDrawing();
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && section) {
        HGDIOBJ old = SelectObject(memory, section);
        BitBlt(memory, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY);
        GdiFlush();
        SelectObject(memory, old);
        const auto* pixel = static_cast<const BYTE*>(bits);
        // At 32 bits a pixel the rows have no padding, so a single pointer can run through the
        // whole image in steps of 4 bytes.
        for (int i = 0; i < w * h; ++i, pixel += 4) {
            const int b = pixel[0], g = pixel[1], r = pixel[2];
            // Only strong colours count, so blended edges and pale tones mostly drop out. (200,
            // 80, 40) is red; (255, 160, 0) is neither, its green being too high for red and its
            // red too high for green.
            if (r >= 0xC0 && g <= 0x60 && b <= 0x60)
                ++seen.red;
            else if (g >= 0x90 && r <= 0x40 && b <= 0x40)
                ++seen.green;
        }
    }
    if (section)
        DeleteObject(section);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return seen;
}

std::wstring ScreenshotPath(const std::wstring& name)
{
    std::wstring folder;
    if (const wchar_t* dir = _wgetenv(L"SCREENSHOT_DIR")) {
        folder = dir;
        // A Unix path is turned into the drive on which Wine shows the root: "/tmp/shots" becomes
        // "Z:\tmp\shots". With the variable unset or empty, the file goes to the current folder.
        if (!folder.empty() && folder[0] == L'/') {
            std::replace(folder.begin(), folder.end(), L'/', L'\\');
            folder = L"Z:" + folder;
        }
    }
    if (folder.empty())
        folder = L".";
    return folder + L"\\" + name + L".bmp";
}

bool SaveScreenshot(HWND window, const std::wstring& name)
{
    return SaveWindowBitmap(window, ScreenshotPath(name));
}

namespace {

// The probe library built beside the driver, as a Windows path.
std::wstring ProbePath()
{
    std::string path = UIDRIVER_PROBE;
    std::wstring wide(path.begin(), path.end());
    if (!wide.empty() && wide[0] == L'/') {
        std::replace(wide.begin(), wide.end(), L'/', L'\\');
        wide = L"Z:" + wide;
    }
    return wide;
}

} // namespace

// An empty list means that all texts fit only if the failure text is empty too; otherwise nothing
// was measured. Callers therefore have to look at both.
std::vector<std::wstring> TextsThatDoNotFit(HWND window, std::wstring* failure)
{
    std::wstring ignored;
    std::wstring& why = failure ? *failure : ignored;
    why.clear();
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &pid);
    if (!thread) {
        why = L"no such window";
        return {};
    }
    if (pid == GetCurrentProcessId())
        return MeasureTextsThatDoNotFit(window);

    // Another process: its fonts mean nothing here. The probe, hooked into the window's thread, measures
    // there when the window is sent the request, and answers through a file mapping named for that process.
    static HMODULE probe = LoadLibraryW(ProbePath().c_str());
    // The library is loaded once and kept for later calls. A failed load is kept as well and is
    // not tried again.
    const auto hook = probe ? reinterpret_cast<HOOKPROC>(GetProcAddress(probe, "TextFitHook")) : nullptr;
    if (!hook) {
        why = L"the probe library " + ProbePath() + L" did not load";
        return {};
    }
    const DWORD bytes = kTextFitMappingChars * sizeof(wchar_t);
    // Created before the request is sent, because the probe only opens the mapping and gives no
    // answer when it is not there. It holds 32768 * 2 = 65536 bytes.
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, TextFitMappingName(pid).c_str());
    wchar_t* answer = mapping ? static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, bytes)) : nullptr;
    std::vector<std::wstring> cut;
    if (answer) {
        // The mark is cleared first, so that an earlier answer in a mapping that still exists is
        // not taken for this one. The probe sets it last, after the lines.
        answer[0] = L'\0';
        // This kind of hook sees messages that are sent, not posted, so the request has to be
        // sent. The system loads the library into the other process to call it there.
        HHOOK hooked = SetWindowsHookExW(WH_CALLWNDPROC, hook, probe, thread);
        DWORD_PTR result = 0;
        const bool sent =
            hooked && SendMessageTimeoutW(window, TextFitRequest(), 0, 0, SMTO_BLOCK, 10000, &result) != 0;
        if (hooked)
            UnhookWindowsHookEx(hooked);
        // The checks follow the order of the steps, so the reason given is the first step that
        // failed.
        if (!hooked)
            why = L"the probe could not be hooked into the window's thread";
        else if (!sent)
            why = L"the window did not take the request";
        else if (answer[0] != L'1')
            why = L"the probe did not answer";
        else {
            std::wstring lines(answer + 1);
            size_t start = 0;
            // Each line ends with a newline, so "a\nb\n" gives two entries. A last piece without
            // one, cut off where the mapping was full, is left out.
            for (size_t end; (end = lines.find(L'\n', start)) != std::wstring::npos; start = end + 1)
                cut.push_back(lines.substr(start, end - start));
        }
        UnmapViewOfFile(answer);
    } else {
        why = L"no file mapping for the probe's answer";
    }
    if (mapping)
        CloseHandle(mapping);
    return cut;
}

unsigned CountGdiObjects()
{
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported)
        return reported;
#ifdef _WIN64
    // Systems whose GetGuiResources reports nothing (Wine): count the live entries of the process's GDI
    // handle table, whose address the process environment block holds. 24-byte entries, type byte at 14.
    const BYTE* peb = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const BYTE* table = *reinterpret_cast<const BYTE* const*>(peb + 0xF8);
    if (!table)
        return 0;
    unsigned count = 0;
    // Walks all 65536 slots; a type byte other than zero marks a used one. Slot 2, for example,
    // has its type at 2 * 24 + 14 = 62.
    for (unsigned i = 0; i < 0x10000; ++i)
        if (table[i * 24 + 14])
            ++count;
    return count;
#else
    // Here 0 means that no count is available, not that the process has no objects.
    return 0;
#endif
}

std::wstring TreeItemText(HWND tree, HTREEITEM item)
{
    // The item is read into memory of the tree's own process: the message carries a pointer.
    DWORD pid = 0;
    GetWindowThreadProcessId(tree, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process)
        return std::wstring();
    const int kChars = 520;
    // One block holds the request and, right behind it, room for the text.
    const SIZE_T size = sizeof(TVITEMW) + kChars * sizeof(wchar_t);
    char* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    std::wstring text;
    if (remote) {
        TVITEMW request{};
        request.mask = TVIF_TEXT;
        request.hItem = item;
        // This must be an address in the tree's process, as the tree writes the text there. The
        // local copy keeps it for reading the text back.
        request.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
        request.cchTextMax = kChars;
        DWORD_PTR result = 0;
        // One character longer than what is read, so the text ends with a zero even when it fills
        // the whole room.
        std::vector<wchar_t> buffer(kChars + 1, L'\0');
        if (WriteProcessMemory(process, remote, &request, sizeof(request), nullptr) &&
            SendMessageTimeoutW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote), SMTO_BLOCK, 5000, &result) &&
            result && ReadProcessMemory(process, request.pszText, buffer.data(), kChars * sizeof(wchar_t), nullptr))
            text = buffer.data();
        // Releasing with MEM_RELEASE requires a size of 0 and frees the whole block.
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

namespace {

// True when the label contains one of the alternatives separated by "|", whatever the case: "Local
// Disk (C:)" matches "drive|(c:)".
bool LabelMatches(const std::wstring& label, const std::wstring& alternatives)
{
    std::wstring lower = label;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    size_t start = 0;
    while (start <= alternatives.size()) {
        size_t end = alternatives.find(L'|', start);
        if (end == std::wstring::npos)
            end = alternatives.size();
        std::wstring one = alternatives.substr(start, end - start);
        for (wchar_t& c : one)
            c = static_cast<wchar_t>(towlower(c));
        // An empty alternative is skipped, since an empty string is found in any label and would
        // match them all.
        if (!one.empty() && lower.find(one) != std::wstring::npos)
            return true;
        start = end + 1;
    }
    return false;
}

HTREEITEM TreeNext(HWND tree, UINT how, HTREEITEM from)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from), SMTO_BLOCK, 5000, &result);
    // Null stands both for no further item and for a tree that did not answer, and ends the walk
    // either way.
    return reinterpret_cast<HTREEITEM>(result);
}

} // namespace

// Walks down one level per label and takes the first matching item of each. The timeout applies to
// each level anew. If a level has no match, seen receives the names found there, such as
// "[Desktop] [Documents] ". An empty path gives false.
bool SelectTreePath(HWND tree, const std::vector<std::wstring>& labels, DWORD timeoutMs, std::wstring* seen)
{
    HTREEITEM parent = nullptr;
    HTREEITEM found = nullptr;
    for (const std::wstring& label : labels) {
        std::wstring names;
        // Reset for each level; otherwise the item found one level up would pass for a match here.
        found = nullptr;
        // The browser fills a level when it is expanded: its items may come a moment later.
        WaitUntil(
            [&] {
                // Each attempt starts the list again, so only the names of the last one are
                // reported.
                names.clear();
                HTREEITEM item = parent ? TreeNext(tree, TVGN_CHILD, parent) : TreeNext(tree, TVGN_ROOT, nullptr);
                for (; item; item = TreeNext(tree, TVGN_NEXT, item)) {
                    const std::wstring text = TreeItemText(tree, item);
                    names += L"[" + text + L"] ";
                    if (LabelMatches(text, label)) {
                        found = item;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        if (!found) {
            if (seen)
                *seen = names;
            return false;
        }
        DWORD_PTR ignored = 0;
        // Expanding makes the tree fill the children among which the next label is looked for; the
        // last item is expanded too.
        SendMessageTimeoutW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(found), SMTO_BLOCK, 5000, &ignored);
        parent = found;
    }
    DWORD_PTR ignored = 0;
    // Succeeds only if the message was answered in time and the tree itself reported that it
    // selected the item.
    return found && SendMessageTimeoutW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found), SMTO_BLOCK,
                                        5000, &ignored) && ignored;
}

} // namespace UiDriver
