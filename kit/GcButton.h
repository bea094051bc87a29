// GcButton: the kit's push button, also used as a toggle button and, inside a GcButtonGroup, as a
// radio button. Two looks:
// - classic: drawn from the controls skin's edge pieces ("BtnTopLeft" ... "BtnGrdBottom") with a
//   vertical colour gradient, the caption and an optional glyph;
// - skinned: one bitmap of a GButtonPhases set, at that bitmap's size.
//
// States: 0 up, 1 hover, 2 pressed (left button held over it), 3 down (toggle on, or the selected
// member of a group). Phase shown in the skinned look: enabled 0 -> 0, 1 -> 1, 2 -> 2, 3 -> 4;
// disabled -> 3.
//
// A click is a left press on the button and a release over it; it fires the owned click callback
// once (on the press instead when click-on-press is set).
#pragma once

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GString.h"
#include "libs/GCL/GVector.h"
#include "kit/GcComponent.h"

#include <cstdint>
#include <memory>

class GButtonPhases;
class GcButtonGroup;
class TGraphic;
class TiXmlElement;

class GcButton : public GcComponent {
public:
    enum : std::uint8_t { StateUp = 0, StateHover = 1, StatePressed = 2, StateDown = 3 };
    using ClickCallback = GFunctorBase1_void<GcButton*>;

    // Classic look, state up, no group, no callback.
    explicit GcButton(GcContainer* owner);
    // Deletes the click callback and leaves its group (the group goes with its last member).
    ~GcButton() override;

    // Stores the caption drawn in the classic look and selects that look; no repaint, and the
    // host's text stays as it is.
    void SetCaption(const GString& caption) override;
    const GString& GetButtonCaption() const { return m_text; }
    // The width the classic look needs to show the caption whole: the caption in the font it is
    // drawn in, the glyph when there is one, and the margins on either side.
    int GetNeededWidth() const;
    // WM_ENABLE repaints (the host still sees it); WM_ERASEBKGND is answered with 1; with a tab
    // stop also the keyboard (see SetTabStop).
    bool HandleMessage(TMessage& message) override;
    // Draws the whole button in its look.
    void PaintBackground(TCanvas* canvas) override;
    void MouseDown(TShiftState shift, const GPoint& point) override;
    void MouseUp(TShiftState shift, const GPoint& point) override;
    // Nothing: the second press of a double click arrives as an ordinary press.
    void DblClick() override;
    void MouseMove(TShiftState shift, const GPoint& point) override;
    void MouseLeave() override;
    void EnabledChanged() override;

    // The button's part of reading a dialog template element: with a "phases" attribute of two
    // pieces "skin.phases", the skin service's skin of that name and its button phases give the
    // skinned look; otherwise (no attribute, another number of pieces, an unknown skin, no such
    // phases) the classic look with the button's caption, fixed at the current size. True.
    bool LoadPhasesFromXml(const TiXmlElement* element);
    // The common attributes, then the phases as LoadPhasesFromXml.
    bool LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components) override;

    // Null: nothing. Otherwise the skinned look from the set (not owned), fixed at the size of its
    // phase 0; repaints.
    void SetPhases(GButtonPhases* phases);
    GButtonPhases* GetPhases() const { return m_phases; }
    bool IsClassicLook() const { return m_classic; }
    // Takes ownership (null allowed), deleting the callback held so far.
    void SetOnClick(ClickCallback* callback);
    // Switches toggle mode off, leaves the group the button was in, and joins the new group (null:
    // none).
    void SetGroup(GcButtonGroup* group);
    GcButtonGroup* GetGroup() const { return m_group; }
    void SetToggle(bool toggle) { m_toggle = toggle; }
    bool IsToggle() const { return m_toggle; }
    void SetClickOnPress(bool clickOnPress) { m_clickOnPress = clickOnPress; }
    bool IsClickOnPress() const { return m_clickOnPress; }
    // Not owned; repaints in the classic look.
    void SetGlyph(TGraphic* glyph);
    TGraphic* GetGlyph() const { return m_glyph; }
    // A button of a dialog takes the keyboard by Tab: its host becomes a tab stop, answers the
    // dialog keys as a push button, Space or Enter clicks it, and a dotted frame shows it has the
    // keyboard. Off at first (tool bar buttons never take the keyboard).
    void SetTabStop(bool tabStop);
    bool IsTabStop() const { return m_tabStop; }
    // A click as the mouse gives it (Space or Enter while the button has the keyboard, a dialog's
    // Enter or Escape): nothing when disabled; a toggle flips, a group member goes down; then the
    // click callback, which may delete the button.
    void PerformClick();
    // Kept for the owner (the button never reacts to this key itself).
    void SetShortCutKey(int key) { m_shortCutKey = key; }
    int GetShortCutKey() const { return m_shortCutKey; }
    // State 3 (true) or 0 (false); in a group the other members are released; no callback.
    void SetDown(bool down);
    bool IsDown() const { return m_state == StateDown; }
    // Nothing when down; otherwise releases the group's others, sets it down, repaints at once and
    // calls the click callback (whatever the click-on-press flag).
    void PushDown();
    // Nothing when equal; otherwise stores the state and repaints.
    void SetState(std::uint8_t state);
    std::uint8_t GetState() const { return m_state; }

    // Colours of the classic look (red, green, blue).
    static GColor ClassicTopColor(bool enabled, std::uint8_t state);
    static GColor ClassicBottomColor(bool enabled, std::uint8_t state);
    static GColor ClassicCaptionColor(bool enabled, std::uint8_t state);

private:
    bool IsInside(const GPoint& point) const;
    void Fire();
    // A click by the user: the button has done its job (kit/KeyboardHome.h), then Fire.
    void UserFire();
    bool HasKeyboard() const;
    void PaintSkinned(TCanvas* canvas);
    void PaintClassic(TCanvas* canvas);

    bool m_classic = true;
    std::uint8_t m_state = StateUp;
    GButtonPhases* m_phases = nullptr;
    GString m_text;
    GcButtonGroup* m_group = nullptr;
    int m_shortCutKey = 0;
    bool m_toggle = false;
    bool m_clickOnPress = false;
    bool m_tabStop = false;
    std::unique_ptr<ClickCallback> m_onClick;
    TGraphic* m_glyph = nullptr;
};

// The buttons of a group, in the order they joined (not owned).
class GcButtonVector : public GVector<GcButton*> {
public:
    using GVector<GcButton*>::GVector;
};

// GcButtonGroup: makes its buttons act as radio buttons. Made with new and handed to buttons with
// GcButton::SetGroup; it deletes itself when its last member leaves it.
class GcButtonGroup {
public:
    GcButtonGroup();
    GcButtonGroup(const GcButtonGroup&) = delete;
    GcButtonGroup& operator=(const GcButtonGroup&) = delete;
    // Detaches every member that is still in it (GcButton::SetGroup with null).
    virtual ~GcButtonGroup();

    // Appends the button (no duplicate test).
    void Add(GcButton* button);
    // Removes the first entry of the button; when that empties the list the group deletes itself.
    void Remove(GcButton* button);
    // Every member other than the given one (null: every member) goes to state 0.
    void ReleaseOthers(GcButton* button);

    const GcButtonVector& GetButtons() const { return m_buttons; }

private:
    GcButtonVector m_buttons;
    bool m_dying = false;
};
