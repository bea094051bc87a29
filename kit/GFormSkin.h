// GFormSkin: a skin that also carries what a skinned form draws its own frame from: metrics read
// from the descriptor by path, the named frame pieces of the skin's own maps, and turned copies of
// the scroll-bar pieces for the vertical bar.
//
// Integer metrics read by path take a decimal number or, with the prefix "0x", a hexadecimal one
// (colours are written so: "0x3f3f3f"); the skin's IntValues group stays decimal only. Booleans are
// true for "true" in any letter case. A path the descriptor does not give leaves the default.
//
// The named pieces are borrowed from the skin's maps (null when the descriptor lacks them). The
// turned pieces are the form skin's own: phases 0 to 2 of each scroll-bar button set, and each
// scroll-bar snippet, turned 90 degrees clockwise (the left arrow becomes the up arrow, the left end
// piece the top end piece).
#pragma once

#include "kit/GSkin.h"

#include <memory>

class GFormSkin : public GSkin {
public:
    GFormSkin(const GSkinDescriptor& descriptor, GStream& imageStream, SkinPictureRead read = SkinPictureRead::Now);
    ~GFormSkin() override;

    // ---- Metrics ----
    int GetBorderLeft() const { return m_borderLeft; }
    int GetBorderTop() const { return m_borderTop; }
    int GetBorderRight() const { return m_borderRight; }
    int GetBorderBottom() const { return m_borderBottom; }
    int GetMenuBarHeight() const { return m_menuBarHeight; }
    int GetTitleBarHeight() const { return m_titleBarHeight; }
    int GetTitleBarButtonGap() const { return m_buttonGap; }
    int GetTitleBarButtonOffsetTop() const { return m_buttonOffsetTop; }
    int GetTitleBarButtonOffsetRight() const { return m_buttonOffsetRight; }
    bool IsCaptionShown() const { return m_captionShown; }
    int GetCaptionOffsetY() const { return m_captionOffsetY; }
    const GString& GetCaptionFontFamily() const { return m_fontFamily; }
    int GetCaptionFontHeight() const { return m_fontHeight; }
    // A GDI colour value: red in the lowest byte, then green, then blue.
    int GetCaptionFontColor() const { return m_fontColor; }
    bool IsLogoShown() const { return m_logoShown; }
    bool IsLogoCentered() const { return m_logoCentered; }
    int GetLogoOffsetY() const { return m_logoOffsetY; }
    bool IsRightLogoShown() const { return m_rightLogoShown; }
    int GetRightLogoOffsetY() const { return m_rightLogoOffsetY; }
    int GetIconOffsetY() const { return m_iconOffsetY; }
    int GetScrollBarSize() const { return m_scrollBarSize; }
    int GetScrollBarButtonWidth() const { return m_scrollButtonWidth; }
    int GetScrollBarButtonHeight() const { return m_scrollButtonHeight; }
    int GetScrollBarEndPartSize() const { return m_endPartSize; }
    int GetScrollBarGripperEndSize() const { return m_gripperEndSize; }

    // The width of phase 2 of "Close"; 0 without it.
    int GetCaptionButtonWidth() const;

    // ---- Named pieces (owned by the skin's maps) ----
    GButtonPhases* GetIcon() const { return m_icon; }
    GButtonPhases* GetMinimize() const { return m_minimize; }
    GButtonPhases* GetMaximize() const { return m_maximize; }
    GButtonPhases* GetRestore() const { return m_restore; }
    GButtonPhases* GetClose() const { return m_close; }
    GButtonPhases* GetMaxChildMinimize() const { return m_maxChildMinimize; }
    GButtonPhases* GetMaxChildRestore() const { return m_maxChildRestore; }
    GButtonPhases* GetMaxChildClose() const { return m_maxChildClose; }
    GButtonPhases* GetArrowLeft() const { return m_arrowLeft; }
    GButtonPhases* GetArrowRight() const { return m_arrowRight; }
    GButtonPhases* GetGripperGradient() const { return m_gripperGradient; }
    GButtonPhases* GetGripperLeft() const { return m_gripperLeft; }
    GButtonPhases* GetGripperCenter() const { return m_gripperCenter; }
    GButtonPhases* GetGripperRight() const { return m_gripperRight; }
    GBorderPhases* GetGradientTitleBar() const { return m_gradientTitleBar; }
    GBorderPhases* GetLogo() const { return m_logo; }
    GBorderPhases* GetRightLogo() const { return m_rightLogo; }
    GBorderPhases* GetTopLeft() const { return m_topLeft; }
    GBorderPhases* GetTopRight() const { return m_topRight; }
    GBorderPhases* GetBottomLeft() const { return m_bottomLeft; }
    GBorderPhases* GetBottomRight() const { return m_bottomRight; }
    GBorderPhases* GetLeft() const { return m_left; }
    GBorderPhases* GetTop() const { return m_top; }
    GBorderPhases* GetRight() const { return m_right; }
    GBorderPhases* GetBottom() const { return m_bottom; }
    GBorderPhases* GetResizeGripper() const { return m_resizeGripper; }
    GBitmap* GetMenuBarGradient() const { return m_menuBarGradient; }
    GBitmap* GetScrollBarGradient() const { return m_scrollBarGradient; }
    GBitmap* GetScrollBarLeft() const { return m_scrollBarLeft; }
    GBitmap* GetScrollBarRight() const { return m_scrollBarRight; }

    // ---- Turned pieces of the vertical scroll bar (owned by the form skin; null when the
    // source is missing) ----
    GButtonPhases* GetArrowUp() const { return m_arrowUp.get(); }
    GButtonPhases* GetArrowDown() const { return m_arrowDown.get(); }
    GButtonPhases* GetGripperGradientVert() const { return m_gripperGradientVert.get(); }
    GButtonPhases* GetGripperTop() const { return m_gripperTop.get(); }
    GButtonPhases* GetGripperCenterVert() const { return m_gripperCenterVert.get(); }
    GButtonPhases* GetGripperBottom() const { return m_gripperBottom.get(); }
    GBitmap* GetScrollBarGradientVert() const { return m_scrollBarGradientVert.get(); }
    GBitmap* GetScrollBarTop() const { return m_scrollBarTop.get(); }
    GBitmap* GetScrollBarBottom() const { return m_scrollBarBottom.get(); }

protected:
    // The turned pieces too.
    void FillPendingPieces() override;

private:
    void ReadMetrics(const GSkinDescriptor& descriptor);
    void LookUpPieces();
    void MakeTurnedPieces();

    int m_borderLeft = 4;
    int m_borderTop = 4;
    int m_borderRight = 4;
    int m_borderBottom = 4;
    int m_menuBarHeight = 16;
    int m_titleBarHeight = 18;
    int m_buttonGap = 4;
    int m_buttonOffsetTop = 8;
    int m_buttonOffsetRight = 4;
    bool m_captionShown = true;
    int m_captionOffsetY = 0;
    GString m_fontFamily = "Arial";
    int m_fontHeight = 11;
    int m_fontColor = 0;
    bool m_logoShown = true;
    bool m_logoCentered = false;
    int m_logoOffsetY = 0;
    bool m_rightLogoShown = false;
    int m_rightLogoOffsetY = 0;
    int m_iconOffsetY = 4;
    int m_scrollBarSize = 15;
    int m_scrollButtonWidth = 19;
    int m_scrollButtonHeight = 11;
    int m_endPartSize = 1;
    int m_gripperEndSize = 1;

    GButtonPhases* m_icon = nullptr;
    GButtonPhases* m_minimize = nullptr;
    GButtonPhases* m_maximize = nullptr;
    GButtonPhases* m_restore = nullptr;
    GButtonPhases* m_close = nullptr;
    GButtonPhases* m_maxChildMinimize = nullptr;
    GButtonPhases* m_maxChildRestore = nullptr;
    GButtonPhases* m_maxChildClose = nullptr;
    GButtonPhases* m_arrowLeft = nullptr;
    GButtonPhases* m_arrowRight = nullptr;
    GButtonPhases* m_gripperGradient = nullptr;
    GButtonPhases* m_gripperLeft = nullptr;
    GButtonPhases* m_gripperCenter = nullptr;
    GButtonPhases* m_gripperRight = nullptr;
    GBorderPhases* m_gradientTitleBar = nullptr;
    GBorderPhases* m_logo = nullptr;
    GBorderPhases* m_rightLogo = nullptr;
    GBorderPhases* m_topLeft = nullptr;
    GBorderPhases* m_topRight = nullptr;
    GBorderPhases* m_bottomLeft = nullptr;
    GBorderPhases* m_bottomRight = nullptr;
    GBorderPhases* m_left = nullptr;
    GBorderPhases* m_top = nullptr;
    GBorderPhases* m_right = nullptr;
    GBorderPhases* m_bottom = nullptr;
    GBorderPhases* m_resizeGripper = nullptr;
    GBitmap* m_menuBarGradient = nullptr;
    GBitmap* m_scrollBarGradient = nullptr;
    GBitmap* m_scrollBarLeft = nullptr;
    GBitmap* m_scrollBarRight = nullptr;

    std::unique_ptr<GButtonPhases> m_arrowUp;
    std::unique_ptr<GButtonPhases> m_arrowDown;
    std::unique_ptr<GButtonPhases> m_gripperGradientVert;
    std::unique_ptr<GButtonPhases> m_gripperTop;
    std::unique_ptr<GButtonPhases> m_gripperCenterVert;
    std::unique_ptr<GButtonPhases> m_gripperBottom;
    std::unique_ptr<GBitmap> m_scrollBarGradientVert;
    std::unique_ptr<GBitmap> m_scrollBarTop;
    std::unique_ptr<GBitmap> m_scrollBarBottom;
};
