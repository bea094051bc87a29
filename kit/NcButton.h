// The windowless buttons in the frame of a skinned form: caption buttons, the child-window buttons
// of the menu bar, the scroll-bar arrows and the menu-bar entries. The form keeps them in a list,
// hit-tests them, sets their state and asks them to paint onto the window's canvas or into a frame
// bitmap (the offset moves the drawing when that bitmap does not start at the window's corner).
//
// NcGcButton draws a skin's button phases (phase 0 normal, 1 hot, 2 pressed); NcTextButton draws a
// text (a menu-bar entry).
#pragma once

#include "libs/GCL/GPoint.h"
#include "libs/GCL/GString.h"

#include <cstdint>
#include <functional>
#include <memory>

class GButtonPhases;
class TBitmap;
class TCanvas;
class TPopupMenu;

class NcButton {
public:
    enum : std::uint8_t { StateNormal = 0, StatePressed = 1, StateHot = 2 };
    // An action bound to an object, called with the button.
    using Action = std::function<void(NcButton* button)>;

    NcButton();
    NcButton(const NcButton&) = delete;
    NcButton& operator=(const NcButton&) = delete;
    virtual ~NcButton();
    // Draws the button at (x + offset.x, y + offset.y); active tells whether the window is active.
    virtual void Paint(TCanvas* canvas, bool active, const GPoint& offset) = 0;

    void SetPosition(const GPoint& point)
    {
        m_x = point.x;
        m_y = point.y;
    }
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }
    // Shown, and the point lies in the button (right and bottom edges excluded).
    bool Contains(const GPoint& point) const;

    std::uint8_t GetState() const { return m_state; }
    void SetState(std::uint8_t state) { m_state = state; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Called when the left button is pressed and released over the button (click) and when it is
    // pressed over it (press); empty at construction.
    void SetClickAction(Action action) { m_click = std::move(action); }
    void SetPressAction(Action action) { m_press = std::move(action); }
    const Action& GetClickAction() const { return m_click; }
    const Action& GetPressAction() const { return m_press; }

    // The popup a menu-bar entry opens (owned by the form); null otherwise.
    void SetPopup(TPopupMenu* popup) { m_popup = popup; }
    TPopupMenu* GetPopup() const { return m_popup; }

protected:
    void SetSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }

private:
    Action m_click;
    Action m_press;
    std::uint8_t m_state = StateNormal;
    bool m_shown = true;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    TPopupMenu* m_popup = nullptr;
};

class NcGcButton : public NcButton {
public:
    // The phases are the skin's (not owned). A null set leaves the button 0 x 0: keep it hidden.
    explicit NcGcButton(GButtonPhases* phases);
    ~NcGcButton() override;

    // A null set is ignored; otherwise the set is kept and the size becomes that of its phase 0.
    void SetPhases(GButtonPhases* phases);
    GButtonPhases* GetPhases() const { return m_phases; }

    // Nothing while hidden; otherwise phase 0 (normal), 2 (pressed) or 1 (hot), when the set has it.
    void Paint(TCanvas* canvas, bool active, const GPoint& offset) override;

private:
    GButtonPhases* m_phases = nullptr;
};

class NcTextButton : public NcButton {
public:
    static constexpr int kMarginX = 6;
    static constexpr int kMarginY = 0;
    // Colour values of the looks (red in the lowest byte).
    static constexpr std::uint32_t kFaceColor = 0xF0F0F0;
    static constexpr std::uint32_t kPressedColor = 0xFAD2A1;
    static constexpr std::uint32_t kOutlineColor = 0xA0A0A0;

    // Font "Arial", 12 pixels character height, no style; then SetText.
    explicit NcTextButton(const GString& text);
    ~NcTextButton() override;

    // Keeps the text; the size becomes the text's size plus the margins on both sides, measured
    // with the button's font, and the button's bitmap takes that size.
    void SetText(const GString& text);
    const GString& GetText() const { return m_text; }

    // Draws whether shown or not: the face for the state into the bitmap, the text in black on it
    // at the margins, then the bitmap at the button's place.
    void Paint(TCanvas* canvas, bool active, const GPoint& offset) override;

private:
    GString m_text;
    std::unique_ptr<TBitmap> m_bitmap;
};
