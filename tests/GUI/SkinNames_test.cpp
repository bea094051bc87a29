// Every piece the program looks up by name in its skins, with the skin that holds it and, where the
// callers rely on it, its size. The list is checked against the authored skins, so a renamed or
// lost piece, or a picture that no longer holds a piece's rectangle, is found here.
#include "kit/GButtonPhases.h"
#include "kit/GFormSkin.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum class Skin { Controls, MainForm, PictureForm, Icons, Tutor, Browser, MainTb, MainTbButtons, ToolParamsTb, ToolsTb, ToolsTbButtons };
enum class Kind { Phases, Border, Snippet, Value };

struct Name {
    Skin skin;
    Kind kind;
    const char* name;
    int width;  // 0: any
    int height; // 0: any
};

// Buttons of the main window's top tool bars, the level and tone-curve dialogs.
constexpr const char* kMainButtons[] = {"New", "Open", "FileBrowser", "Save", "Print", "Undo", "Redo", "PicBrowser",
                                        "LayerWin", "OneClick", "FxBrCtr", "FxGamma", "FxRGB", "AutoContrast",
                                        "AutoColor", "WhiteBalance", "Warp", "Pennora", "FxBrowser", "Zoom100",
                                        "ZoomFit"};
// Every tool's picture (named as the tool) on the tools tool bar and the tool-parameter bar, the
// buttons of the object, selection-shape, lasso and zoom panels, and the colour chooser.
constexpr const char* kToolButtons[] = {
    "Mover", "Zoom", "SelRect", "SelEllipse", "SelLasso", "SelMagnLasso", "SelPaint", "MagicWand", "Crop",
    "Horizon", "Text", "Gradient", "Paint", "Pen", "Pipette", "RedEyes", "Smooth", "Sharpen", "Clone",
    "FloodFill", "WhiteBalance", "ObjectScale", "ObjectRotate", "ObjectSkew", "ObjectDeformation",
    "ObjectPerspective", "ObjectRotate90Left", "ObjectRotate90Right", "ObjectRotate180", "ObjectMirrorHorz",
    "ObjectMirrorVert", "ObjectRotateLeft", "ObjectRotateRight", "KeepAspectRatio", "ObjectOrderOneUp",
    "ObjectOrderOneDown", "Zoom100", "WholePic"};
// The tool-parameter bar's own buttons: selection combination, brush window, session, text style.
constexpr const char* kParamButtons[] = {"SelNew", "SelAdd", "SelSub", "BrushDlg", "Ok", "Cancel", "Bold", "Italic",
                                         "Underline", "Strikeout", "TextAlignLeft", "TextAlignCenter",
                                         "TextAlignRight"};
constexpr const char* kBrowserButtons[] = {"ParentFolder", "Update", "Search", "Open", "Print", "SlideShow", "Copy",
                                           "Move", "Delete", "Rename", "View", "Sort", "Filter", "Preferences"};
// Glyphs of the print layout's and the effect window's buttons.
constexpr const char* kIconGlyphs[] = {"Printer", "Tool", "Exit", "ArrowsRight", "Picture", "PaintBrush", "ArrowsUp", "TrashCan"};

const Name kFixedNames[] = {
    // The classic button and the edit frame.
    {Skin::Controls, Kind::Phases, "BtnTopLeft", 4, 4},
    {Skin::Controls, Kind::Phases, "BtnTopRight", 4, 4},
    {Skin::Controls, Kind::Phases, "BtnBottomLeft", 4, 4},
    {Skin::Controls, Kind::Phases, "BtnBottomRight", 4, 4},
    {Skin::Controls, Kind::Phases, "BtnGrdLeft", 4, 1},
    {Skin::Controls, Kind::Phases, "BtnGrdTop", 1, 2},
    {Skin::Controls, Kind::Phases, "BtnGrdRight", 4, 1},
    {Skin::Controls, Kind::Phases, "BtnGrdBottom", 1, 2},
    {Skin::Controls, Kind::Phases, "NeSoloLeft", 3, 23},
    {Skin::Controls, Kind::Phases, "NeSoloRight", 3, 23},
    {Skin::Controls, Kind::Phases, "NeSoloGrdTop", 1, 3},
    {Skin::Controls, Kind::Phases, "NeSoloGrdBottom", 1, 3},
    // The picture window's foreground switch.
    {Skin::Controls, Kind::Phases, "Foreground", 0, 0},
    // The about box's logo.
    {Skin::MainForm, Kind::Snippet, "Logo", 48, 48},
    // The tutor's snap panels and brush buttons.
    {Skin::Tutor, Kind::Snippet, "SnapClosed", 279, 23},
    {Skin::Tutor, Kind::Snippet, "SnapMouseOver", 279, 23},
    {Skin::Tutor, Kind::Snippet, "SnapOpen", 279, 23},
    {Skin::Tutor, Kind::Phases, "BrushButton1", 21, 27},
    {Skin::Tutor, Kind::Phases, "BrushButton2", 21, 27},
    {Skin::Tutor, Kind::Phases, "BrushButton3", 21, 27},
    {Skin::Tutor, Kind::Phases, "BrushButton4", 21, 27},
    // The effect window's buttons.
    {Skin::Icons, Kind::Phases, "FastPreview", 0, 0},
    {Skin::Icons, Kind::Phases, "ResetParams", 0, 0},
    {Skin::Icons, Kind::Phases, "PaintBrush", 0, 0},
    // The colour chooser fills 6,4 to 24,18 of each phase.
    {Skin::ToolsTbButtons, Kind::Phases, "Color", 0, 0},
    // The tool-parameter bar's divider.
    {Skin::ToolParamsTb, Kind::Snippet, "HorzDivider", 0, 0},
};

// What a tool bar skin must hold for both orientations.
const char* const kBarSnippets[] = {"LeftEnd", "RightEnd", "HorzDivider", "HorzGradient",
                                    "TopEnd", "BottomEnd", "VertDivider", "VertGradient"};
const char* const kBarValues[] = {"Height", "Width", "ButtonOffsetX"};

GSkin* SkinOf(Skin skin)
{
    SkinSrv& s = ProgramSkins();
    switch (skin) {
    case Skin::Controls: return s.GetControlsSkin();
    case Skin::MainForm: return s.GetMainFormSkin();
    case Skin::PictureForm: return s.GetPictureFormSkin();
    case Skin::Icons: return s.GetIconsSkin();
    case Skin::Tutor: return s.GetTutorSkin();
    case Skin::Browser: return s.GetBrowserSkin();
    case Skin::MainTb: return s.GetMainTbSkin();
    case Skin::MainTbButtons: return s.GetMainTbButtonsSkin();
    case Skin::ToolParamsTb: return s.GetToolParamsTbSkin();
    case Skin::ToolsTb: return s.GetToolsTbSkin();
    case Skin::ToolsTbButtons: return s.GetToolsTbButtonsSkin();
    }
    return nullptr;
}

// The piece exists, every one of its bitmaps has the size (or any size that is not empty).
::testing::AssertionResult Holds(const Name& n)
{
    const GSkin* skin = SkinOf(n.skin);
    if (!skin)
        return ::testing::AssertionFailure() << "no skin";
    std::vector<const GBitmap*> bitmaps;
    if (n.kind == Kind::Value) {
        return skin->GetIntValues().count(n.name) && skin->GetIntValue(n.name) > 0
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "no positive value " << n.name;
    }
    if (n.kind == Kind::Snippet) {
        bitmaps.push_back(skin->GetSnippet(n.name));
    } else if (n.kind == Kind::Phases) {
        const GButtonPhases* phases = skin->GetButtonPhases(n.name);
        for (int i = 0; phases && i < GButtonPhases::kPhaseCount; ++i)
            bitmaps.push_back(phases->GetPhase(i));
    } else {
        const GBorderPhases* phases = skin->GetBorderPhases(n.name);
        for (int i = 0; phases && i < GBorderPhases::kPhaseCount; ++i)
            bitmaps.push_back(phases->GetPhase(i));
    }
    if (bitmaps.empty() || !bitmaps[0])
        return ::testing::AssertionFailure() << "missing " << n.name;
    for (const GBitmap* bitmap : bitmaps) {
        if (!bitmap || bitmap->IsNull())
            return ::testing::AssertionFailure() << n.name << " has an empty bitmap";
        const GSize size = bitmap->GetSize();
        if ((n.width && size.cx != n.width) || (n.height && size.cy != n.height) ||
            (size != bitmaps[0]->GetSize()))
            return ::testing::AssertionFailure() << n.name << " is " << size.cx << " x " << size.cy;
    }
    return ::testing::AssertionSuccess();
}

std::vector<Name> AllNames()
{
    std::vector<Name> names(std::begin(kFixedNames), std::end(kFixedNames));
    for (const char* n : kMainButtons)
        names.push_back({Skin::MainTbButtons, Kind::Phases, n, 26, 26});
    for (const char* n : kToolButtons)
        names.push_back({Skin::ToolsTbButtons, Kind::Phases, n, 26, 26});
    for (const char* n : kParamButtons)
        names.push_back({Skin::ToolParamsTb, Kind::Phases, n, 0, 0});
    for (const char* n : kBrowserButtons)
        names.push_back({Skin::Browser, Kind::Phases, n, 26, 26});
    for (const char* n : kIconGlyphs)
        names.push_back({Skin::Icons, Kind::Snippet, n, 16, 16});
    for (Skin bar : {Skin::MainTb, Skin::ToolsTb}) {
        for (const char* n : kBarSnippets)
            names.push_back({bar, Kind::Snippet, n, 0, 0});
        for (const char* n : kBarValues)
            names.push_back({bar, Kind::Value, n, 0, 0});
    }
    // The frame pieces of both form skins.
    for (const char* n : {"Minimize", "Maximize", "Restore", "Close", "Icon"}) {
        names.push_back({Skin::MainForm, Kind::Phases, n, 0, 0});
        names.push_back({Skin::PictureForm, Kind::Phases, n, 0, 0});
    }
    for (const char* n : {"MaxChildMinimize", "MaxChildRestore", "MaxChildClose"})
        names.push_back({Skin::MainForm, Kind::Phases, n, 12, 12});
    for (const char* n : {"TopLeft", "TopRight", "BottomLeft", "BottomRight", "Left", "Top", "Right", "Bottom",
                          "GradientTitleBar", "Logo"}) {
        names.push_back({Skin::MainForm, Kind::Border, n, 0, 0});
        names.push_back({Skin::PictureForm, Kind::Border, n, 0, 0});
    }
    names.push_back({Skin::MainForm, Kind::Snippet, "MenuBarGradient", 1, 23});
    names.push_back({Skin::PictureForm, Kind::Border, "ResizeGripper", 15, 15});
    for (const char* n : {"ArrowLeft", "ArrowRight"})
        names.push_back({Skin::PictureForm, Kind::Phases, n, 19, 11});
    for (const char* n : {"GripperGradient", "GripperLeft", "GripperCenter", "GripperRight"})
        names.push_back({Skin::PictureForm, Kind::Phases, n, 0, 15});
    for (const char* n : {"ScrollBarGradient", "ScrollBarLeft", "ScrollBarRight"})
        names.push_back({Skin::PictureForm, Kind::Snippet, n, 1, 15});
    return names;
}

TEST(SkinNamesTest, EveryNameTheProgramLooksUpIsInItsSkin)
{
    MessageRecorder messages;
    for (const Name& n : AllNames())
        EXPECT_TRUE(Holds(n)) << n.name << " in skin " << static_cast<int>(n.skin);
    EXPECT_TRUE(messages.texts.empty());
}

TEST(SkinNamesTest, TheColourChoosersWellFitsItsPhases)
{
    const GButtonPhases* color = ProgramSkins().GetToolsTbButtonsSkin()->GetButtonPhases("Color");
    ASSERT_NE(color, nullptr);
    // The chooser fills (6, 4) to (24, 18) inclusive.
    EXPECT_GE(color->GetPhase(0)->GetWidth(), 25);
    EXPECT_GE(color->GetPhase(0)->GetHeight(), 19);
}

TEST(SkinNamesTest, TheToolBarValuesFitTheirButtons)
{
    SkinSrv& skins = ProgramSkins();
    // Main tool bar buttons stand inside the bar's height, tool buttons inside the column's width.
    const int buttonHeight = skins.GetMainTbButtonsSkin()->GetButtonPhases("New")->GetPhase(0)->GetHeight();
    EXPECT_LE(buttonHeight, skins.GetMainTbSkin()->GetIntValue("Height"));
    const GSkin* tools = skins.GetToolsTbSkin();
    const int toolWidth = skins.GetToolsTbButtonsSkin()->GetButtonPhases("Mover")->GetPhase(0)->GetWidth();
    EXPECT_LE(tools->GetIntValue("ButtonOffsetX") + toolWidth, tools->GetIntValue("Width"));
    EXPECT_EQ(skins.GetToolParamsTbSkin()->GetSnippet("HorzDivider")->GetHeight(), 33);
}

} // namespace
