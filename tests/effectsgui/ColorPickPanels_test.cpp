// The panels of colour balance, colorize and colour gradient on their real effects: the linked
// channels and the range switch of the balance, the colours and gradients picked through the
// effect host, and the glyphs drawn through the display tables.
#include "tests/effectsgui/EffectPanelTestSupport.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "document/Gradient.h"
#include "effects/FxColorBalance.h"
#include "effects/FxColorGradient.h"
#include "effects/FxColorize.h"
#include "kit/GcCheckBox.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"

namespace {

// A gradient whose colour at pos is red pos, green 255 - pos, blue 7, half transparent.
class PickPanelGradient : public GradientBase {
public:
    std::uint32_t ColorAt(int from, int to, int pos) const override
    {
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 255);
        const auto p = static_cast<std::uint32_t>(pos);
        return 0x80000000u | (7u << 16) | ((255u - p) << 8) | p;
    }
};

// Display tables that tell the channels apart: red halves, green inverts, blue adds 10.
std::array<std::uint8_t, 768> PickPanelDisplayTables()
{
    std::array<std::uint8_t, 768> t{};
    for (int i = 0; i < 256; ++i) {
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 2);
        t[static_cast<std::size_t>(256 + i)] = static_cast<std::uint8_t>(255 - i);
        t[static_cast<std::size_t>(512 + i)] = static_cast<std::uint8_t>(std::min(255, i + 10));
    }
    return t;
}

std::uint32_t GlyphPixel(TBitmap* glyph, int x, int y)
{
    return static_cast<std::uint32_t>(glyph->Canvas()->Pixel(x, y)) & 0xFFFFFFu;
}

class ColorPickPanelsTest : public ColorEffectPanelTest {
protected:
    struct Shifts {
        int red, green, blue;
        bool operator==(const Shifts& o) const { return red == o.red && green == o.green && blue == o.blue; }
    };
    Shifts RangeShifts(const char* range) const
    {
        const std::string r(range);
        return Shifts{Int((r + "Red").c_str()), Int((r + "Green").c_str()), Int((r + "Blue").c_str())};
    }
    static Shifts Shown(TFxColorBalanceDlg& dlg)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dlg.bars[c]->Position(), dlg.edits[c]->Position()) << "bar and edit of channel " << c;
        return Shifts{dlg.bars[0]->Position(), dlg.bars[1]->Position(), dlg.bars[2]->Position()};
    }
};

TEST_F(ColorPickPanelsTest, ColourBalanceLinkedMovesSpreadToTheOtherChannelsOfTheRangeShown)
{
    auto& dlg = Make<FxColorBalance, TFxColorBalanceDlg>();
    EXPECT_EQ(dlg.ClientHeight(), 290);
    EXPECT_EQ(std::string(dlg.Label1->Caption().c_str()), "Cyaan - Rood:");
    EXPECT_EQ(std::string(dlg.Label2->Caption().c_str()), "Magenta - Groen:");
    EXPECT_EQ(std::string(dlg.Label3->Caption().c_str()), "Geel - Blauw");
    ASSERT_NE(dlg.LinkBox(), nullptr);
    EXPECT_FALSE(dlg.LinkBox()->IsChecked()) << "the link starts off";
    EXPECT_TRUE(dlg.ShadowRadio->Checked());

    // Unlinked: each control stores its own channel of the shadows, one notice each.
    const struct {
        const char* name;
        std::function<void()> act;
        Shifts low;
    } unlinked[] = {
        {"red bar one step", [&] { Key(dlg.bars[0], VK_RIGHT); }, {1, 0, 0}},
        {"blue edit typed", [&] { Type(dlg.edits[2], "95"); }, {1, 0, 95}},
        {"green bar to its start", [&] { Key(dlg.bars[1], VK_HOME); }, {1, -100, 95}},
        {"green edit typed", [&] { Type(dlg.edits[1], "0"); }, {1, 0, 95}},
        {"program text in an edit", [&] { dlg.edits[0]->SetText("50"); }, {1, 0, 95}},
    };
    for (const auto& row : unlinked) {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_EQ(RangeShifts("Low"), row.low);
    }

    // Linked: ten steps of red move green and blue along, blue stopping at 100; one notice a step.
    ClickMiddle(dlg.LinkBox()->GetCheckBox());
    ASSERT_TRUE(dlg.LinkBox()->IsChecked());
    std::size_t notices = Notices();
    for (int step = 0; step < 9; ++step)
        Key(dlg.bars[0], VK_RIGHT);
    EXPECT_EQ(Notices(), notices + 9);
    EXPECT_EQ(RangeShifts("Low"), (Shifts{10, 9, 100}));
    EXPECT_EQ(Shown(dlg), (Shifts{10, 9, 100}));
    EXPECT_EQ(RangeShifts("Med"), (Shifts{0, 0, 0}));
    // A typed value spreads its difference the same way.
    Type(dlg.edits[1], "-1");
    EXPECT_EQ(RangeShifts("Low"), (Shifts{0, -1, 90}));

    // Switching the range with the link on shows that range, stores nothing, tells nobody.
    notices = Notices();
    GParamSet before = Params();
    ClickMiddle(dlg.MediumRadio);
    EXPECT_EQ(Shown(dlg), (Shifts{0, 0, 0}));
    EXPECT_TRUE(Params().IsEqual(before));
    EXPECT_EQ(Notices(), notices);
    Key(dlg.bars[2], VK_END);
    EXPECT_EQ(RangeShifts("Med"), (Shifts{100, 100, 100})) << "linked, stored in the midtones";
    EXPECT_EQ(RangeShifts("Low"), (Shifts{0, -1, 90}));
    ClickMiddle(dlg.LinkBox()->GetCheckBox());
    before = Params();
    notices = Notices();
    ClickMiddle(dlg.ShadowRadio);
    EXPECT_EQ(Shown(dlg), (Shifts{0, -1, 90}));
    ClickMiddle(dlg.LightsRadio);
    EXPECT_EQ(Shown(dlg), (Shifts{0, 0, 0}));
    EXPECT_TRUE(Params().IsEqual(before));
    EXPECT_EQ(Notices(), notices);

    // KeepLum: one notice.
    ClickMiddle(dlg.BrightBox);
    EXPECT_TRUE(Bool("KeepLum"));
    EXPECT_EQ(Notices(), notices + 1);

    // A reload with the link on spreads nothing into the range shown.
    ClickMiddle(dlg.LinkBox()->GetCheckBox());
    ASSERT_TRUE(dlg.LinkBox()->IsChecked());
    GParamSet set = Params();
    set.SetInt("HighRed", 40);
    notices = Notices();
    Load(set);
    EXPECT_EQ(RangeShifts("High"), (Shifts{40, 0, 0}));
    EXPECT_EQ(Shown(dlg), (Shifts{40, 0, 0}));
    EXPECT_EQ(Notices(), notices);
}

TEST_F(ColorPickPanelsTest, ColorizePicksThroughTheHostAndShowsTheDisplayedColour)
{
    const std::array<std::uint8_t, 768> tables = PickPanelDisplayTables();
    host.displayTables = tables.data();
    auto& dlg = Make<FxColorize, TFxColorizeDlg>();
    EXPECT_EQ(dlg.ClientWidth(), 210);
    EXPECT_EQ(dlg.ClientHeight(), 46);
    EXPECT_EQ(std::string(dlg.Label1->Caption().c_str()), "Kleur:");
    effect->UpdatePanel();
    // 0x80503C shown as red 64, green 175, blue 70; the screen takes 0x00BBGGRR.
    EXPECT_EQ(GlyphPixel(dlg.ColorButton->Glyph(), 3, 2), 0x46AF40u);
    EXPECT_EQ(GlyphPixel(dlg.ColorButton->Glyph(), 21, 14), 0x46AF40u);

    // Cancelled: nothing changes. Confirmed: the colour with its top byte set, one notice.
    host.colorDialogOk = false;
    ClickMiddle(dlg.ColorButton);
    ASSERT_EQ(host.colorDialogs.size(), 1u);
    EXPECT_EQ(host.colorDialogs[0], 0x3C5080u) << "the dialog starts on the colour, in 0x00BBGGRR";
    EXPECT_EQ(Int("Color"), 0x80503C);
    EXPECT_TRUE(host.changedEffects.empty());
    host.colorDialogOk = true;
    host.colorAnswer = 0x102030u;
    ClickMiddle(dlg.ColorButton);
    EXPECT_EQ(static_cast<std::uint32_t>(Int("Color")), 0xFF302010u);
    EXPECT_EQ(Notices(), 1u);
    EXPECT_EQ(GlyphPixel(dlg.ColorButton->Glyph(), 3, 2), 0x1ADF18u);
}

TEST_F(ColorPickPanelsTest, ColourGradientGlyphShowsTheMapOverTheCheckerboardAndPicksThroughTheHost)
{
    const std::array<std::uint8_t, 768> tables = PickPanelDisplayTables();
    host.displayTables = tables.data();
    auto& dlg = Make<FxColorGradient, TFxColorGradientDlg>();
    auto& fx = dynamic_cast<FxColorGradient&>(*effect);
    EXPECT_EQ(dlg.ClientWidth(), 208);
    EXPECT_EQ(dlg.ClientHeight(), 121);
    TBitmap* glyph = dlg.GradientButton->Glyph();
    ASSERT_EQ(glyph->GetWidth(), 128);
    ASSERT_EQ(glyph->GetHeight(), 16);
    EXPECT_EQ(TFxColorGradientDlg::EntryOfColumn(0), 0);
    EXPECT_EQ(TFxColorGradientDlg::EntryOfColumn(1), 2);
    EXPECT_EQ(TFxColorGradientDlg::EntryOfColumn(127), 255) << "both ends of the map appear";

    // Entry 0 wholly transparent, entry 2 half, entry 255 opaque (red 200, green 100, blue 50).
    ColorGradientParams p = fx.Values();
    p.map[0] = 0xFF000000u | 0x0A1428u;
    p.map[16] = 0xFF000000u;
    p.map[2] = (128u << 24) | (50u << 16) | (100u << 8) | 200u;
    p.map[255] = (50u << 16) | (100u << 8) | 200u;
    fx.SetValues(p);
    effect->UpdatePanel();
    const auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return (b << 16) | (g << 8) | r; };
    const struct {
        int x, y;
        std::uint32_t expected;
        const char* what;
    } pixels[] = {
        {0, 0, rgb(255, 255, 255), "transparent over the white square of the upper half"},
        {0, 8, rgb(136, 136, 136), "the lower half in the opposite phase"},
        {8, 0, rgb(136, 136, 136), "the next square"},
        {8, 8, rgb(255, 255, 255), "the next square of the lower half"},
        {1, 0, rgb((127 * 100 + 255 * 128) / 255, (127 * 155 + 255 * 128) / 255, (127 * 60 + 255 * 128) / 255),
         "half transparent: the display-mapped colour mixed with the checker"},
        {127, 3, rgb(100, 155, 60), "opaque: the display-mapped colour"},
        {0, 15, static_cast<std::uint32_t>(ColorToRGB(clBtnFace)) & 0xFFFFFFu, "the button face"},
    };
    for (const auto& px : pixels) {
        SCOPED_TRACE(px.what);
        EXPECT_EQ(GlyphPixel(glyph, px.x, px.y), px.expected);
    }

    // A cancelled choice changes nothing; a gradient fills the whole map, with one notice.
    ClickMiddle(dlg.GradientButton);
    EXPECT_EQ(host.gradientDialogs, 1);
    EXPECT_EQ(fx.Values().map[2], p.map[2]);
    EXPECT_TRUE(host.changedEffects.empty());
    PickPanelGradient gradient;
    host.gradientAnswer = &gradient;
    ClickMiddle(dlg.GradientButton);
    EXPECT_EQ(Notices(), 1u);
    const ColorGradientParams picked = fx.Values();
    for (int i : {0, 1, 128, 255})
        EXPECT_EQ(picked.map[static_cast<std::size_t>(i)], gradient.ColorAt(0, 255, i)) << i;

    // Reverse and the mode list.
    ClickMiddle(dlg.ReverseBox);
    EXPECT_TRUE(Bool("Reverse"));
    EXPECT_EQ(Notices(), 2u);
    ASSERT_EQ(dlg.ModeBox->Items()->Count(), 6);
    EXPECT_EQ(std::string(dlg.ModeBox->Items()->Strings(1).c_str()), "Kleur schaduw");
    Key(dlg.ModeBox, VK_DOWN);
    EXPECT_EQ(Int("Mode"), 1);
    EXPECT_EQ(Notices(), 3u);
    // A reload shows the record and tells nobody.
    GParamSet set = Params();
    set.SetInt("Mode", 4);
    set.SetBool("Reverse", false);
    Load(set);
    EXPECT_EQ(dlg.ModeBox->ItemIndex(), 4);
    EXPECT_FALSE(dlg.ReverseBox->Checked());
    EXPECT_EQ(Notices(), 3u);
}

} // namespace
