#pragma once
// The owner-drawn picture button of the skin (close buttons, pictured check boxes and radio
// buttons). It shows one of up to five bitmaps by state (hover, pressed or checked, normal, disabled,
// disabled and checked), drawn through a transparency mask over a flat colour or over a copy of the
// parent's pixels under it; a window text is drawn centred beside the picture. Check boxes and radio
// buttons of the template work in check-box mode: a click toggles the check state.
#include <windows.h>

#include "DrawnText.h"
#include "winui/ControlWindow.h"

class CButtonST : public WinUI::CControlWindow {
public:
    enum ImageIndex { ImageHover = 0, ImagePressed = 1, ImageNormal = 2, ImageDisabled = 3, ImageDisabledChecked = 4 };

    CButtonST();
    ~CButtonST() override;

    // Loads the state bitmaps from the program's resources (0: none for the last three) and installs
    // them; 0 on success, 1 when a bitmap cannot be read, 2 when a mask cannot be made.
    DWORD LoadStateImages(UINT idHover, UINT idPressed, UINT idNormal, UINT idDisabled, UINT idDisabledChecked,
                          COLORREF transHover, COLORREF transPressed, COLORREF transNormal);
    DWORD InstallStateImages(HBITMAP hover, HBITMAP pressed, HBITMAP normal, HBITMAP disabled, HBITMAP disabledChecked,
                             COLORREF transHover, COLORREF transPressed, COLORREF transNormal);
    void FreeImages(BOOL free);
    void UseParentBackground(BOOL repaint);
    DWORD SetBorderVisible(BOOL visible, BOOL repaint);
    int GetCheckState() const { return m_check; }
    DWORD SetCheckState(int check, BOOL repaint);

    bool IsCheckBoxMode() const { return m_checkBoxMode != 0; }
    bool IsHovered() const { return m_hover != 0; }
    // Which image the button shows now (-1: none), by the state table.
    int CurrentImageIndex() const;
    // Where and how the caption is drawn in its present state: wrapped and centred in the button, or
    // beside the picture when it has one.
    DrawnTextLayout TextLayout() const;

    bool OnDrawItem(DRAWITEMSTRUCT* dis) override;
    bool OnReflectedCommand(int code) override;
    HBRUSH OnReflectedCtlColor(HDC dc, UINT type) override;

protected:
    void OnAttached() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void PaintBackground(HDC dc, const RECT& rect);
    virtual void PaintBorder(HDC dc, const RECT& rect);

private:
    struct Image {
        HBITMAP bitmap = nullptr;
        int width = 0;
        int height = 0;
        HBITMAP mask = nullptr;
        COLORREF transparent = 0;
    };

    void PaintParentBackground(HDC dc);
    void DropBackgroundCache();
    // The caption's room in the item: the item, less the picture of that image index and its margins.
    RECT CaptionRoom(const RECT& item, int imageIndex, bool hasCaption) const;
    void DrawStateImage(HDC dc, const RECT& item, int imageIndex, bool hasCaption);
    static HBITMAP CreateImageMask(HBITMAP bitmap, int width, int height, COLORREF transparent);
    void CancelHover();
    void OnMouseMove(WPARAM flags, LPARAM position);
    static int ImageIndexFor(bool checkBoxMode, bool pressed, bool disabled, bool hovered);

    int m_hover = 0;
    int m_parentBackground = 0;
    int m_pressed = 0;
    int m_focused = 0;
    int m_disabled = 0;
    int m_default = 0;
    int m_checkBoxMode = 0;
    int m_borderVisible = 1;
    COLORREF m_colours[6];
    HDC m_cacheDc = nullptr;
    HBITMAP m_cacheBitmap = nullptr;
    HGDIOBJ m_cacheOldBitmap = nullptr;
    int m_check = 0;
    Image m_images[5];
};
