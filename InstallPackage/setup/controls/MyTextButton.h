#pragma once
// A clickable text of the pages: in link mode blue text, underlined under the cursor or while held;
// in plain mode grey right-aligned text that turns white under the cursor. Clicks reach the parent as
// STN_CLICKED.
#include <windows.h>

#include "DrawnText.h"
#include "winui/ControlWindow.h"

class CMyTextButton : public WinUI::CControlWindow {
public:
    enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    CMyTextButton() = default;
    void SetTextMode(int mode) { m_mode = mode; }
    int GetState() const { return m_state; }
    COLORREF GetTextColour() const { return m_textColour; }
    static COLORREF StateColour(int mode, int state);
    // Where and how the text is drawn: on one line, a link from the top-left corner as it stands, a
    // plain text right-aligned.
    DrawnTextLayout TextLayout() const;

protected:
    void OnAttached() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
    void OnMouseMove(POINT point);
    void UpdateTextColor() { m_textColour = StateColour(m_mode, m_state); }

    int m_state = Normal;
    int m_tracking = 0;
    COLORREF m_textColour = RGB(0x1E, 0x90, 0xFF);
    int m_mode = 0;
};
