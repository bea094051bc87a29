/*
 * Keeps the parts of each colour page in step with one stored hue, saturation and brightness. When
 * the user moves a part, its handler reads the new value, stores it, passes it on to any sibling
 * parts and then calls Changed(). SetHSB pushes a triple in from outside along a similar path but
 * without the event. The bars draw from 256 precomputed colours, so these have to be refilled when
 * a component they hold fixed changes, and then redrawn. Painting a page first runs SyncBars,
 * which moves bars whose position no longer fits the triple.
 */
#include "kit/ColorPanels.h"

#include "document/ColorSpace.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

namespace {

// After 255 steps the hue is about 359, the same scale as the hue * 255 / 359 used for bar
// positions, so entries and positions line up.
constexpr float kHueStep = 359.0f / 255.0f;
// Used for the first fill in the TColorRectPanel constructor; later fills there step by kHueStep.
constexpr float kFullHueStep = 360.0f / 255.0f;
constexpr float kUnitStep = 1.0f / 255.0f;

// The panel is both owner and parent: as owner it frees the child, as parent it shows it. The
// panels can therefore hold plain pointers without deleting them. Coordinates are relative to the
// panel.
template <class T>
T* Child(TWinControl* panel, int left, int top, int width, int height)
{
    auto* child = new T(panel);
    child->SetParent(panel);
    child->SetBounds(left, top, width, height);
    return child;
}

TLabel* MakeLabel(TWinControl* panel, const char* text, int left, int top)
{
    auto* label = Child<TLabel>(panel, left, top, 10, 13);
    label->SetCaption(text);
    return label;
}

// Drops the fraction instead of rounding: brightness 0.5 on a bar is 127.5 and becomes 127.
int Truncate(float value)
{
    return static_cast<int>(value);
}

} // namespace

// ---- Shared -----------------------------------------------------------------------------------

TColorPanelBase::TColorPanelBase(TComponent* owner) : TCustomPanel(owner)
{
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
    SetBounds(Left(), Top(), 192, 140);
}

// Red is the low byte and uses the first 256 table bytes, green the next 256, blue the last.
// Colour 0xFF8001 reads tables[1], tables[256 + 128] and tables[512 + 255]. With tables the top
// byte comes out as zero; without them it passes through.
std::uint32_t TColorPanelBase::ThroughTables(std::uint32_t colorRef, const std::uint8_t* tables)
{
    if (!tables)
        return colorRef;
    return static_cast<std::uint32_t>(tables[colorRef & 255]) |
           static_cast<std::uint32_t>(tables[256 + ((colorRef >> 8) & 255)]) << 8 |
           static_cast<std::uint32_t>(tables[512 + ((colorRef >> 16) & 255)]) << 16;
}

std::uint32_t TColorPanelBase::HsbColorRef(float hue, float saturation, float brightness)
{
    float r, g, b;
    HsvToRgb(hue, saturation, brightness, r, g, b);
    return PackRGB(r, g, b);
}

void TColorPanelBase::Paint()
{
    SyncBars();
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(TRect(0, 0, Width(), Height()));
}

// The handlers call this last, once the triple and the sibling parts agree, so a listener can read
// GetHSB straight away.
void TColorPanelBase::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---- Six bars ---------------------------------------------------------------------------------

THSBRGBPanel::THSBRGBPanel(TComponent* owner) : TColorPanelBase(owner)
{
    m_rgbBox = Child<TGroupBox>(this, 0, 0, 92, 140);
    m_rgbBox->SetCaption("RGB");
    m_hsbBox = Child<TGroupBox>(this, 100, 0, 92, 140);
    m_hsbBox->SetCaption("HSB");
    // The bars are children of the panel, not of the group boxes, so these are panel coordinates:
    // 106 is 6 inside the second box, which starts at 100.
    const int lefts[6] = {6, 35, 64, 106, 135, 164};
    for (int i = 0; i < 6; ++i) {
        m_bars[i] = Child<TColorBar>(this, lefts[i], 12, 24, 124);
        const auto bar = static_cast<Bar>(i);
        // The bar is captured by value because i changes as the loop runs. The enum order supplies
        // the channel shift: Blue is 2, so its byte starts at bit 16.
        m_bars[i]->OnChange = [this, bar](TObject*) {
            const int position = m_bars[bar]->GetPosition();
            if (bar <= Blue)
                ChannelMoved(8 * bar, position);
            else
                HsbMoved(bar, position);
        };
    }
    UpdateBars();
}

// Derives all six from the triple, whereas UpdateBars takes the first three from m_color.
std::array<int, 6> THSBRGBPanel::ExpectedPositions() const
{
    const unsigned packed = HsvToRgbPacked(m_hue, m_saturation, m_brightness);
    return {static_cast<int>(packed & 255),
            static_cast<int>((packed >> 8) & 255),
            static_cast<int>((packed >> 16) & 255),
            Truncate(m_hue * 255 / 359),
            Truncate(m_saturation * 255),
            Truncate(m_brightness * 255)};
}

// Gives each bar the colours that moving it would produce while the other two components of its
// group stay put. The strips are not redrawn here; Refresh does that.
void THSBRGBPanel::UpdateBars()
{
    const int positions[6] = {static_cast<int>(m_color & 255),
                              static_cast<int>((m_color >> 8) & 255),
                              static_cast<int>((m_color >> 16) & 255),
                              Truncate(m_hue * 255 / 359),
                              Truncate(m_saturation * 255),
                              Truncate(m_brightness * 255)};
    // Positions go before entries: a pointer that moves repaints the row it leaves from Colors,
    // which at this point still hold the colours last set for the strip.
    for (int i = 0; i < 6; ++i)
        m_bars[i]->SetPosition(positions[i]);
    float hue = 0, unit = 0;
    for (std::uint32_t i = 0; i < 256; ++i) {
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = 8 * channel;
            // Clears one byte and puts i there. With m_color 0x0000FF, entry 128 of the green bar
            // is 0x0080FF.
            const std::uint32_t color = (m_color & ~(255u << shift)) | (i << shift);
            m_bars[channel]->Colors[i] = ThroughTables(color, m_tables);
        }
        m_bars[Hue]->Colors[i] = ThroughTables(HsbColorRef(hue, m_saturation, m_brightness), m_tables);
        m_bars[Saturation]->Colors[i] = ThroughTables(HsbColorRef(m_hue, unit, m_brightness), m_tables);
        m_bars[Brightness]->Colors[i] = ThroughTables(HsbColorRef(m_hue, m_saturation, unit), m_tables);
        hue += kHueStep;
        unit += kUnitStep;
    }
}

void THSBRGBPanel::Refresh()
{
    UpdateBars();
    for (TColorBar* bar : m_bars)
        bar->RedrawGradient();
}

void THSBRGBPanel::SetHSB(float hue, float saturation, float brightness)
{
    m_hue = hue;
    m_saturation = saturation;
    m_brightness = brightness;
    // The channel bars are placed from m_color, so it must follow the triple before Refresh runs.
    m_color = HsbColorRef(hue, saturation, brightness);
    Refresh();
}

void THSBRGBPanel::SetDisplayTables(const std::uint8_t* tables)
{
    m_tables = tables;
    UpdateBars();
}

void THSBRGBPanel::ChannelMoved(int shift, int position)
{
    // The colour keeps the exact byte the user chose and is not rebuilt from the triple, so
    // rounding in the conversion cannot shift the bar being dragged.
    m_color = (m_color & ~(255u << shift)) | (static_cast<std::uint32_t>(position) << shift);
    if ((m_color & 0xFFFFFF) == 0xFFFFFF) {
        // White has no hue: keep the one shown.
        m_saturation = 0;
        m_brightness = 1;
    } else {
        float r, g, b;
        UnpackRGB(m_color, r, g, b);
        RgbToHsv(r, g, b, m_hue, m_saturation, m_brightness);
    }
    Refresh();
    Changed();
}

void THSBRGBPanel::HsbMoved(Bar bar, int position)
{
    // Position 255 gives hue 360, while UpdateBars converts back with 359. The ratio just above 1
    // survives truncation: position 100 gives 141.18, which returns as 100.28 and so as 100.
    if (bar == Hue)
        m_hue = static_cast<float>(position) * 360 / 255;
    else if (bar == Saturation)
        m_saturation = static_cast<float>(position) / 255;
    else
        m_brightness = static_cast<float>(position) / 255;
    m_color = HsbColorRef(m_hue, m_saturation, m_brightness);
    Refresh();
    Changed();
}

void THSBRGBPanel::SyncBars()
{
    const std::array<int, 6> expected = ExpectedPositions();
    for (int i = 0; i < 6; ++i) {
        // One mismatch is enough, since UpdateBars places all six bars.
        if (m_bars[i]->GetPosition() != expected[i]) {
            UpdateBars();
            return;
        }
    }
}

// ---- Wheel and brightness ---------------------------------------------------------------------

TColorWheelPanel::TColorWheelPanel(TComponent* owner) : TColorPanelBase(owner)
{
    m_wheel = Child<TColorWheel>(this, 5, 5, 129, 129);
    m_bar = Child<TColorBar>(this, 140, 3, 32, 108);
    m_edit = Child<TIntEdit>(this, 140, 113, 28, 21);
    m_edit->SetMin(0);
    m_edit->SetMax(100);
    m_edit->SetPosition(100);
    m_label = MakeLabel(this, "%", 170, 117);
    // Handlers are attached after the edit has its range and value, so that setup cannot reach
    // EditChanged.
    m_wheel->OnChange = [this](TObject*) { WheelChanged(); };
    m_bar->OnChange = [this](TObject*) { BarMoved(); };
    m_edit->OnChange = [this](TObject*) { EditChanged(); };
    // Matches the starting hue and saturation of the base class. The wheel must exist by now,
    // because FillEntries reads its display tables.
    FillEntries(0, 1);
}

// Entry 0 is black and entry 255 is full brightness, which the bar draws at its top.
void TColorWheelPanel::FillEntries(float hue, float saturation)
{
    float brightness = 0;
    for (int i = 0; i < 256; ++i) {
        m_bar->Colors[i] = ThroughTables(HsbColorRef(hue, saturation, brightness), m_wheel->DisplayTables);
        brightness += kUnitStep;
    }
}

void TColorWheelPanel::SetHSB(float hue, float saturation, float brightness)
{
    m_wheel->SetHSB(hue, saturation, brightness);
    // Compared before the members are overwritten below. The entries depend on hue and saturation
    // alone, so a change of brightness just moves the pointer.
    if (hue != m_hue || saturation != m_saturation) {
        FillEntries(hue, saturation);
        m_bar->RedrawGradient();
    }
    m_bar->SetPosition(Truncate(brightness * 255));
    m_edit->SetPosition(Truncate(brightness * 100));
    m_hue = hue;
    m_saturation = saturation;
    m_brightness = brightness;
}

void TColorWheelPanel::SetDisplayTables(const std::uint8_t* tables)
{
    // The wheel holds the only copy of the pointer on this page, so it is set before FillEntries
    // reads it.
    m_wheel->DisplayTables = tables;
    FillEntries(m_hue, m_saturation);
    m_bar->RedrawGradient();
    m_wheel->Invalidate();
}

// The wheel passes its brightness through unchanged while dragging, so the bar's position and the
// edit need no update, just the bar's colours.
void TColorWheelPanel::WheelChanged()
{
    m_wheel->GetHSB(m_hue, m_saturation, m_brightness);
    FillEntries(m_hue, m_saturation);
    m_bar->RedrawGradient();
    Changed();
}

void TColorWheelPanel::BarMoved()
{
    const int position = m_bar->GetPosition();
    // The factor is 100 / 255: position 128 shows as 50 percent, while the brightness below keeps
    // the finer 128 / 255.
    m_edit->SetPosition(Truncate(static_cast<float>(position) * 0.39215686f));
    m_brightness = static_cast<float>(position) / 255;
    m_wheel->SetHSB(m_hue, m_saturation, m_brightness);
    Changed();
}

void TColorWheelPanel::EditChanged()
{
    // A notice that arrives with the flag clear is ignored, so in that case the whole percentage
    // does not replace the finer brightness set by the bar.
    if (!m_edit->Modified())
        return;
    const int value = m_edit->Position();
    // Adds half a percent so that truncating later returns the typed number: 50 becomes 0.505, and
    // 50.5 truncates to 50. At 100 the sum is 1.005, hence the limit.
    m_brightness = std::min(1.0f, static_cast<float>(value) * 0.01f + 0.005f);
    m_wheel->SetHSB(m_hue, m_saturation, m_brightness);
    m_bar->SetPosition(Truncate(static_cast<float>(value) * 2.55f));
    Changed();
}

void TColorWheelPanel::SyncBars()
{
    // Compares with the untruncated product, so a fractional one such as 127.5 differs from any
    // position and simply sets 127 again.
    if (static_cast<float>(m_bar->GetPosition()) != m_brightness * 255)
        m_bar->SetPosition(Truncate(m_brightness * 255));
}

// ---- Square and hue ---------------------------------------------------------------------------

TColorRectPanel::TColorRectPanel(TComponent* owner) : TColorPanelBase(owner)
{
    m_square = Child<TColorRect>(this, 5, 5, 129, 129);
    m_bar = Child<TColorBar>(this, 140, 3, 32, 108);
    m_edit = Child<TIntEdit>(this, 140, 113, 28, 21);
    m_edit->SetMin(0);
    // The top value 359 corresponds to bar position 255.
    m_edit->SetMax(359);
    m_edit->SetPosition(0);
    m_label = MakeLabel(this, "\xC2\xB0", 170, 117);
    m_square->OnChange = [this](TObject*) { SquareChanged(); };
    m_bar->OnChange = [this](TObject*) { BarMoved(); };
    m_edit->OnChange = [this](TObject*) { EditChanged(); };
    FillEntries(kFullHueStep, 1, 1);
}

// Saturation and brightness are fixed along the bar and the hue grows by step per entry, starting
// from 0.
void TColorRectPanel::FillEntries(float step, float saturation, float brightness)
{
    float hue = 0;
    for (int i = 0; i < 256; ++i) {
        m_bar->Colors[i] = ThroughTables(HsbColorRef(hue, saturation, brightness), m_square->DisplayTables);
        hue += step;
    }
}

void TColorRectPanel::SetHSB(float hue, float saturation, float brightness)
{
    m_square->SetHSB(hue, saturation, brightness);
    // The bar runs through all hues, so its colours depend on the other two components and a new
    // hue alone needs no refill.
    if (brightness != m_brightness || saturation != m_saturation) {
        FillEntries(kHueStep, saturation, brightness);
        m_bar->RedrawGradient();
    }
    // Hue 180 gives 127.86, so position 127, while the edit shows 180.
    m_bar->SetPosition(Truncate(hue * 255 / 359));
    m_hue = hue;
    m_saturation = saturation;
    m_brightness = brightness;
    m_edit->SetPosition(Truncate(hue));
}

void TColorRectPanel::SetDisplayTables(const std::uint8_t* tables)
{
    // FillEntries takes the tables from the square, so they have to be stored there first.
    m_square->DisplayTables = tables;
    FillEntries(kHueStep, m_saturation, m_brightness);
    m_bar->RedrawGradient();
    m_square->Invalidate();
}

// Dragging in the square leaves the hue alone; the bar keeps its position but needs new colours.
void TColorRectPanel::SquareChanged()
{
    m_square->GetHSB(m_hue, m_saturation, m_brightness);
    FillEntries(kHueStep, m_saturation, m_brightness);
    m_bar->RedrawGradient();
    Changed();
}

void TColorRectPanel::BarMoved()
{
    const int position = m_bar->GetPosition();
    // Integer arithmetic for the display: position 128 shows 180, while m_hue keeps about 180.2.
    m_edit->SetPosition(position * 359 / 255);
    m_hue = static_cast<float>(position) * 359 / 255;
    m_square->SetHSB(m_hue, m_saturation, m_brightness);
    Changed();
}

void TColorRectPanel::EditChanged()
{
    if (!m_edit->Modified())
        return;
    const int value = m_edit->Position();
    m_hue = static_cast<float>(value);
    m_square->SetHSB(m_hue, m_saturation, m_brightness);
    // Truncates like SetHSB does, so a typed 180 also lands on position 127.
    m_bar->SetPosition(value * 255 / 359);
    Changed();
}

void TColorRectPanel::SyncBars()
{
    if (static_cast<float>(m_bar->GetPosition()) != m_hue * 255 / 359)
        m_bar->SetPosition(Truncate(m_hue * 255 / 359));
}

// ---- Ring and square --------------------------------------------------------------------------

TColorCombinationPanel::TColorCombinationPanel(TComponent* owner) : TColorPanelBase(owner)
{
    m_combination = Child<TColorCombination>(this, 4, 4, 131, 131);
    // There is no sibling to update, so copying the triple and reporting it is enough. With no
    // bars, SyncBars stays the empty base version.
    m_combination->OnChange = [this](TObject*) {
        m_combination->GetHSB(m_hue, m_saturation, m_brightness);
        Changed();
    };
}

void TColorCombinationPanel::SetHSB(float hue, float saturation, float brightness)
{
    m_hue = hue;
    m_saturation = saturation;
    m_brightness = brightness;
    m_combination->SetHSB(hue, saturation, brightness);
}

void TColorCombinationPanel::SetDisplayTables(const std::uint8_t* tables)
{
    // Assigning the tables draws nothing, so a repaint has to be requested.
    m_combination->DisplayTables = tables;
    m_combination->Invalidate();
}
