#pragma once
// A child control of a dialog taken over by an object: its window procedure is subclassed so the
// object sees its messages first, and the dialog hands it the messages that concern it (owner
// drawing, its own notifications, its colours) before handling them itself.
#include <windows.h>

namespace WinUI {

class CControlWindow {
public:
    CControlWindow() = default;
    virtual ~CControlWindow();
    CControlWindow(const CControlWindow&) = delete;
    CControlWindow& operator=(const CControlWindow&) = delete;

    // Takes over the dialog's control with that id (or the given window). False when there is none.
    bool Attach(HWND dialog, int id);
    bool AttachWindow(HWND hwnd);
    void Detach();

    HWND GetSafeHwnd() const { return m_hwnd; }
    HWND GetParentWindow() const { return m_hwnd ? GetParent(m_hwnd) : nullptr; }
    int GetId() const { return m_hwnd ? GetDlgCtrlID(m_hwnd) : 0; }
    void Invalidate(bool erase = true) const
    {
        if (m_hwnd)
            InvalidateRect(m_hwnd, nullptr, erase);
    }

    static CControlWindow* FromHandle(HWND hwnd);

    // Messages the dialog passes on. OnReflectedCommand returns true when the dialog itself must not
    // see the notification; OnReflectedCtlColor a brush, or null for the dialog's own answer.
    virtual bool OnDrawItem(DRAWITEMSTRUCT* dis) { return false; }
    virtual bool OnMeasureItem(MEASUREITEMSTRUCT* mis) { return false; }
    virtual bool OnReflectedCommand(int code) { return false; }
    virtual HBRUSH OnReflectedCtlColor(HDC dc, UINT type) { return nullptr; }

protected:
    // Runs once the control is taken over (adjust its style here).
    virtual void OnAttached() {}
    // The control's messages; the default hands them to the control's own procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);
    HWND m_hwnd = nullptr;
};

} // namespace WinUI
