#pragma once
// Painting shared by the pages: a page bitmap stretched over the client area.
#include <windows.h>

// Paints the bitmap with that resource id over the whole client area of the page (HALFTONE stretch),
// through a memory device context; a flat dark fill when the bitmap is missing.
void PaintPageBitmap(HWND page, UINT bitmapId);
// The same, and a second bitmap drawn at its own size into a rectangle of the client area (a panel of
// the page that its controls lie on), so that what shows between and under those controls is the
// panel's.
void PaintPageBitmap(HWND page, UINT bitmapId, const RECT& panel, UINT panelBitmapId);
