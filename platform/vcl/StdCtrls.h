// Standard controls of the class library.
#pragma once

#include "platform/vcl/Controls.h"

#include <algorithm>
#include <memory>
#include <vector>

enum TBorderStyle { bsNoBorder, bsSingleBorder };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A caption on a window of its own: the text in the control's font, on its colour (or, when
// Transparent, on whatever its parent paints there). With AutoSize the control takes the size of its
// text. A left click fires OnClick. Labels follow their parent's colour until given one.
class TLabel : public TCustomControl {
public:
    explicit TLabel(TComponent* owner);
    ~TLabel() override;
    AnsiString ClassName() const override { return "TLabel"; }

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    // Lines broken at blanks within the width; with AutoSize only the height follows the text.
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);
    // On: "&" underlines the next letter and "&&" shows one "&". Off: the caption as it is.
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool show);

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void TextChanged() override;
    void FontChanged() override;

private:
    void AdjustBounds();

    bool m_autoSize = true;
    UINT TextFlags() const;

    bool m_transparent = false;
    TAlignment m_alignment = taLeftJustify;
    bool m_wordWrap = false;
    bool m_showAccelChar = true;
};

// A check box: a 13-pixel box (ticked when checked) and the caption right of it, on the control's
// colour. A left click inside, or the space bar while it has the focus, toggles it. OnClick fires
// whenever the state changes, also when the program sets Checked.
class TCheckBox : public TCustomControl {
public:
    explicit TCheckBox(TComponent* owner);
    ~TCheckBox() override;
    AnsiString ClassName() const override { return "TCheckBox"; }

    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    // Checks an unchecked box and unchecks a checked one.
    void Toggle() { SetChecked(!m_checked); }

    static constexpr int BoxSize = 13;
    // The caption starts this far from the left edge.
    static constexpr int CaptionLeft = BoxSize + 4;

    // On: the caption breaks at blanks into lines within the width, from the top, the box beside
    // its first line. Off: one line, centred in the height.
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;

private:
    bool m_checked = false;
    bool m_pressed = false;
    bool m_spaceDown = false;
    bool m_wordWrap = false;
};

// An edit field on the window system's single-line "Edit" class: caret, selection, clipboard and
// scrolling are the class's. After every change of its text, the program's writes included, the
// edit sends itself CM_CHANGED and then fires OnChange; setting the text it already has sends
// nothing. Modified is the class's modification flag: the user's typing, pasting and cutting set
// it, any text set through WM_SETTEXT (Text included) clears it, and the program may set it.
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* owner);
    ~TCustomEdit() override;
    AnsiString ClassName() const override { return "TCustomEdit"; }

    bool Modified() const;
    void SetModified(bool modified);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // The longest text the user may type (0: no limit).
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    // Selects the whole text of a single-line edit when the focus enters it from another window of
    // its form (Tab, a mnemonic, the program) or when its form first shows it the keyboard; never
    // when the keyboard only comes back to it (its window was deactivated, a window it owns
    // closed), nor on a click.
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool autoSelect) { m_autoSelect = autoSelect; }
    // Stored: the field keeps the height it is given.
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize) { m_autoSize = autoSize; }

    // The selection in bytes of the text.
    int SelStart();
    void SetSelStart(int start);
    int SelLength();
    void SetSelLength(int length);
    void SelectAll();

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    void TextChanged() override;
    // Sends CM_CHANGED and fires OnChange.
    virtual void Change();
    virtual bool MultiLine() const { return false; }

private:
    bool m_modified = false;
    bool m_readOnly = false;
    int m_maxLength = 0;
    TBorderStyle m_borderStyle = bsSingleBorder;
    bool m_autoSelect = true;
    bool m_autoSize = true;
    // The focus last left the edit for no window or a window outside its top-level window.
    bool m_focusLeftWindow = false;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
    AnsiString ClassName() const override { return "TEdit"; }
};

// The scroll bars of the frame a control shows.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line edit on the window system's "Edit" class (ES_MULTILINE): caret, selection,
// clipboard, wrapping at the width and scrolling are the class's. Lines is the window text split at
// its line breaks, kept in step with it both ways; adding a line at the end brings the last line
// into view. With WantReturns off, Enter adds no line break. Its edit events and flags are those of
// TCustomEdit; MaxLength 0 leaves the text unlimited.
class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;
    AnsiString ClassName() const override { return "TMemo"; }

    TStrings* Lines() const { return m_lines.get(); }
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle scrollBars);
    bool WantReturns() const { return m_wantReturns; }
    void SetWantReturns(bool wantReturns) { m_wantReturns = wantReturns; }

    // The first line shown and the number of whole lines the client area holds.
    int TopLine();
    void SetTopLine(int line);
    int VisibleLineCount();
    // The height of one line in pixels (the font's cell height).
    int LineHeight();

    // The margin left of the text.
    static constexpr int TextMargin = 2;

protected:
    void CreateParams(TCreateParams& params) override;
    void KeyPress(char& key) override;
    bool MultiLine() const override { return true; }

private:
    friend class TMemoStrings;

    std::unique_ptr<TStrings> m_lines;
    TScrollStyle m_scrollBars = ssNone;
    bool m_wantReturns = true;
};


// A radio button on the window system's "Button" class. Checking one unchecks the radio buttons
// of the same parent; OnClick fires whenever it becomes checked, by the user or the program.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    ~TRadioButton() override;
    AnsiString ClassName() const override { return "TRadioButton"; }

    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;

private:
    bool m_checked = false;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
// The scroll code and the position the action leads to; the handler may change the position.
using TScrollEvent = std::function<void(TObject* sender, TScrollCode code, int& scrollPos)>;

// A scroll bar on the window system's "ScrollBar" class. The control moves its own position for
// the user's line, page and thumb actions (the class leaves that to its owner), then fires
// OnScroll and, when the position changed, OnChange. The program's Position fires OnChange only.
class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* owner);
    ~TScrollBar() override;
    AnsiString ClassName() const override { return "TScrollBar"; }

    TScrollBarKind Kind() const { return m_kind; }
    void SetKind(TScrollBarKind kind);
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void SetMin(int value) { SetParams(m_position, value, std::max(m_max, value)); }
    void SetMax(int value) { SetParams(m_position, std::min(m_min, value), value); }
    int Position() const { return m_position; }
    void SetPosition(int value) { SetParams(value, m_min, m_max); }
    void SetParams(int position, int minimum, int maximum);
    int SmallChange() const { return m_smallChange; }
    void SetSmallChange(int value) { m_smallChange = value; }
    int LargeChange() const { return m_largeChange; }
    void SetLargeChange(int value) { m_largeChange = value; }
    int PageSize() const { return m_pageSize; }
    void SetPageSize(int value);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;

private:
    void SendInfo();
    int Highest() const { return std::max(m_min, m_max - std::max(m_pageSize - 1, 0)); }
    void DoScroll(TMessage& message);

    TScrollBarKind m_kind = sbHorizontal;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_smallChange = 1;
    int m_largeChange = 1;
    int m_pageSize = 0;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// A combo box on the window system's "ComboBox" class. Items are kept by the control and shown by
// the window; OnChange fires for the user's changes only (a choice in the list, typing in the
// field), never for ItemIndex or Text set by the program.
class TCustomComboBox : public TWinControl {
public:
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;
    AnsiString ClassName() const override { return "TCustomComboBox"; }

    TStrings* Items() const { return m_items.get(); }
    TComboBoxStyle Style() const { return m_style; }
    void SetStyle(TComboBoxStyle style);
    // -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // New items go to their place without regard to case.
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    // The lines the open list shows.
    int DropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int count);
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int height);
    // Stored: typing completes nothing and opens nothing by itself.
    bool AutoComplete() const { return m_autoComplete; }
    void SetAutoComplete(bool value) { m_autoComplete = value; }
    bool AutoDropDown() const { return m_autoDropDown; }
    void SetAutoDropDown(bool value) { m_autoDropDown = value; }

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& message) override;
    virtual void Change();

private:
    std::unique_ptr<TStrings> m_items;
    TComboBoxStyle m_style = csDropDown;
    int m_itemIndex = -1;
    bool m_sorted = false;
    int m_dropDownCount = 8;
    int m_itemHeight = 0;
    bool m_autoComplete = true;
    bool m_autoDropDown = false;
};

class TComboBox : public TCustomComboBox {
public:
    explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
    AnsiString ClassName() const override { return "TComboBox"; }
};

// A frame with a caption on its top line, and the parent of its controls. The controls are placed
// in the box's window coordinates: one at the top sits over the caption line.
class TCustomGroupBox : public TCustomControl {
public:
    explicit TCustomGroupBox(TComponent* owner);
    ~TCustomGroupBox() override;
    AnsiString ClassName() const override { return "TCustomGroupBox"; }

protected:
    void Paint() override;
    void TextChanged() override;
};

class TGroupBox : public TCustomGroupBox {
public:
    explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
    AnsiString ClassName() const override { return "TGroupBox"; }
};

// A list box on the window system's "ListBox" class. Items are kept by the control and shown by
// the window. With MultiSelect several items may be selected (Ctrl and Shift extend the selection
// while ExtendedSelect, the default; without it a click toggles) and ItemIndex is the caret item.
// OnClick fires for the user's changes of the selection only, never for the program's.
class TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;
    AnsiString ClassName() const override { return "TCustomListBox"; }

    TStrings* Items() const { return m_items.get(); }
    // -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool multiSelect);
    bool ExtendedSelect() const { return m_extendedSelect; }
    void SetExtendedSelect(bool extended);
    // Whether an item is selected (false out of range), and selecting one.
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelCount() const;
    // New items go to their place without regard to case.
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    // 0: the font's line height.
    int ItemHeight() const;
    void SetItemHeight(int height);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& message) override;

private:
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const;

    std::unique_ptr<TStrings> m_items;
    // The state kept while there is no window.
    int m_itemIndex = -1;
    std::vector<bool> m_selected;
    bool m_multiSelect = false;
    bool m_extendedSelect = true;
    bool m_sorted = false;
    int m_itemHeight = 0;
};

class TListBox : public TCustomListBox {
public:
    explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
    AnsiString ClassName() const override { return "TListBox"; }
};

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

// A caption on the window system's "Static" class: a window of its own, so Update repaints it at
// once. With AutoSize the control takes the size of its text; without, it keeps its size.
class TStaticText : public TWinControl {
public:
    explicit TStaticText(TComponent* owner);
    ~TStaticText() override;
    AnsiString ClassName() const override { return "TStaticText"; }

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    TStaticBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TStaticBorderStyle style);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool show);

protected:
    void CreateParams(TCreateParams& params) override;
    void TextChanged() override;
    void FontChanged() override;

private:
    void AdjustBounds();

    bool m_autoSize = true;
    TAlignment m_alignment = taLeftJustify;
    TStaticBorderStyle m_borderStyle = sbsNone;
    bool m_showAccelChar = true;
};
