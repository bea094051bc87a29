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
