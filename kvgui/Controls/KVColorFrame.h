// The skinned frame control of the dialogs: a static window that paints a frame around an area
// (an etched group frame, nested or simple outlines, a separator line, a solid or bitmap
// background, a frame cut from a bitmap in eight pieces, three-dimensional edges) with an optional
// caption whose clicks can be reported. Its painting is also a service: the skinned edit keeps a
// frame as the painter of its own border.
#pragma once

#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/Skin/KVTemplateReaders.h"
#include "kvgui/Skin/KV_DIB.h"

#include <memory>
#include <vector>

struct ColorFrameTemplate;

// An area that the frame's painting leaves out: the bounding box of a window's region (or its
// window rectangle) while the window exists and is visible, else the rectangle (frame client
// coordinates); the margins are added to left, top, right and bottom.
struct tagsKVCOLFRegions {
    CWnd* window = nullptr;
    RECT rect{};
    RECT margins{};
};

class CKV_ColorFrameListener : public CKV_Listener {
public:
    // The sender's value is the frame's dialog control id.
    virtual void OnCaptionClicked(CKV_Sender*) {}
};

class CKV_ColorFrameListenerAccu : public CKV_ListenerAccu {
protected:
    void FireCaptionClicked(CKV_Sender* sender);

private:
    KVGuardByte m_guard;
};

class CKV_ColorFrame : public CBaseCtrl, public CKV_ColorFrameListenerAccu {
    DECLARE_DYNCREATE(CKV_ColorFrame)
public:
    static constexpr int kColorCount = 13;
    static constexpr int kPieceCount = 9;
    static constexpr int kGraphic = 8;

    CKV_ColorFrame();
    ~CKV_ColorFrame() override;

    BOOL ApplyTemplate(CWnd* parent, int id, const ColorFrameTemplate* t);
    DWORD SetFlags(DWORD flags);
    DWORD GetFlags() const { return m_flags; }
    void SetColor(int index, COLORREF color, BOOL redraw);
    COLORREF GetColor(int index) const { return index >= 0 && index < kColorCount ? m_colors[index] : CLR_INVALID; }
    void SetCaptionWidth(int width) { m_captionWidth = width; }
    int GetCaptionWidth() const { return m_captionWidth; }
    void SetFont(const LOGFONTA* font, COLORREF color);
    RECT SetFrameMargins(const RECT& margins);
    RECT SetTextOffset(const RECT& offset);
    DWORD SetTextFormat(DWORD format);
    void SetGenericPlacement(const BitmapPlacement& placement);
    // Index 0..8; the source rectangle must lie inside the picture and not be inverted, the
    // target size (0: the rectangle's) must not be negative.
    void SetPiece(int index, const CKV_DIB* source, const RECT* sourceRect, int width, int height, DWORD mode);
    const CKV_DIB* GetPiece(int index) const;
    void SetGraphic(const CKV_DIB* source, const RECT* placement, WORD flags);
    void SetGraphics(const CKV_DIB* source, const RECT* placement, int left, int top, int right, int bottom);
    void CopyAppearanceTo(CKV_ColorFrame* other) const;
    // The region list: each record is copied and kept until removed or the window goes.
    void AddRegion(const tagsKVCOLFRegions& region);
    void RemoveAllRegions() { m_regions.clear(); }
    int GetRegionCount() const { return static_cast<int>(m_regions.size()); }
    void DrawFrame(HDC dc, int left, int top, int right, int bottom, DWORD exStyle, bool outside);
    static void DrawCornerMarks(HDC dc, int left, int top, int right, int bottom, WORD thickness, const int* lengths,
                                COLORREF color);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool HasPiece(int index) const { return m_pieces[index] && !m_pieces[index]->IsEmpty(); }
    int PieceWidth(int index) const { return HasPiece(index) ? m_pieces[index]->Width() : 0; }
    int PieceHeight(int index) const { return HasPiece(index) ? m_pieces[index]->AbsHeight() : 0; }
    void Line(HDC dc, int color, int x1, int y1, int x2, int y2) const;
    void Ring(HDC dc, const RECT& r, int topLeft, int bottomRight) const;
    void DrawPieces(HDC dc, RECT area, bool outside) const;
    void DrawEdges(HDC dc, const RECT& area, DWORD exStyle, bool outside) const;
    void DrawCaption(HDC dc, const RECT& area, bool outside);
    void ExcludeRegions(HDC dc) const;
    void OnPaint();
    void OnSize(int cx, int cy);

    DWORD m_flags = 0;
    int m_captionWidth = 0;
    HFONT m_font = nullptr;
    WORD m_resizeMode = 6;
    COLORREF m_colors[kColorCount];
    std::unique_ptr<CKV_DIB> m_pieces[kPieceCount];
    std::unique_ptr<CKV_DIB> m_graphicBackup;
    std::vector<std::unique_ptr<tagsKVCOLFRegions>> m_regions;
    BitmapPlacement m_genericPlacement = DefaultBitmapPlacement();
    RECT m_frameMargins{};
    RECT m_textOffset{};
    DWORD m_textFormat = 0x8025;
};
