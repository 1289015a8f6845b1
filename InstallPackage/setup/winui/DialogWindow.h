#pragma once
// A dialog made from a dialog template in the program's resources and run modally with a message
// loop of its own, with or without an owner window, on whichever thread calls DoModal (each thread
// that shows a dialog has its own loop). Subclasses override the handlers they need; every window
// message first reaches the subclassed control it concerns (owner drawing, notifications, colours),
// then the dialog.
#include <windows.h>

#include <atomic>
#include <vector>

namespace WinUI {

class CDialogWindow {
public:
    CDialogWindow(UINT templateId, HWND owner);
    virtual ~CDialogWindow();
    CDialogWindow(const CDialogWindow&) = delete;
    CDialogWindow& operator=(const CDialogWindow&) = delete;

    // Creates the dialog, runs it until EndDialog and returns the result given to EndDialog, or -1
    // when the template cannot be loaded. While it runs, every other enabled top-level window of the
    // calling thread is disabled (owner or not), and the owner too, and enabled again when it ends. A WM_QUIT met in the loop ends the dialog with IDCANCEL
    // and is posted again for the loop outside.
    virtual INT_PTR DoModal();
    // Ends the modal loop with the given result (the window is destroyed when the loop returns).
    void EndDialog(INT_PTR result);

    HWND GetSafeHwnd() const { return m_hwnd; }
    HWND GetItem(int id) const { return m_hwnd ? GetDlgItem(m_hwnd, id) : nullptr; }
    UINT TemplateId() const { return m_templateId; }
    bool IsRunning() const { return m_hwnd != nullptr && !m_ended; }

    // The module whose resources hold the dialog templates and bitmaps (the program by default).
    static void SetResourceModule(HINSTANCE module);
    static HINSTANCE ResourceModule();

protected:
    // Called before OnInitDialog: attach the subclassed controls to their template ids here.
    virtual void BindControls() {}
    // WM_INITDIALOG; TRUE lets the system give the focus to the first tab stop.
    virtual BOOL OnInitDialog() { return TRUE; }
    // Every message of the dialog and its children before it is dispatched; true consumes it.
    virtual bool PreTranslateMessage(MSG* msg);
    // WM_COMMAND; return true when handled. The default ends the dialog for IDOK and IDCANCEL.
    virtual bool OnCommand(int id, int code, HWND control);
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void OnTimer(UINT_PTR id) {}
    // WM_PAINT; return false to let the system paint.
    virtual bool OnPaint() { return false; }
    // WM_ERASEBKGND; return false for the system's erase, true with *erased set otherwise.
    virtual bool OnEraseBackground(HDC dc, BOOL* erased) { return false; }
    // WM_CTLCOLOR*: a brush to use, or null for the system's answer.
    virtual HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) { return nullptr; }
    virtual void OnLButtonDown(UINT flags, POINT point) {}
    virtual void OnMove(int x, int y) {}
    // Any other message (private messages included); return true with *result set when handled.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) { return false; }
    // Called when the window is about to be destroyed (the loop has ended).
    virtual void OnDestroy() {}

private:
    static std::vector<HWND> DisableThreadWindows(HWND dialog, HWND owner);
    static void EnableWindowsAgain(const std::vector<HWND>& windows);
    static INT_PTR CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Proc(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Result(LRESULT value);

    UINT m_templateId;
    HWND m_owner;
    HWND m_hwnd = nullptr;
    std::atomic<bool> m_ended{false};
    INT_PTR m_result = IDCANCEL;
};

// Which CDialogWindow a window belongs to (null for other windows).
CDialogWindow* DialogFromHandle(HWND hwnd);

} // namespace WinUI
