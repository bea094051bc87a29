// Further controls of the class library: the timer.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/win32/WinUser.h"

// A timer on the window system's timers and its one clock: OnTimer fires every Interval
// milliseconds while Enabled (Interval 0 stops it). A change of Interval or Enabled restarts it; a
// destroyed timer (also one freed by its own OnTimer) delivers nothing more.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    AnsiString ClassName() const override { return "TTimer"; }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    unsigned Interval() const { return m_interval; }
    void SetInterval(unsigned interval);

    TNotifyEvent OnTimer;

protected:
    virtual void Timer();

private:
    static void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    void UpdateTimer();

    bool m_enabled = true;
    unsigned m_interval = 1000;
    UINT_PTR m_id = 0;
};

#include "platform/vcl/StdCtrls.h"

#include <memory>
#include <vector>

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A panel: its colour, the outer and inner bevels and the caption in the middle, painted by
// itself (opaque). A hidden panel still makes its window when its parent does, so windows can be
// parented to it and stay unseen.
class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* owner);
    ~TCustomPanel() override;
    AnsiString ClassName() const override { return "TCustomPanel"; }

    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut cut);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut cut);

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void TextChanged() override;

private:
    TBevelCut m_bevelInner = bvNone;
    TBevelCut m_bevelOuter = bvRaised;
};

class TPanel : public TCustomPanel {
public:
    explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
    AnsiString ClassName() const override { return "TPanel"; }
};

// A group box of radio buttons, one per line of Items, in Columns columns. ItemIndex is the
// checked one (-1 for none); OnClick fires when the user or the program changes it.
class TRadioGroup : public TCustomGroupBox {
public:
    explicit TRadioGroup(TComponent* owner);
    ~TRadioGroup() override;
    AnsiString ClassName() const override { return "TRadioGroup"; }

    TStrings* Items() const { return m_items.get(); }
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    // The button of an item (null out of range).
    TRadioButton* Buttons(int index) const;

protected:
    void Resize() override;

private:
    void UpdateButtons();
    void ArrangeButtons();
    void ButtonClicked(int index);

    std::unique_ptr<TStringList> m_items;
    std::vector<TRadioButton*> m_buttons;
    int m_itemIndex = -1;
    int m_columns = 1;
    bool m_updating = false;
};

// ---------------------------------------------------------------------------------------------
// Graphic controls: painted on their parent.

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A sunken or raised box, etched frame or line in the button shadow and highlight colours.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* owner);
    AnsiString ClassName() const override { return "TBevel"; }

    TBevelShape Shape() const { return m_shape; }
    void SetShape(TBevelShape shape);
    TBevelStyle Style() const { return m_style; }
    void SetStyle(TBevelStyle style);

protected:
    void Paint() override;

private:
    TBevelShape m_shape = bsBox;
    TBevelStyle m_style = bsLowered;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A figure outlined with Pen and filled with Brush; a change of either repaints it.
class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* owner);
    ~TShape() override;
    AnsiString ClassName() const override { return "TShape"; }

    TShapeType Shape() const { return m_shape; }
    void SetShape(TShapeType shape);
    TBrush* Brush() const { return m_brush.get(); }
    TPen* Pen() const { return m_pen.get(); }

protected:
    void Paint() override;

private:
    TShapeType m_shape = stRectangle;
    std::unique_ptr<TBrush> m_brush;
    std::unique_ptr<TPen> m_pen;
};

// The picture of a TImage: a 32-bit DIB bitmap. Changes of the bitmap (its size, its canvas's
// drawing) are reported by OnChange.
class TPicture : public TObject {
public:
    TPicture();
    ~TPicture() override;
    AnsiString ClassName() const override { return "TPicture"; }

    TBitmap* Bitmap() const { return m_bitmap.get(); }
    TGraphic* Graphic() const { return m_bitmap.get(); }
    int Width() const { return m_bitmap->Width(); }
    int Height() const { return m_bitmap->Height(); }
    void Assign(const TBitmap& bitmap) { m_bitmap->Assign(bitmap); }

    TNotifyEvent OnChange;

private:
    std::unique_ptr<TBitmap> m_bitmap;
};

// A picture on its parent: at its own size from the top-left corner, or stretched over the
// control. A change of the picture repaints it (at once with IncrementalDisplay, else at the
// next painting); Update repaints at once. Canvas draws on the picture's bitmap, made at the
// control's size when it is still empty.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;
    AnsiString ClassName() const override { return "TImage"; }

    TPicture* Picture() const { return m_picture.get(); }
    TCanvas* Canvas();
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool stretch);
    bool IncrementalDisplay() const { return m_incrementalDisplay; }
    void SetIncrementalDisplay(bool value) { m_incrementalDisplay = value; }

protected:
    void Paint() override;

private:
    void PictureChanged();

    std::unique_ptr<TPicture> m_picture;
    bool m_stretch = false;
    bool m_incrementalDisplay = false;
};

// A graphic control that paints nothing itself: OnPaint draws on its Canvas (the parent's DC,
// moved to the box and clipped to it). What the handler sets on the DC (a mapping mode, a clip)
// lasts until the end of that paint.
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* owner);
    AnsiString ClassName() const override { return "TPaintBox"; }

    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

// A bar aligned to a side of its parent (alLeft by default), 5 wide, with the split cursor.
// Dragged, it resizes the aligned control before it on its side live (never below MinSize), so
// the other aligned controls follow; OnMoved comes at the release. Every ResizeStyle resizes live.
class TSplitter : public TGraphicControl {
public:
    explicit TSplitter(TComponent* owner);
    AnsiString ClassName() const override { return "TSplitter"; }

    int MinSize() const { return m_minSize; }
    void SetMinSize(int size) { m_minSize = std::max(size, 1); }
    TResizeStyle ResizeStyle() const { return m_resizeStyle; }
    void SetResizeStyle(TResizeStyle style) { m_resizeStyle = style; }

    TNotifyEvent OnMoved;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    // The aligned control the splitter resizes, or null.
    TControl* FindControl() const;
    bool Horizontal() const { return Align() == alTop || Align() == alBottom; }

    int m_minSize = 30;
    TResizeStyle m_resizeStyle = rsPattern;
    TControl* m_control = nullptr;
    std::shared_ptr<const bool> m_controlAlive;
    int m_startSize = 0;
    TPoint m_startPoint;
};
