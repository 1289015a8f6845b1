#pragma once
// Pieces shared by the message box and the question box.
#include <windows.h>

#include "ButtonST.h"
#include "winui/CString.h"
#include "winui/ToolTip.h"

namespace BoxCommon {

constexpr int kWidth = 400;
constexpr int kHeight = 200;
constexpr COLORREF kTextColour = RGB(0xE6, 0xE6, 0xE6);

// The box's message edit (template id -1).
HWND FindMessageEdit(HWND box);
// The skin of the X button: the box's pixels behind it, the three X images, no border.
void SkinCloseButton(CButtonST& button);
// Paints the box's background picture over its whole client area (a flat colour without it).
void PaintBackground(HWND box);
// Shows the message in the edit, with a tooltip holding the whole text, and centres it by lines.
// The tooltip is made only when the message is not empty; it may stay null when it cannot be made.
void ShowMessage(HWND box, HWND edit, const CString& message, int tipWidth, WinUI::CToolTip** tip);
void MoveControl(HWND box, int id, int x, int y, int width, int height);
void MoveWindowTo(HWND control, int x, int y, int width, int height);
void SetFontOf(HWND box, int id, HFONT font);

} // namespace BoxCommon
