// Screenshots for review, from the presented images: knobs (300 degrees and a full turn), peak
// meters (bars with peak markers, the analog needle), the point field with points and its info
// box, the colour table with its cross-hair, and a skinned dialog in designer mode beside its
// property window.
#include "KVDesignerTest.h"
#include "tests/support/ScreenshotChecks.h"
#include "tests/support/Screenshots.h"

#include "kvgui/Dialogs/KVBeautyDialogDesignerInfo.h"
#include "kvgui/Dialogs/KVBeautyDialogDesignerMode.h"
#include "kvgui/Controls/KVFarbTafelCtrl.h"
#include "kvgui/Controls/KVKnob.h"
#include "kvgui/Controls/KVPeakMeterCtrl.h"
#include "kvgui/Controls/KVPointField.h"

#include <cmath>
#include <cstring>

namespace {

// A round knob face: a grey disc with a rim on magenta.
std::unique_ptr<CKV_DIB> DialKnobFace(int size)
{
    auto dib = kvtest::Solid(size, size, RGB(255, 0, 255));
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
            if (d > r - 1)
                continue;
            BYTE* p = dib->RowPointer(y) + x * 3;
            const BYTE v = d > r - 4 ? 40 : static_cast<BYTE>(90 + 60 * (1.0 - d / r));
            p[0] = p[1] = p[2] = v;
        }
    return dib;
}

// A colour table: hue across, brightness up.
std::unique_ptr<CKV_DIB> DialColourTable(int width, int height)
{
    auto dib = kvtest::Solid(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = dib->RowPointer(y) + x * 3;
            p[2] = static_cast<BYTE>(255 * x / width);
            p[1] = static_cast<BYTE>(255 - 255 * y / height);
            p[0] = static_cast<BYTE>(128 + 127 * (x + y) / (width + height));
        }
    return dib;
}

using namespace kvdlgtest;
using DialControlsScreenshot = DesignerTest;

TEST_F(DialControlsScreenshot, KnobsMetersPointFieldAndColourTable)
{
    kvtest::ParentWindow parent;
    ASSERT_TRUE(parent.Make(20, 20, 640, 300));
    auto face = DialKnobFace(64);
    CKV_Knob k300, k360;
    ASSERT_TRUE(k300.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 74, 74}, &parent, 1));
    k300.Init(1, 100, 50, face.get(), 80, &parent, KVK_TRANSPARENT, RECT{0, 0, 64, 64});
    ASSERT_TRUE(k360.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 90, 74, 154}, &parent, 2));
    k360.Init(2, 100, 50, face.get(), 30, &parent, KVK_TRANSPARENT | KVK_360DEGREES, RECT{0, 0, 64, 64});
    k360.SetColors(RGB(255, 200, 0), RGB(160, 160, 160));

    auto back = kvtest::Solid(140, 200, RGB(25, 30, 40));
    auto lit = DialColourTable(140, 200);
    CKV_PeakMeterCtrl bars, needle;
    ASSERT_TRUE(bars.Create("", WS_CHILD | WS_VISIBLE, RECT{90, 10, 230, 210}, &parent, 3));
    ASSERT_TRUE(bars.Init(3, 1.0f, back.get(), lit.get(), KVP_DRAWPEAKMAX | KVP_DRAWSEPARATION, RECT{0, 0, 140, 200}));
    bars.SetBars(14, 8, 2, 0, RGB(10, 10, 10));
    const CKV_PeakMeterCtrl::ColourEntry table[] = {{RGB(0, 255, 0), 120}, {RGB(255, 200, 0), 170}};
    bars.SetColorTable(table, 2);
    bars.SetPeakStyle(RGB(255, 0, 0), 4, 1);
    for (int i = 0; i < 14; ++i)
        bars.SetBarValue(i, 0.2f + 0.055f * static_cast<float>(i));
    for (int i = 0; i < 14; ++i)
        bars.SetBarValue(i, 0.1f + 0.03f * static_cast<float>(i)); // the markers stay at the peaks
    bars.FallOff();
    auto dial = kvtest::Solid(160, 90, RGB(235, 225, 190));
    ASSERT_TRUE(needle.Create("", WS_CHILD | WS_VISIBLE, RECT{90, 220, 250, 290}, &parent, 4));
    ASSERT_TRUE(needle.Init(4, 1000.0f, dial.get(), dial.get(), KVP_VOLTMETER, RECT{0, 0, 160, 70}));
    needle.SetNeedleValue(300.0f);

    CKV_PointField field;
    ASSERT_TRUE(field.Create("", WS_CHILD | WS_VISIBLE, RECT{260, 10, 460, 210}, &parent, 5));
    field.SetPlotRect(RECT{0, 0, 200, 200});
    field.SetBackgroundColour(RGB(30, 40, 60));
    auto dot = kvtest::Solid(9, 9, RGB(250, 200, 40));
    field.SetPictures({dot.get()}, {POINT{4, 4}});
    std::vector<PointFieldPoint> points;
    for (int i = 0; i < 5; ++i) {
        PointFieldPoint p;
        p.x = 10 + 20 * i;
        p.y = 20 + 15 * i;
        p.picture = 1;
        std::snprintf(p.texts[0].data(), p.texts[0].size(), "point %d", i + 1);
        std::snprintf(p.texts[1].data(), p.texts[1].size(), "x %d", 10 + 20 * i);
        std::snprintf(p.texts[3].data(), p.texts[3].size(), "y %d", 20 + 15 * i);
        p.picked = i == 3;
        points.push_back(p);
    }
    field.SetPoints(points);
    field.EnableInfoBox(true);
    field.SetInfoColours(RGB(255, 255, 220), RGB(0, 0, 0));

    auto colours = DialColourTable(160, 160);
    CKV_FarbTafelCtrl picker;
    FarbTafelTemplate t;
    t.options = KVFTC_OPTION_CREATE | KVFTC_OPTION_INIT;
    t.rect = RECT{470, 10, 630, 170};
    t.parent = parent.GetSafeHwnd();
    t.id = 6;
    t.style = WS_CHILD | WS_VISIBLE;
    t.backgroundDib = colours.get();
    t.placement = RECT{0, 0, 160, 160};
    ASSERT_TRUE(picker.ApplyTemplate(&t));
    picker.SetValues(180, 90);

    QRect area;
    const QImage shot = lwtest::ComposeTopLevels({parent.GetSafeHwnd()}, &area);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "kvgui-knob-meter-pointfield-colourtable.png"));
    auto rectOf = [&](CWnd& control) { return lwtest::WindowRectIn(control.GetSafeHwnd(), area.topLeft()); };

    // The knobs: the grey face, with the plain knob's light pointer and the full-turn knob's
    // pointer in its own colour.
    auto grey = [](QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 90 && qRed(p) <= 150; };
    for (CKV_Knob* knob : {&k300, &k360})
        EXPECT_GT(lwtest::CountPixels(shot, rectOf(*knob), grey), 1500) << "a knob's face";
    EXPECT_GT(lwtest::CountPixels(shot, rectOf(k300), [](QRgb p) { return qGray(p) > 220; }), 15) << "its pointer";
    EXPECT_GT(lwtest::CountColour(shot, rectOf(k360), qRgb(255, 200, 0), 40), 10) << "the coloured pointer";

    // The bar meter: lit bars rising from left to right over the dark back picture.
    const QRect meter = rectOf(bars);
    auto shining = [](QRgb p) { return !lwtest::NearColour(p, qRgb(25, 30, 40), 12) && qGray(p) > 30; };
    auto litHeight = [&](int bar) {
        const int x = meter.left() + bar * meter.width() / 14 + meter.width() / 28;
        return lwtest::CountPixels(shot, QRect(x, meter.top(), 1, meter.height()), shining);
    };
    EXPECT_GT(litHeight(0), 10);
    EXPECT_GT(litHeight(13), litHeight(0) + 100);
    EXPECT_GT(litHeight(13), litHeight(6));
    // The needle meter: a needle over the dial.
    const QRect dialRect = rectOf(needle);
    const int dialArea = dialRect.width() * dialRect.height();
    const int onDial = lwtest::CountColour(shot, dialRect, qRgb(235, 225, 190), 30);
    EXPECT_GT(onDial, dialArea / 2) << "the dial";
    EXPECT_GT(dialArea - onDial, 20) << "the needle";
    EXPECT_LT(dialArea - onDial, dialArea / 4) << "only the needle";
    // The point field: five dots and the picked point's info box with its texts.
    const QRect plot = rectOf(field);
    EXPECT_GT(lwtest::CountColour(shot, plot, qRgb(250, 200, 40), 10), 5 * 60) << "the points";
    EXPECT_GT(lwtest::CountColour(shot, plot, qRgb(255, 255, 220), 4), 300) << "the info box";
    EXPECT_GT(lwtest::CountDark(shot, plot, 60), 25) << "the info box's texts";
    // The colour table: its many colours and the black cross-hair.
    const QRect colourTable = rectOf(picker);
    EXPECT_GT(lwtest::ColourCount(shot, colourTable), 64);
    EXPECT_GT(lwtest::CountDark(shot, colourTable, 40), 4) << "the cross-hair";
}

TEST_F(DialControlsScreenshot, DesignerModeBesideItsPropertyWindow)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(40, 40, 300, 200));
    ASSERT_TRUE(dialog.AddControlName("IDC_BTN_LED", kLedId, nullptr, nullptr));
    ASSERT_TRUE(Load(dialog, "[dialog]\ncontrolTemplateFile=t.ini\nname=Main\ntext=Skinned\nposition=0,0,300,200\n"
                             "[LABEL]\ncreate=create\ntype=CKV_Static\ntemplate=stat\nposition=10,20,110,40\n"
                             "style=WS_CHILD|WS_VISIBLE\ntext=label\n"
                             "[IDC_BTN_LED]\ncreate=subclass\ntype=CKV_UniButton\ntemplate=btn\n"
                             "position=20,60,80,80\n"
                             "[FADER]\ncreate=create\ntype=CKV_Fader\ntemplate=fad\nposition=10,110,210,130\n"
                             "style=WS_CHILD|WS_VISIBLE\n"));
    dialog.SetDesignerMode(true);
    ASSERT_TRUE(dialog.SetFocusedControl(dialog.FindControlInfo("LABEL")));
    CKV_BeautyDialogDesignerInfo* info = dialog.GetPropertyWindow();
    ASSERT_NE(info, nullptr);
    QRect area;
    const QImage shot = lwtest::ComposeTopLevels({dialog.GetSafeHwnd(), info->GetSafeHwnd()}, &area);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "kvgui-designer-mode.png"));

    // Every control stands in a frame with handles at its corners, drawn over the dialog: the
    // focused label's in the focus colour, the others' in the plain frame colour.
    POINT client{0, 0};
    ::ClientToScreen(dialog.GetSafeHwnd(), &client);
    const auto inShot = [&](int left, int top, int right, int bottom) {
        return QRect(client.x - area.left() + left, client.y - area.top() + top, right - left, bottom - top);
    };
    const auto rgbOf = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
    const struct {
        const char* name;
        QRect rect;
        COLORREF colour;
    } frames[] = {
        {"the focused label", inShot(10, 20, 110, 40), CKV_BeautyDialogDesignerMode::kFocusedFrame},
        {"the button", inShot(20, 60, 80, 80), CKV_BeautyDialogDesignerMode::kFrame},
        {"the fader", inShot(10, 110, 210, 130), CKV_BeautyDialogDesignerMode::kFrame},
    };
    for (const auto& frame : frames) {
        const int perimeter = 2 * (frame.rect.width() + frame.rect.height()) - 4;
        EXPECT_GE(lwtest::CountColour(shot, frame.rect, rgbOf(frame.colour), 12), perimeter) << frame.name;
        // The frame lies on the control's edge: its middle shows none of it.
        EXPECT_EQ(lwtest::CountColour(shot, frame.rect.adjusted(5, 5, -5, -5), rgbOf(frame.colour), 12), 0)
            << frame.name;
    }
    // The property window lists the focused control's properties: a column of names and their
    // values, in dark text on the list's ground.
    const QRect list = lwtest::WindowRectIn(::GetDlgItem(info->GetSafeHwnd(), KVDI_LIST_ID), area.topLeft());
    ASSERT_FALSE(list.isEmpty());
    EXPECT_GT(lwtest::CountDark(shot, list), 20 * 15) << "the property list's texts";
    dialog.SetDesignerMode(false);
    dialog.DestroyWindow();
}

} // namespace
