// TBitmapChooser: the small pop-up of the brush window that offers the tips of the tip file
// "Brushes\brshp.dat" as a scrolling grid of 36 x 36 picture buttons, four to a row. Clicking a
// tip gives the current tool's brush that tip at its natural size; the chooser hides itself then
// and when it loses the focus.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/vcl/Forms.h"
#include "tools/BrushFiles.h"

class TBitmap;
class TPanel;
class TSpeedButton;

class TBitmapChooser : public TForm {
public:
    // A button's side and the buttons in a row.
    static constexpr int kCell = 36;
    static constexpr int kColumns = 4;

    // Reads the program's tip file (none when it is missing) and makes one button per tip.
    explicit TBitmapChooser(TComponent* owner);
    // The same with the tips given (tests).
    TBitmapChooser(TComponent* owner, std::vector<LW::BrushTip> tips);
    ~TBitmapChooser() override;
    AnsiString ClassName() const override { return "TBitmapChooser"; }

    // The 32 x 32 glyph of a tip: white with the tip in grey, centred; a tip larger than 32 is
    // scaled down by averaging and labelled with its side in red.
    static void MakeGlyph(const LW::BrushTip& tip, TBitmap& glyph);

    int GetTipCount() const { return static_cast<int>(m_tips.size()); }
    TSpeedButton* GetButton(int index) const { return m_buttons[static_cast<std::size_t>(index)]; }
    TScrollBox* ScrollBox1 = nullptr;
    TPanel* Panel1 = nullptr;

    // The tip of the button (its place in the grid, with the scroll position) goes to the current
    // tool's brush; then the chooser hides and OnTipChosen runs.
    void TipClick(TSpeedButton* button);
    void FormDeactivate();

    // After a tip was given to the brush (the brush window refreshes its controls).
    std::function<void()> OnTipChosen;

private:
    void Build();

    std::vector<LW::BrushTip> m_tips;
    std::vector<TSpeedButton*> m_buttons;
};
