#pragma once
// Where and how a control that paints its own text lays that text out. Such a control answers the
// registered request (lParam: a DrawnTextLayout of the caller's process, filled in) with 1, from the
// same arithmetic its painting uses, so that whoever checks that texts fit (the tests' UI driver)
// measures the text as it is drawn, not as the standard control of its class would draw it. A window
// that does not know the request answers 0.
#include <windows.h>

struct DrawnTextLayout {
    RECT room{};          // the rectangle the text is drawn in, in the control's client coordinates
    UINT format = 0;      // the DrawText flags it is drawn with (DT_SINGLELINE: on one line)
    HFONT font = nullptr; // the font it is drawn with (null: the control's WM_GETFONT)
};

inline UINT DrawnTextLayoutRequest()
{
    static const UINT request = RegisterWindowMessageW(L"Skin.DrawnTextLayout");
    return request;
}
