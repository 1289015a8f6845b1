#pragma once
// The flat progress bar of the progress pages: a green bar over a near-black track, driven by the
// ordinary progress-bar messages (PBM_SETRANGE, PBM_SETPOS), also sent from worker threads.
#include <windows.h>

#include "winui/ControlWindow.h"

class CMyProgress : public WinUI::CControlWindow {
public:
    CMyProgress() = default;
    COLORREF BarColour() const { return m_bar; }
    COLORREF TrackColour() const { return m_track; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();

    COLORREF m_bar = RGB(0x02, 0xBF, 0x0F);
    COLORREF m_track = RGB(0x19, 0x19, 0x19);
};
