// The colour-table picker: a part of a skin picture with a small cross-hair that the user clicks or
// drags. The cross-hair's place gives two integer values, one per axis, within their ranges (the
// vertical axis grows upward). Every change is posted to the parent as KVFTC_MSG_CHANGED with
// wParam the control.
#pragma once

#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Skin/KV_DIB.h"

struct FarbTafelTemplate;

inline constexpr UINT KVFTC_MSG_CHANGED = 0x9022;

class CKV_FarbTafelCtrl : public CBaseCtrl {
    DECLARE_DYNCREATE(CKV_FarbTafelCtrl)
    DECLARE_MESSAGE_MAP()
public:
    CKV_FarbTafelCtrl();
    ~CKV_FarbTafelCtrl() override;

    BOOL ApplyTemplate(const FarbTafelTemplate* t);
    void Init(CKV_DIB* picture, const RECT* source, DWORD flags);
    // False (the previous rectangle and picture kept) for a rectangle that does not fit the picture.
    BOOL SetPicturePart(CKV_DIB* picture, const RECT* source);
    void FitToPicture();

    // Ranges start at 0 to 255 with defaults 0; a range with equal ends is refused.
    bool SetXRange(int minimum, int maximum);
    bool SetYRange(int minimum, int maximum);
    void SetDefaults(int x, int y)
    {
        m_xDefault = x;
        m_yDefault = y;
    }
    // Sets the values and puts the cross-hair there (nothing is posted).
    void SetValues(int x, int y);

    int GetXValue() const { return m_xValue; }
    int GetYValue() const { return m_yValue; }
    POINT GetCursor() const { return POINT{m_cursorX, m_cursorY}; }
    const CKV_DIB& GetPicture() const { return m_picture; }
    const RECT& GetSourceRect() const { return m_sourceRect; }
    DWORD GetFlags() const { return m_flags; }
    bool IsDragging() const { return m_dragging != 0; }

    // Cross-hair to values (posting on a change) and values to cross-hair.
    void UpdateValues();
    void PlaceCursor();
    // Draws the picture and the cross-hair.
    void PaintTo(HDC dc);

private:
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnLButtonDblClk(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);

    void MakePen();
    void Post();

    int m_xMin = 0, m_xMax = 255, m_xDefault = 0;
    int m_yMin = 0, m_yMax = 255, m_yDefault = 0;
    int m_xValue = 0, m_yValue = 0;
    int m_dragging = 0;
    HPEN m_pen = nullptr;
    RECT m_clientRect{};
    int m_cursorX = 0, m_cursorY = 0;
    CKV_DIB m_picture;
    RECT m_sourceRect{};
    DWORD m_flags = 0;
};
