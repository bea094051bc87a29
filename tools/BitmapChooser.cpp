/*
 * Builds a borderless, stay-on-top grid of tip pictures and hands a clicked tip to the current
 * tool's brush. The tips are capped first, then Build makes one button per tip in list order, so
 * button and tip share an index. TipClick works that index back out of the button's position,
 * reaches the brush through the tool host and loads the mask; the form then hides and reports
 * through OnTipChosen. MakeGlyph is static and needs nothing but the tip and the bitmap it fills.
 */
#include "tools/BitmapChooser.h"

#include <algorithm>
#include <utility>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "tools/Brush.h"
#include "tools/ToolHost.h"
#include "tools/ToolModeSrv.h"

namespace {

constexpr int kChooserGlyphSide = 32;
// Glyph pixels outside the label have equal red, green and blue, so none of them can match this
// magenta.
constexpr TColor kChooserTransparent = static_cast<TColor>(0xFF00FF);

} // namespace

TBitmapChooser::TBitmapChooser(TComponent* owner) : TBitmapChooser(owner, LW::ReadProgramBrushTips()) {}

TBitmapChooser::TBitmapChooser(TComponent* owner, std::vector<LW::BrushTip> tips) : TForm(owner), m_tips(std::move(tips))
{
    // Cut before Build, so that m_tips and m_buttons end up with the same length.
    if (m_tips.size() > static_cast<std::size_t>(LW::kMaxBrushTips))
        m_tips.resize(static_cast<std::size_t>(LW::kMaxBrushTips));
    Build();
}

TBitmapChooser::~TBitmapChooser()
{
    // Cleared first, so a deactivation raised while the window goes down does not call back into a
    // half-destroyed form.
    OnDeactivate = nullptr;
}

void TBitmapChooser::Build()
{
    SetName("BitmapChooser");
    SetBorderStyle(bsNone);
    SetBorderIcons(0);
    SetFormStyle(fsStayOnTop);
    SetClientWidth(146);
    SetClientHeight(218);
    Panel1 = new TPanel(this);
    Panel1->SetParent(this);
    Panel1->SetAlign(alClient);
    ScrollBox1 = new TScrollBox(this);
    ScrollBox1->SetParent(Panel1);
    ScrollBox1->SetAlign(alClient);
    ScrollBox1->SetBorderStyle(bsNone);
    ScrollBox1->SetAutoScroll(false);
    TControlScrollBar* bar = ScrollBox1->VertScrollBar();
    bar->SetSize(10);
    bar->SetButtonSize(10);
    bar->SetSmooth(true);
    bar->SetTracking(true);
    for (std::size_t i = 0; i < m_tips.size(); ++i) {
        auto* button = new TSpeedButton(this);
        button->SetParent(ScrollBox1);
        button->SetFlat(true);
        const int index = static_cast<int>(i);
        // Tip 5 lands in column 1 of row 1, at (36, 36). TipClick reverses this sum, so the two
        // must change together.
        button->SetBounds(index % kColumns * kCell, index / kColumns * kCell, kCell, kCell);
        MakeGlyph(m_tips[i], *button->Glyph());
        button->OnClick = [this, button](TObject*) { TipClick(button); };
        m_buttons.push_back(button);
    }
    // Rounded up to whole rows: 5 tips give (5 + 3) / 4 = 2 rows, a range of 72 pixels.
    const int rows = (static_cast<int>(m_tips.size()) + kColumns - 1) / kColumns;
    bar->SetRange(rows * kCell);
    OnDeactivate = [this](TObject*) { FormDeactivate(); };
}

void TBitmapChooser::MakeGlyph(const LW::BrushTip& tip, TBitmap& glyph)
{
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(kChooserGlyphSide, kChooserGlyphSide);
    glyph.SetTransparentColor(kChooserTransparent);
    const int n = tip.side;
    // A tip with fewer than n x n bytes would be read past its end below; it keeps a plain white
    // glyph instead.
    const bool whole = n > 0 && tip.bytes.size() >= static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const auto grey = [](int v) {
        const auto g = static_cast<std::uint32_t>(255 - std::clamp(v, 0, 255));
        return g | g << 8 | g << 16;
    };
    for (int row = 0; row < kChooserGlyphSide; ++row) {
        auto* line = static_cast<std::uint32_t*>(glyph.ScanLine(row));
        if (line)
            std::fill(line, line + kChooserGlyphSide, 0x00FFFFFFu);
    }
    if (!whole)
        return;
    if (n <= kChooserGlyphSide) {
        const int o = (kChooserGlyphSide - n) / 2;
        for (int row = 0; row < n; ++row) {
            auto* line = static_cast<std::uint32_t*>(glyph.ScanLine(row + o));
            for (int col = 0; line && col < n; ++col)
                line[col + o] = grey(tip.bytes[static_cast<std::size_t>(row) * n + col]);
        }
        return;
    }
    // Each glyph pixel averages the tip's cells between trunc(x / f) and trunc((x + 1) / f).
    const double f = static_cast<double>(kChooserGlyphSide) / n;
    // For a side of 64, f is 0.5, so glyph pixel 1 averages cells 2 and 3. The min keeps a
    // rounding error from stepping past the last cell.
    const auto from = [f, n](int x) { return std::min(n, static_cast<int>(x / f)); };
    for (int y = 0; y < kChooserGlyphSide; ++y) {
        auto* line = static_cast<std::uint32_t*>(glyph.ScanLine(y));
        const int r0 = from(y), r1 = from(y + 1);
        for (int x = 0; line && x < kChooserGlyphSide; ++x) {
            const int c0 = from(x), c1 = from(x + 1);
            long long sum = 0, count = 0;
            for (int r = r0; r < r1; ++r)
                for (int c = c0; c < c1; ++c, ++count)
                    sum += tip.bytes[static_cast<std::size_t>(r) * n + c];
            line[x] = grey(count ? static_cast<int>(sum / count) : 0);
        }
    }
    TCanvas* canvas = glyph.Canvas();
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetStyle(fsBold);
    canvas->Font()->SetSize(8);
    canvas->Font()->SetColor(clRed);
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(1, 20, AnsiString(std::to_string(n).c_str()));
}

void TBitmapChooser::TipClick(TSpeedButton* button)
{
    // Scrolling moves the buttons, so the scroll position is added back to Top. Tip 9 scrolled by
    // 36 has Left 36 and Top 36: 1 + (36 + 36) / 36 * 4 = 9.
    const int index =
        button->Left() / kCell + (button->Top() + ScrollBox1->VertScrollBar()->Position()) / kCell * kColumns;
    if (index < 0 || index >= GetTipCount())
        return;
    ToolHost* host = GetToolHost();
    ToolModeSrv* tools = host ? host->GetToolModeSrv() : nullptr;
    ToolMode* tool = tools ? tools->GetCurrent() : nullptr;
    auto* brush = dynamic_cast<LW::Brush*>(tool ? tool->GetBrush() : nullptr);
    // The chooser belongs to the brush window, which offers it only for a tool with a brush; a
    // tool without one (switched meanwhile) gets nothing.
    if (!brush)
        return;
    const LW::BrushTip& tip = m_tips[static_cast<std::size_t>(index)];
    // Only the last rebuild softens: the mask goes in with no soft edge.
    const int soft = brush->GetSoft();
    brush->SetSoft(0);
    brush->SetTipMask(tip.bytes.data(), tip.side);
    // SetTipMask leaves the size setting alone, so the tip's own side is set here to show it
    // unscaled.
    brush->SetSize(tip.side);
    brush->SetSoft(soft);
    Hide();
    if (OnTipChosen)
        OnTipChosen();
}

void TBitmapChooser::FormDeactivate()
{
    Hide();
}
