#pragma once
// Painting shared by the pages: a page bitmap stretched over the client area.
#include <windows.h>

// Paints the bitmap with that resource id over the whole client area of the page (HALFTONE stretch),
// through a memory device context; a flat dark fill when the bitmap is missing.
void PaintPageBitmap(HWND page, UINT bitmapId);
