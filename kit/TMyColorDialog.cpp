/*
 * Lets the user pick a colour on four picker pages, in six number fields or from swatches, and
 * offers this as a modal dialog, a single function and a button that shows its colour.
 * CurrentColor, with red in the low byte, and CurrentHSB describe the same colour: whichever an
 * input changes, the other is derived from it before the display is refreshed. Swatches and last
 * page live in file-wide variables, read by the constructor and written when the dialog hides.
 * PickColor and the button hold red in the third byte and swap on the way in and out.
 */
#include "kit/TMyColorDialog.h"

#include "document/ColorSpace.h"
#include "libs/GCL/GResource.h"
#include "kit/ColorPanels.h"
#include "kit/DisplayGamma.h"
#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Zero, which is black, until InitColorSwatches runs, so that call belongs before the first
// dialog. Later dialogs of the same process start from what the previous one left here.
std::array<std::uint32_t, kCustomColorCount> g_customColors{};
int g_lastPage = 0;

std::uint32_t Packed(float hue, float saturation, float brightness)
{
    float r, g, b;
    HsvToRgb(hue, saturation, brightness, r, g, b);
    return PackRGB(r, g, b);
}

// Meant for brush colours. The Tag of a shape keeps the unadjusted colour, so the display
// correction does not get into a picked value.
std::uint32_t Displayed(std::uint32_t colorRef)
{
    return static_cast<std::uint32_t>(
        ApplyDisplayGammaColorRef(static_cast<int>(colorRef), GetDisplayGammaTables()));
}

template <class T>
T* Place(TWinControl* parent, int left, int top, int width, int height)
{
    auto* control = new T(parent);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

TLabel* MakeLabel(TWinControl* parent, const GString& text, int left, int top)
{
    auto* label = new TLabel(parent);
    label->SetParent(parent);
    label->SetAutoSize(true);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(text.c_str());
    return label;
}

// Guards the casts to TShape in the drag code. The class name must match exactly, so another kind
// of dragged object is refused.
bool IsShape(TObject* object)
{
    return object && object->ClassName() == "TShape";
}

// The four tab icons, 16 by 16, drawn here: three colour bars, a colour disc, a shaded square
// and a ring around a square.
TImageList* MakeSheetIcons(TComponent* owner)
{
    auto* list = new TImageList(16, 16, owner);
    const auto background = static_cast<TColor>(RGB(255, 0, 255));
    for (int icon = 0; icon < 4; ++icon) {
        TBitmap bitmap(16, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Doubled coordinates make the centre, between pixels 7 and 8, a whole number: x 7
                // gives -1, x 8 gives 1. Halving the distance returns it to pixels, so the disc's
                // edge lies at 7.5.
                const int dx = x * 2 - 15, dy = y * 2 - 15;
                const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy)) / 2;
                const float hue = PickerAngle(dx, dy);
                std::uint32_t color = static_cast<std::uint32_t>(background);
                // Columns 0, 5, 10 and 15 stay background and separate the bars; in between x / 5
                // is 0, 1 or 2, which gives hues 0, 120 and 240.
                if (icon == 0 && y >= 1 && y <= 14 && x % 5 != 0)
                    color = Packed(static_cast<float>(x / 5) * 120.0f, 1, 1 - static_cast<float>(y) / 16);
                else if (icon == 1 && d <= 7.5f)
                    color = Packed(hue, std::min(1.0f, d / 7.5f), 1);
                else if (icon == 2 && x >= 1 && x <= 14 && y >= 1 && y <= 14)
                    color = Packed(0, static_cast<float>(x - 1) / 13, 1 - static_cast<float>(y - 1) / 13);
                else if (icon == 3 && d >= 5.5f && d <= 7.5f)
                    color = Packed(hue, 1, 1);
                else if (icon == 3 && x >= 5 && x <= 10 && y >= 5 && y <= 10)
                    color = Packed(0, static_cast<float>(x - 5) / 5, 1 - static_cast<float>(y - 5) / 5);
                bitmap.Canvas()->SetPixel(x, y, static_cast<TColor>(color));
            }
        }
        list->AddMasked(&bitmap, background);
    }
    return list;
}

// Paints the chooser's colour (alpha 0) into (6, 4)..(24, 18) of a phase's pixels.
void PaintColourOfChooser(std::uint32_t* pixels, int width, int height, std::uint32_t pixelColor)
{
    if (!pixels)
        return;
    // Limits the rectangle to the bitmap, so a picture smaller than 25 by 19 is not written past
    // its end.
    const int right = std::min(24, width - 1), bottom = std::min(18, height - 1);
    for (int y = 4; y <= bottom; ++y)
        for (int x = 6; x <= right; ++x)
            pixels[y * width + x] = pixelColor & 0xFFFFFF;
}

} // namespace

void InitColorSwatches()
{
    for (int i = 0; i < kCustomColorCount; ++i) {
        // Each row of eight has one hue, 60 degrees on from the row above. Its first four go from
        // black up to brightness 0.75, the other four from full colour down to saturation 0.25.
        // Swatch 10 is row 1, k 2: hue 60 at brightness 0.5.
        const int k = i % 8;
        const float hue = static_cast<float>(i / 8) * 60;
        g_customColors[i] = k < 4 ? Packed(hue, 1, static_cast<float>(k) * 0.25f)
                                  : Packed(hue, 1 - static_cast<float>(k - 4) * 0.25f, 1);
    }
}

const std::array<std::uint32_t, kCustomColorCount>& GetCustomColors()
{
    return g_customColors;
}

int GetLastColorPage()
{
    return g_lastPage;
}

GString HtmlColorText(std::uint32_t colorRef)
{
    // Swaps red and blue into the order of HTML: 0xAA33FF becomes "#FF33AA".
    const unsigned rgb = (colorRef & 255) << 16 | (colorRef & 0xFF00) | ((colorRef >> 16) & 255);
    char code[16];
    std::snprintf(code, sizeof code, "#%06X", rgb);
    return LoadGStr(49598) + " " + code;
}

// ---- Dialog -----------------------------------------------------------------------------------

// The six number fields (red, green, blue, hue, saturation, brightness) below the pages, each in a
// column of 42 pixels with its label above it and its unit, if any, right of it.
constexpr int kColorFieldLefts[6] = {8, 50, 92, 134, 176, 218};
constexpr int kColorFieldTop = 196;
constexpr int kColorFieldWidth = 28;

TMyColorDialog::TMyColorDialog(TComponent* owner) : DialogSkinForm(owner)
{
    BuildForm();
    const int maxima[6] = {255, 255, 255, 359, 100, 100};
    for (int i = 0; i < 6; ++i) {
        m_edits[i] = Place<TIntEdit>(this, kColorFieldLefts[i], kColorFieldTop, kColorFieldWidth, 21);
        m_edits[i]->SetMax(maxima[i]);
        m_edits[i]->SetTabOrder(i + 2);
        m_edits[i]->OnChange = [this, i](TObject*) {
            if (i < 3)
                ChannelEditChange(i);
            else
                HsbEditChange(i - 3);
        };
    }
    m_panels = {new THSBRGBPanel(m_sheets[0]), new TColorWheelPanel(m_sheets[1]), new TColorRectPanel(m_sheets[2]),
                new TColorCombinationPanel(m_sheets[3])};
    for (int page = 0; page < 4; ++page) {
        m_panels[page]->SetParent(m_sheets[page]);
        m_panels[page]->SetBounds(0, 0, 192, 140);
        m_panels[page]->OnChange = [this, page](TObject*) { PanelChange(page); };
    }
    SetCaption(LoadGStr(49477));
    const int labelIds[6] = {49960, 49549, 49338, 50083, 49972, 49555};
    for (int i = 0; i < 6; ++i)
        m_labels[i]->SetCaption(LoadRStr(labelIds[i]));
    m_groupBox1->SetCaption(LoadRStr(49197));
    m_colorBox->SetCaption(LoadRStr(49280));
    // A start value only: PickColor and the chooser set their own colour before RunModal, and
    // FormShow derives the triple and the display from it.
    CurrentColor = 0xAA33FF;
    for (TColorPanelBase* panel : m_panels)
        panel->SetDisplayTables(GetDisplayGammaTables());
    for (int i = 0; i < kCustomColorCount; ++i) {
        TShape* swatch = Place<TShape>(m_colorBox, (i % 8) * 18 + 14, (i / 8) * 18 + 20, 16, 16);
        // The Tag carries the swatch's unadjusted colour through dragging and closing; FormShow
        // fills in the brush.
        swatch->SetTag(static_cast<int>(g_customColors[i]));
        swatch->SetDragMode(dmAutomatic);
        swatch->OnDragOver = [](TObject*, TObject* source, int, int, TDragState, bool& accept) {
            accept = IsShape(source);
        };
        swatch->OnDragDrop = [this, swatch](TObject*, TObject* source, int, int) { SwatchDrop(swatch, source); };
        swatch->OnStartDrag = [this, swatch](TObject*) { TakeColorFrom(swatch); };
        // The drag starts only once the pointer moves; the press alone picks the colour already.
        swatch->OnMouseDown = [this, swatch](TObject*, TMouseButton button, TShiftState, int, int) {
            if (button == mbLeft)
                TakeColorFrom(swatch);
        };
        m_swatches[i] = swatch;
    }
    if (g_lastPage >= 0 && g_lastPage <= 3)
        m_pages->SetActivePage(m_sheets[g_lastPage]);
    m_ok = std::make_unique<GcButton>(nullptr);
    m_ok->SetCaption(LoadGStr(49860));
    m_ok->SetBounds(149, 238, 65, 25);
    m_ok->SetOnClick(new GFunctor1_void<TMyColorDialog, GcButton*>(this, &TMyColorDialog::OkClick));
    m_ok->SetParentWindow(this);
    m_cancel = std::make_unique<GcButton>(nullptr);
    m_cancel->SetCaption(LoadGStr(49185));
    m_cancel->SetBounds(229, 238, 65, 25);
    m_cancel->SetOnClick(new GFunctor1_void<TMyColorDialog, GcButton*>(this, &TMyColorDialog::CancelClick));
    m_cancel->SetParentWindow(this);
    OnShow = [this](TObject*) { FormShow(); };
    OnHide = [this](TObject*) { FormClose(); };
}

TMyColorDialog::~TMyColorDialog()
{
    // Hiding during destruction would otherwise run FormClose, which reads the swatches deleted
    // below.
    OnShow = nullptr;
    OnHide = nullptr;
    for (TShape*& swatch : m_swatches) {
        swatch->SetParent(nullptr);
        delete swatch;
        swatch = nullptr;
    }
    m_ok.reset();
    m_cancel.reset();
}

void TMyColorDialog::BuildForm()
{
    // The client area is 443 by 273 inside the skinned frame: beside the pages a column for each
    // of the six fields, wide enough for its label and its widest number ("255", "359", "100").
    SetClientAreaSize(443, 273);
    m_sheetIcons = MakeSheetIcons(this);
    // Tall enough that each page's panel (192 x 140) shows whole below the two rows of tabs.
    m_pages = Place<TPageControl>(this, 8, 4, 200, 172);
    m_pages->SetMultiLine(true);
    m_pages->SetTabWidth(32);
    m_pages->SetImages(m_sheetIcons);
    for (int page = 0; page < 4; ++page) {
        auto* sheet = new TTabSheet(m_pages);
        sheet->SetPageControl(m_pages);
        sheet->SetImageIndex(page);
        sheet->OnShow = [this, page](TObject*) { SheetShow(page); };
        m_sheets[page] = sheet;
    }
    for (int i = 0; i < 6; ++i)
        m_labels[i] = MakeLabel(this, "", kColorFieldLefts[i], kColorFieldTop - 16);
    // The units right of the hue, saturation and brightness fields.
    m_labels[6] = MakeLabel(this, "\xC2\xB0", kColorFieldLefts[3] + kColorFieldWidth + 2, kColorFieldTop + 4);
    m_labels[7] = MakeLabel(this, "%", kColorFieldLefts[4] + kColorFieldWidth + 2, kColorFieldTop + 4);
    m_labels[8] = MakeLabel(this, "%", kColorFieldLefts[5] + kColorFieldWidth + 2, kColorFieldTop + 4);
    m_groupBox1 = Place<TGroupBox>(this, 266, 4, 169, 85);
    m_color1 = Place<TShape>(m_groupBox1, 44, 18, 89, 33);
    m_color1->SetDragMode(dmAutomatic);
    m_color1->OnDragOver = [](TObject*, TObject* source, int, int, TDragState, bool& accept) {
        accept = IsShape(source);
    };
    m_color1->OnDragDrop = [this](TObject*, TObject* source, int, int) { TakeColorFrom(source); };
    m_htmlLabel = MakeLabel(m_groupBox1, "", 24, 62);
    m_colorBox = Place<TGroupBox>(this, 266, 96, 169, 137);
}

void TMyColorDialog::TripleFromColor()
{
    float r, g, b;
    UnpackRGB(CurrentColor, r, g, b);
    RgbToHsv(r, g, b, CurrentHSB[0], CurrentHSB[1], CurrentHSB[2]);
}

void TMyColorDialog::ColorFromTriple()
{
    // CurrentHSB is not recomputed from the result, so a hue survives while saturation or
    // brightness is 0 and the colour itself is grey or black.
    CurrentColor = Packed(CurrentHSB[0], CurrentHSB[1], CurrentHSB[2]);
}

void TMyColorDialog::SetAllPanels()
{
    for (TColorPanelBase* panel : m_panels)
        panel->SetHSB(CurrentHSB[0], CurrentHSB[1], CurrentHSB[2]);
}

void TMyColorDialog::ShowCurrentColor()
{
    m_color1->SetTag(static_cast<int>(CurrentColor));
    m_color1->Brush()->SetColor(static_cast<TColor>(Displayed(CurrentColor)));
    m_color1->Invalidate();
    m_htmlLabel->SetCaption(HtmlColorText(CurrentColor).c_str());
}

void TMyColorDialog::ShowValues()
{
    // TIntEdit's setter raises no OnChange, so filling the fields here does not start the edit
    // handlers again.
    m_edits[0]->SetPosition(static_cast<int>(CurrentColor & 255));
    m_edits[1]->SetPosition(static_cast<int>((CurrentColor >> 8) & 255));
    m_edits[2]->SetPosition(static_cast<int>((CurrentColor >> 16) & 255));
    // Hue 360 is shown as 0, since the field ends at 359.
    m_edits[3]->SetPosition(static_cast<int>(CurrentHSB[0]) % 360);
    // The conversion cuts off decimals: 0.575 shows as 57. HsbEditChange allows for that.
    m_edits[4]->SetPosition(static_cast<int>(CurrentHSB[1] * 100));
    m_edits[5]->SetPosition(static_cast<int>(CurrentHSB[2] * 100));
}

void TMyColorDialog::FormShow()
{
    TripleFromColor();
    SetAllPanels();
    for (TShape* swatch : m_swatches) {
        swatch->Brush()->SetColor(static_cast<TColor>(Displayed(static_cast<std::uint32_t>(swatch->Tag()))));
        swatch->Invalidate();
    }
    ShowCurrentColor();
    ShowValues();
}

void TMyColorDialog::FormClose()
{
    // The modal result is not asked for, so rearranged swatches and the page are kept after Cancel
    // too.
    g_lastPage = m_pages->ActivePageIndex();
    for (int i = 0; i < kCustomColorCount; ++i)
        g_customColors[i] = static_cast<std::uint32_t>(m_swatches[i]->Tag());
}

void TMyColorDialog::PanelChange(int page)
{
    // Only this panel holds the new triple now; the others receive it from SheetShow when their
    // page comes up.
    m_panels[page]->GetHSB(CurrentHSB[0], CurrentHSB[1], CurrentHSB[2]);
    ColorFromTriple();
    ShowCurrentColor();
    ShowValues();
}

void TMyColorDialog::SheetShow(int page)
{
    // The sheets have this handler from BuildForm on, before the constructor makes the panels, so
    // the slot may still be empty.
    if (m_panels[page])
        m_panels[page]->SetHSB(CurrentHSB[0], CurrentHSB[1], CurrentHSB[2]);
}

void TMyColorDialog::ChannelEditChange(int channel)
{
    TIntEdit* edit = m_edits[channel];
    if (!edit->Modified())
        return;
    const int shift = 8 * channel;
    // Clears the channel's byte and puts the number there: 128 for green (shift 8) turns 0xAA33FF
    // into 0xAA80FF.
    CurrentColor = (CurrentColor & ~(255u << shift)) | (static_cast<std::uint32_t>(edit->Position()) << shift);
    TripleFromColor();
    ShowCurrentColor();
    ShowValues();
    SetAllPanels();
}

void TMyColorDialog::HsbEditChange(int which)
{
    TIntEdit* edit = m_edits[3 + which];
    if (!edit->Modified())
        return;
    const float value = static_cast<float>(edit->Position());
    // The added half percent offsets the cutting in ShowValues: 57 becomes 0.575, which shows as
    // 57 again, where a plain 0.57 could fall to 56. For 100 the sum 1.005 is held at 1.
    CurrentHSB[which] = which == 0 ? value : std::min(1.0f, value * 0.01f + 0.005f);
    ColorFromTriple();
    ShowCurrentColor();
    ShowValues();
    SetAllPanels();
}

void TMyColorDialog::TakeColorFrom(TObject* source)
{
    if (!IsShape(source))
        return;
    // The brush would not do here, since its colour has gone through the display tables.
    CurrentColor = static_cast<std::uint32_t>(static_cast<TShape*>(source)->Tag());
    TripleFromColor();
    SetAllPanels();
    ShowCurrentColor();
    ShowValues();
}

void TMyColorDialog::SwatchDrop(TShape* swatch, TObject* source)
{
    if (!IsShape(source))
        return;
    auto* shape = static_cast<TShape*>(source);
    swatch->SetTag(shape->Tag());
    // The source's brush is already adjusted for the display, so it is copied as it is; Displayed
    // would apply the tables twice. CurrentColor is not touched by a drop on a swatch.
    swatch->Brush()->SetColor(shape->Brush()->Color());
    swatch->Invalidate();
}

void TMyColorDialog::OkClick(GcButton*)
{
    SetModalResult(1);
}

void TMyColorDialog::CancelClick(GcButton*)
{
    SetModalResult(2);
}

std::uint32_t PickColor(std::uint32_t pixelColor)
{
    // Exchanges the first and third byte and drops the fourth, so the same function serves both
    // ways: 0xFFFF33AA gives 0xAA33FF, and that gives 0xFF33AA.
    const auto swap = [](std::uint32_t c) { return (c & 255) << 16 | (c & 0xFF00) | ((c >> 16) & 255); };
    TMyColorDialog dialog(nullptr);
    dialog.CurrentColor = swap(pixelColor);
    // Cancel gives the caller's value back with its own alpha; OK gives an opaque colour.
    if (dialog.RunModal() != 1)
        return pixelColor;
    return swap(dialog.CurrentColor) | 0xFF000000u;
}

// ---- Chooser ----------------------------------------------------------------------------------

CtColorChooser::CtColorChooser(GcContainer* owner, GSkin* skin) : GcButton(owner)
{
    // SetColor paints into and replaces the pictures, so the chooser works on its own set of
    // phases. Without a skin or such an entry m_phases stays null, and SetColor only stores the
    // colour and repaints.
    if (GButtonPhases* phases = skin ? skin->GetButtonPhases("Color") : nullptr) {
        m_phases = std::make_unique<GButtonPhases>(*phases);
        SetPhases(m_phases.get());
    }
    SetOnClick(new GFunctor1_void<CtColorChooser, GcButton*>(this, &CtColorChooser::ChooseColor));
}

CtColorChooser::~CtColorChooser() = default;

void CtColorChooser::SetColor(std::uint32_t pixelColor)
{
    m_color = pixelColor;
    for (int phase = 0; m_phases && phase < GButtonPhases::kPhaseCount; ++phase) {
        GBitmap* bitmap = m_phases->GetPhase(phase);
        if (!bitmap)
            continue;
        if (bitmap->IsPending()) {
            // A phase whose skin picture is not decoded yet gets the colour with its pixels: the
            // start does not decode the skin for a button not drawn yet.
            std::shared_ptr<GBitmap>& unpainted = m_unpainted[static_cast<std::size_t>(phase)];
            // Kept from the first call on, so a second colour set before decoding starts from the
            // plain picture again and not from a bitmap that already wraps the last colour.
            if (!unpainted)
                unpainted = std::make_shared<GBitmap>(*bitmap);
            // The lambda shares ownership of the plain picture, which therefore lasts even if
            // m_unpainted is reset. The new bitmap is made in the same size, so the copy fits.
            const auto paint = [unpainted, pixelColor](std::uint32_t* pixels, int width, int height) {
                if (const std::uint32_t* from = unpainted->GetPixels())
                    std::copy_n(from, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), pixels);
                PaintColourOfChooser(pixels, width, height, pixelColor);
            };
            m_phases->SetPhase(phase, new GBitmap(bitmap->GetWidth(), bitmap->GetHeight(), paint));
            continue;
        }
        // Once the pixels exist they are painted in place; a later colour covers the same
        // rectangle, so no plain copy is needed.
        m_unpainted[static_cast<std::size_t>(phase)].reset();
        PaintColourOfChooser(bitmap->GetPixels(), bitmap->GetWidth(), bitmap->GetHeight(), pixelColor);
    }
    Repaint();
}

void CtColorChooser::SetOnChange(ChangeCallback* callback)
{
    // Takes ownership: the previous callback is deleted, and null leaves none.
    m_onChange.reset(callback);
}

void CtColorChooser::ChooseColor(GcButton*)
{
    const auto swap = [](std::uint32_t c) { return (c & 255) << 16 | (c & 0xFF00) | ((c >> 16) & 255); };
    {
        // The enclosing block destroys the dialog before the callback runs, so its controls are
        // gone by the time the owner reacts.
        TMyColorDialog dialog(nullptr);
        dialog.CurrentColor = swap(m_color);
        if (dialog.RunModal() == 1)
            SetColor(swap(dialog.CurrentColor));
    }
    if (m_onChange)
        (*m_onChange)(this);
}
