#pragma once
// The dark drop-down list of the pages. It paints the closed box itself (grey frame, near-black field,
// the selected text and a small V arrow), draws the list's items on near-black with a blue highlight,
// and gives the highlighted item a delete zone at its right end: under the cursor the zone turns red
// with an X, and a click there removes the item and selects the remembered text again. The parent gets
// WM_MYCOMBOBOX_SELCHANGE (wParam: the control's id) instead of the usual notifications.
#include <windows.h>

#include "DrawnText.h"
#include "winui/CString.h"
#include "winui/ControlWindow.h"
#include "winui/Gdi.h"

#define WM_MYCOMBOBOX_SELCHANGE 0x1634

class CMyComboBox : public WinUI::CControlWindow {
public:
    CMyComboBox() = default;
    ~CMyComboBox() override;

    int SelectItem(int index);
    const CString& KeptText() const { return m_keptText; }
    bool IsDeleteZoneHovered() const { return m_deleteHovered != 0; }
    RECT DeleteZone() const { return m_deleteZone; }
    HWND ListWindow() const { return m_list; }
    // Where and how the closed box draws the selected text: on one line in the item's field, in the
    // box's own font.
    DrawnTextLayout TextLayout() const;

    bool OnDrawItem(DRAWITEMSTRUCT* dis) override;
    bool OnReflectedCommand(int code) override;

protected:
    void OnAttached() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data);
    LRESULT OnListMessage(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnCbnDropDown();
    void OnCbnSelChange();
    void OnCbnKillFocus();
    CString ItemText(int index) const;

    WinUI::CFont m_font;
    CString m_keptText;
    int m_dropDownList = 0;
    int m_deleteHovered = 0;
    RECT m_deleteZone{};
    RECT m_button{};
    HWND m_list = nullptr;
};
