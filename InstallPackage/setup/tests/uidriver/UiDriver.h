#pragma once
// Drives the installer's windows from a test: finds top-level windows, clicks controls by id, types,
// presses keys, reads texts, states and positions, waits for windows to appear, change or close,
// captures screenshots and counts the process's GDI objects. All waits are bounded by a time-out and
// wake on window events (creation, showing, hiding, destruction, text changes) while pumping the
// calling thread's messages, so the calling thread may own windows too.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace UiDriver {

// Which top-level windows a search accepts. Empty or zero fields accept anything.
struct WindowQuery {
    DWORD processId = GetCurrentProcessId(); // 0: any process
    std::wstring className;                  // e.g. L"#32770" for dialogs
    std::wstring title;
    int childId = 0; // the window must have a child with this id (0: no test)
    bool visibleOnly = true;
    HWND exclude = nullptr; // a window that does not count (e.g. the owner page)
};

std::vector<HWND> FindWindows(const WindowQuery& query);
HWND FindWindowOf(const WindowQuery& query);

// Waits until the condition holds or the time-out passes; true when it holds.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);
// Waits until the handle is signalled or the time-out passes, handling this thread's messages
// meanwhile; true once it is signalled.
bool WaitForObject(HANDLE object, DWORD timeoutMs);
// The first window that matches, once it exists (null after the time-out).
HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs);
// True once the window no longer exists.
bool WaitForClose(HWND window, DWORD timeoutMs);
// Lets the window's thread handle everything posted and sent to it so far (false after the time-out).
// Posted messages are followed exactly for windows of this process; for others only sent ones.
bool Settle(HWND window, DWORD timeoutMs = 2000);

// Controls by id. Clicks and keys are posted, so a click that opens a modal window never blocks the
// driver; follow them with a wait.
HWND Control(HWND dialog, int id);
bool Click(HWND dialog, int id);
bool PressKey(HWND window, WORD virtualKey);
bool SystemClose(HWND window);
// Types text into an edit as a user would (character messages: the edit reports the changes).
bool TypeText(HWND edit, const std::wstring& text);
bool Focus(HWND control);

std::wstring Text(HWND window);
std::wstring Text(HWND dialog, int id);
bool IsVisible(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);
// Window rectangle in screen coordinates; a control's rectangle in its dialog's client coordinates.
RECT WindowRect(HWND window);
RECT ControlRect(HWND dialog, int id);

// A tree view of any process (a folder browser's): the label of an item, and the selection of the
// item reached by labels from the top, each level expanded on the way (a label matches when it holds
// one of the "|"-separated alternatives, in any case). False when a level has no such item within the
// time-out; *seen then lists the labels that level had.
std::wstring TreeItemText(HWND tree, HTREEITEM item);
bool SelectTreePath(HWND tree, const std::vector<std::wstring>& labels, DWORD timeoutMs, std::wstring* seen = nullptr);

// Real mouse input (through the system's input queue): moves, presses and releases.
bool MouseMoveTo(POINT screen);
bool MouseButton(bool down);

// Screen pixels: a colour at a point of a window's client area, and a capture of a window (or of the
// whole screen for null) into a 24-bit .bmp file. Both first hand the drawing this program has
// finished on to the display (under Wine a paint reaches the screen only when a thread of the program
// next waits for messages, which the reading thread then does itself); a paint still to come on
// another thread is not waited for.
COLORREF ClientPixel(HWND window, int x, int y);
// The colour a window painted at a point of its client area, read from the window's own device
// context: final as soon as its paint has ended, whatever the screen shows yet.
COLORREF PaintedPixel(HWND window, int x, int y);
bool SaveWindowBitmap(HWND window, const std::wstring& path);
// How many pixels of a window (as the screen shows it) are mostly red and how many mostly green: which of
// the two colours a text in it is drawn in (a page's failure colour, its success colour).
struct RedAndGreen {
    int red = 0;
    int green = 0;
};
RedAndGreen RedAndGreenPixels(HWND window);
// SCREENSHOT_DIR as a Windows path ("Z:\..."), or the current folder; the file <name>.bmp in it.
std::wstring ScreenshotPath(const std::wstring& name);
bool SaveScreenshot(HWND window, const std::wstring& name);

// The static texts and button captions of a window's visible controls that their controls cannot show
// whole, one line each (id, class, text, the size it needs and the room it has), measured with each
// control's own font as the control lays it out: a wrapping static by the lines it needs in its width,
// a text on one line by its width, both against the part of the control that its parent shows. A window
// of another process is measured inside that process by the driver's probe library; *failure (when
// given) then says why it could not be.
std::vector<std::wstring> TextsThatDoNotFit(HWND window, std::wstring* failure = nullptr);

// GDI objects this process holds now.
unsigned CountGdiObjects();

} // namespace UiDriver
