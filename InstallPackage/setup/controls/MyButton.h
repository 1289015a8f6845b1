#pragma once
// The flat owner-drawn text button of the dark skin: a solid fill, a one-pixel frame and a centred
// caption, coloured by type (primary or secondary), colour style and state. Every press and release
// of the left mouse button is also sent to the parent as WM_MYBUTTON_PRIMARY or
// WM_MYBUTTON_SECONDARY (wParam 1 down, 0 up) before the button handles it.
#include <windows.h>

#include "winui/CString.h"
#include "winui/ControlWindow.h"

#define WM_MYBUTTON_PRIMARY 9998
#define WM_MYBUTTON_SECONDARY 9999

class CMyButton : public WinUI::CControlWindow {
public:
    enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
    struct Colours {
        COLORREF text, fill, border;
    };

    CMyButton() = default;

    void SetButtonType(int type) { m_type = type; }
    void SetStyle(int style) { m_style = style; }
    void SetCaption(CString text);

    int GetButtonType() const { return m_type; }
    int GetState() const { return m_state; }
    // The colour table: text, fill and border of a button of that type and style in that state.
    static Colours StateColours(int type, int style, int state);

    bool OnDrawItem(DRAWITEMSTRUCT* dis) override;

protected:
    void OnAttached() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PaintButton(HDC dc);
    void OnMouseMove(POINT point);

    int m_type = 1;
    int m_state = Normal;
    int m_tracking = 0;
    CString m_caption;
    Colours m_colours{};
    RECT m_item{};
    int m_style = 0;
};
