// GcTextLink: a clickable line of text (the tutor's category lists are made of them). It paints
// its caption on a light field that turns grey while the mouse is over it, shows the hand cursor
// and calls its click callback on a left click.
#pragma once

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GString.h"
#include "kit/GcComponent.h"
#include "platform/vcl/Graphics.h"

#include <memory>

class TCanvas;

class GcTextLink : public GcComponent {
public:
    explicit GcTextLink(GcContainer* owner);
    ~GcTextLink() override;

    void PaintBackground(TCanvas* canvas) override;
    // The caption's text extent in the link's font, measured on the host's canvas.
    GSize GetPreferredSize() override;
    void Click(TShiftState shift, const GPoint& point) override;
    void MouseEnter() override;
    void MouseLeave() override;

    // Takes ownership; the previous callback is deleted.
    void SetOnClick(GFunctorBase1_void<GcTextLink*>* callback);

    const GString& GetFontName() const { return m_fontName; }
    void SetFontName(const GString& name);
    int GetFontSize() const { return m_fontSize; }
    void SetFontSize(int points);
    TFontStyles GetFontStyle() const { return m_fontStyle; }
    void SetFontStyle(TFontStyles style);
    TColor GetTextColor() const { return m_textColor; }
    void SetTextColor(TColor color);
    TColor GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(TColor color);
    TColor GetHoverColor() const { return m_hoverColor; }
    void SetHoverColor(TColor color);

private:
    void ApplyFont(TFont& font) const;

    GString m_fontName = "Arial";
    int m_fontSize = 9;
    TFontStyles m_fontStyle = fsBold;
    TColor m_textColor = 0x404040;        // RGB(64, 64, 64)
    TColor m_backgroundColor = 0xF8F8F8;  // RGB(248, 248, 248)
    TColor m_hoverColor = 0xB9B4B1;       // RGB(177, 180, 185)
    std::unique_ptr<GFunctorBase1_void<GcTextLink*>> m_onClick;
};
