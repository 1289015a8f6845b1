#pragma once
// A tooltip window for the controls of one dialog; mouse messages reach it through RelayEvent.
#include <windows.h>

#include <string>

namespace WinUI {

class CToolTip {
public:
    CToolTip() = default;
    ~CToolTip();
    CToolTip(const CToolTip&) = delete;
    CToolTip& operator=(const CToolTip&) = delete;

    // Creates the tooltip window, owned by the given dialog. False when it cannot be made.
    bool Create(HWND owner, DWORD style);
    void SetMaxTipWidth(int width);
    void SetDelayTime(DWORD which, int milliseconds);
    // One tool covering a whole control, showing the given text.
    bool AddTool(HWND control, const std::wstring& text);
    void Activate(bool active);
    void RelayEvent(MSG* msg);
    HWND GetSafeHwnd() const { return m_hwnd; }

private:
    HWND m_hwnd = nullptr;
    HWND m_owner = nullptr;
    std::wstring m_text;
};

} // namespace WinUI
