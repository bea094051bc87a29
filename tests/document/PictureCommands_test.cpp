/*
 * Runs the picture's editing commands through the undo history and checks their results, names and
 * recorded steps. The fixture builds a three-layer picture with a selected rectangle and a default
 * modal session, whose undo list UndoCount reads. Many tests keep their commands in tables of
 * lambdas and run them one after another on the same picture, so those that rely on the starting
 * state undo each entry before the next. RoundTrip does this for the two broadest tests: it does,
 * undoes, redoes and undoes a command while comparing captured states.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "OpFakes.h"
#include "document/Action.h"
#include "document/ActnLayer.h"
#include "document/ActnLayerList.h"
#include "document/ActnPicture.h"
#include "document/ActnSelection.h"
#include "document/ModalSession.h"
#include "document/Object.h"
#include "document/PicOp.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "document/ShellServices.h"

namespace {

using LW::Layer;
using LW::Object;
using LW::Picture;

// A 60 x 40 picture with a selected rectangle and two objects: object 1 at (10, 5), 20 x 10, and
// object 2 at (30, 20), 15 x 12, whose colours lie in a narrow band (so that a contrast stretch
// changes them).
class PictureCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(60, 40));
        FillPattern(*picture->GetBackground(), 1);
        auto* one = new Object(GPoint(10, 5), GSize(20, 10), picture.get());
        auto* two = new Object(GPoint(30, 20), GSize(15, 12), picture.get());
        FillPattern(*one, 2);
        FillPattern(*two, 3);
        // Each colour byte becomes (v & 0x3F) | 0x40, which lies between 64 and 127, while alpha
        // is kept: 0xE5 gives 0x25 | 0x40 = 0x65, or 101. That leaves room to stretch on both
        // sides.
        PixMapARGB32& map = *two->GetPixMap();
        for (std::size_t k = 0; k < std::size_t(map.GetWidth()) * map.GetHeight(); ++k)
            map.GetBits()[k] = (map.GetBits()[k] & 0xFF3F3F3Fu) | 0x00404040u;
        ASSERT_TRUE(picture->InsertLayer(one, -1));
        ASSERT_TRUE(picture->InsertLayer(two, -1));
        // Selected directly on the selection and before the session is pushed, so the tests start
        // with this rectangle but with no step to undo.
        picture->GetSelection(false)->SelectRectangle(0, GRect(5, 6, 25, 30), 0);
        ASSERT_TRUE(picture->PushDefaultModalSession());
        // The maker is set by a free function, not on the picture, so it is cleared here before
        // every test.
        LW::SetDrawLineOpMaker(nullptr);
    }

    // The command done (it must change something and be recorded as one step), undone and redone
    // through the history: undo gives the state from before, redo the state after.
    void RoundTrip(const std::string& name, const std::function<bool()>& command)
    {
        SCOPED_TRACE(name);
        const PictureState before = Capture(*picture);
        const int steps = UndoCount();
        // A failed ASSERT leaves only RoundTrip, not the test that called it. The caller's loop
        // goes on, and later commands may then start from a changed picture, so the first failure
        // is the one to look at.
        ASSERT_TRUE(command());
        EXPECT_EQ(UndoCount(), steps + 1);
        const PictureState after = Capture(*picture);
        EXPECT_FALSE(SameState(before, after)) << "the command changed nothing";
        ASSERT_TRUE(picture->Undo());
        EXPECT_TRUE(SameState(Capture(*picture), before));
        ASSERT_TRUE(picture->Redo());
        EXPECT_TRUE(SameState(Capture(*picture), after));
        // The second undo shows that redo left a step that can be taken back, and it hands the
        // picture to the next command in its starting state.
        ASSERT_TRUE(picture->Undo());
        EXPECT_TRUE(SameState(Capture(*picture), before));
    }

    // Looks the layer up when called. Inside the command lambdas this matters: 1 means the object
    // at that index when the command runs, not when the table was built.
    Layer* LayerAt(int index) const { return picture->GetLayer(index); }
    // The steps that can be undone.
    int UndoCount() const { return int(picture->GetTopModalSession()->GetUndoList().size()); }

    // Destroyed in reverse order: the picture goes first, while the strings, shell, host, factory
    // and loader declared before it still exist.
    ProgramStrings strings;
    FakeShell shell;
    FakeEffectHost host;
    FakeEffectFactory factory;
    FakeMaskLoader maskLoader;
    std::unique_ptr<Picture> picture;
};

TEST_F(PictureCommandsTest, SelectionAndWholePictureCommandsUndoAndRedoExactly)
{
    // Handed over by address, so it lives outside the lambda and through every undo and redo in
    // the loop.
    const GVector<GPoint> lasso{GPoint(3, 3), GPoint(50, 8), GPoint(20, 35)};
    MagicWandTolerance tolerance;
    tolerance.tolerance1 = tolerance.tolerance2 = tolerance.tolerance3 = 40;
    Picture& p = *picture;
    // The lambdas run in the loop below, not here. Each may count on the 60 x 40 picture, the
    // selected rectangle and both objects, even after a crop or a scale, because RoundTrip ends
    // with an undo.
    const std::vector<std::pair<std::string, std::function<bool()>>> commands = {
        {"select all", [&] { return p.SelectAll(); }},
        {"clear selection", [&] { return p.ClearSelection(); }},
        {"invert selection", [&] { return p.InvertSelection(); }},
        {"vignette selection", [&] { return p.VignetteSelection(3); }},
        {"grow selection", [&] { return p.GrowSelection(2); }},
        {"shrink selection", [&] { return p.GrowSelection(-2); }},
        {"load selection", [&] { return p.LoadSelection("Z:\\masks\\b.vmm"); }},
        {"rectangle", [&] { return p.SelectRectangle(1, GRect(30, 2, 50, 12), 2); }},
        {"ellipse", [&] { return p.SelectEllipse(0, GRect(0, 0, 20, 20), 0); }},
        {"lasso", [&] { return p.Do(new LW::ActnSelectionPolygon(&p, 1, &lasso)); }},
        {"magic wand", [&] { return p.SelectByFloodFill(0, GPoint(40, 30), tolerance); }},
        {"selection from object", [&] { return p.SelectionFromLayer(2); }},
        {"scale", [&] { return p.Scale(GSize(30, 20), 1); }},
        {"canvas", [&] { return p.ResizeCanvas(GSize(80, 50), 4, GColor(1, 2, 3, 255)); }},
        {"crop", [&] { return p.Crop(GRect(5, 5, 45, 35)); }},
        {"rotate", [&] { return p.Rotate(1, 0, 0.3); }},
        {"turn left", [&] { return p.Rotate90Left(); }},
        {"turn right", [&] { return p.Rotate90Right(); }},
        {"half turn", [&] { return p.Rotate180(); }},
        {"mirror", [&] { return p.FlipHorizontal(); }},
        {"upside down", [&] { return p.FlipVertical(); }},
    };
    for (const auto& [name, command] : commands)
        RoundTrip(name, command);
    // The command was done, undone, redone and undone, yet the file was loaded once: redo brings
    // the mask back without going to the loader again.
    EXPECT_EQ(maskLoader.loaded, std::vector<std::string>{"Z:\\masks\\b.vmm"});
}

TEST_F(PictureCommandsTest, LayerCommandsUndoAndRedoExactly)
{
    Picture& p = *picture;
    FakeWarp warp(LayerAt(2));
    // Integer division, where the + 1 avoids dividing by zero when from equals to. From 10 to 30,
    // position 20 gives 255 * 10 / 21 = 121 and position 30 gives 242, so the ramp stops short of
    // 255.
    FakeGradient gradient(
        [](int from, int to, int pos) { return std::uint32_t(255 * (pos - from) / (to - from + 1)); });
    MagicWandTolerance tolerance;
    // Both target quads are worked out once from object 1's starting quad. They still fit when
    // their commands run, since the commands before them have been undone.
    DeformQuad moved = LayerAt(1)->GetDeformation();
    moved.Offset(P2D(7, -3));
    DeformQuad skewed = LayerAt(1)->GetDeformation();
    skewed.SetCorner(2, P2D(36, 21));
    // Cut, auto contrast and auto colour work on the active layer, so their lambdas choose it
    // first. RoundTrip expects a single new step for the whole lambda, which holds because
    // SetActiveIndex records none.
    const std::vector<std::pair<std::string, std::function<bool()>>> commands = {
        {"plug-in", [&] { return p.ApplyPSPlugin(2, GRect(2, 2, 9, 30), 7); }},
        {"warp", [&] { return p.Warp(&warp, 2); }},
        {"cut the background", [&] { return p.SetActiveIndex(0) && p.Cut(); }},
        {"cut an object", [&] { return p.SetActiveIndex(1) && p.Cut(); }},
        {"auto contrast", [&] { return p.SetActiveIndex(2) && p.AutoContrast(); }},
        {"auto colour", [&] { return p.SetActiveIndex(2) && p.AutoColor(); }},
        {"blend mode", [&] { return p.ChangeLayerMixOp(1, 4); }},
        {"transparency", [&] { return p.ChangeLayerMixTransp(2, 0, 55); }},
        {"fill", [&] { return p.FloodFill(1, GPoint(12, 7), tolerance, 0, 0); }},
        {"gradient", [&] {
             return p.FillGradient(1, EffectIdPaint, 0, GPoint(10, 5), GPoint(30, 15), &gradient,
                                   GradientFillSettings());
         }},
        {"add", [&] { return p.AddLayer(new Object(GPoint(0, 0), GSize(4, 4), &p), false, 3, 3, -1); }},
        {"shadow", [&] { return p.AddShadow(p.CreateShadowObject(LayerAt(1), 4, 45, 30, 0x102030, 2), 1); }},
        {"remove", [&] { return p.RemoveLayer(LayerAt(1)); }},
        {"merge", [&] { return p.MergeLayer(LayerAt(2)); }},
        {"merge all", [&] { return p.MergeAllLayers(); }},
        {"order", [&] { return p.ChangeLayerOrder(1, 0); }},
        {"object from selection", [&] { return p.CreateObjectFromSelection(); }},
        {"object from background", [&] { return p.CreateObjectFromBackground(); }},
        {"duplicate", [&] { return p.DuplicateObject(2); }},
        // Before the quad commands: these leave object 1 with an undeformed source.
        {"vignette object", [&] { return p.VignetteObject(1, 8); }},
        {"move", [&] { return p.MoveObject(1, LayerAt(1)->GetDeformation(), moved); }},
        {"deform", [&] { return p.DeformObject(1, "Vervormen", LayerAt(1)->GetDeformation(), skewed); }},
        {"turn object left", [&] { return p.RotateObject90Left(1); }},
        {"turn object right", [&] { return p.RotateObject90Right(2); }},
        {"half turn object", [&] { return p.RotateObject180(1); }},
        {"mirror object", [&] { return p.FlipObjectHorizontal(1); }},
        {"object upside down", [&] { return p.FlipObjectVertical(2); }},
    };
    host.foreground = GColor(200, 100, 50, 255);
    for (const auto& [name, command] : commands) {
        RoundTrip(name, command);
        // A lambda or an undo may leave another layer active; each command starts from the
        // background again.
        picture->SetActiveIndex(0);
    }
    EXPECT_EQ(factory.lastPlugin, 7);
}

// The commands for the blend mode and the paint mode are given just the new value, so the value
// that undo returns to has to be read from the layer before the change. The transparency command
// is given both, 10 and 70.
TEST_F(PictureCommandsTest, EffectPropertyCommandsReadTheOldValueAndSwitchBack)
{
    FakeEffectLog log;
    ASSERT_TRUE(LayerAt(1)->AttachEffect(new FakeEffect(&log), 0));
    ASSERT_TRUE(LayerAt(1)->SetFxMixOp(2));
    ASSERT_TRUE(LayerAt(1)->SetFxMixTransp(10));
    struct Case {
        std::string name;
        std::function<bool()> command;
        std::function<int()> value;
        int before;
        int after;
    };
    Picture& p = *picture;
    const Case cases[] = {
        {"effect blend mode", [&] { return p.ChangeFxMixOp(1, 6); }, [&] { return int(LayerAt(1)->GetFxMixOp()); }, 2,
         6},
        {"effect transparency", [&] { return p.ChangeFxMixTransp(1, 10, 70); },
         [&] { return LayerAt(1)->GetFxMixTransp(); }, 10, 70},
        {"paint mode", [&] { return p.ChangeFxPaintMode(1, true); },
         [&] { return int(LayerAt(1)->GetEffectPaintMode()); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.command());
        EXPECT_EQ(c.value(), c.after);
        ASSERT_TRUE(picture->Undo());
        EXPECT_EQ(c.value(), c.before);
        ASSERT_TRUE(picture->Redo());
        EXPECT_EQ(c.value(), c.after);
        ASSERT_TRUE(picture->Undo());
    }
    // The old value of the byte properties comes from the layer; there is none to read here.
    EXPECT_FALSE(picture->ChangeLayerMixOp(9, 1));
    EXPECT_FALSE(picture->ChangeFxMixOp(9, 1));
}

TEST_F(PictureCommandsTest, UndoNamesAreTheStringTableTexts)
{
    Picture& p = *picture;
    struct Case {
        std::function<bool()> command;
        const char* name;
    };
    MagicWandTolerance tolerance;
    const GVector<GPoint> lasso{GPoint(3, 3), GPoint(50, 8), GPoint(20, 35)};
    // Some names depend on the arguments. GrowSelection counts as growing for 1 but as shrinking
    // for 0 and -1; DeformObject uses the text it is given; for plug-in 8 just the suffix is left.
    // MoveObject and DeformObject get the same quad twice and still record a step, which the loop
    // needs in order to read a name. EXPECT_STREQ compares bytes, so the degree sign must be
    // encoded alike in this source and in the string table.
    const Case cases[] = {
        {[&] { return p.SelectAll(); }, "Selecteer alles"},
        {[&] { return p.ClearSelection(); }, "Selectie verwijderen"},
        {[&] { return p.InvertSelection(); }, "Selectie inverteren"},
        {[&] { return p.VignetteSelection(2); }, "Vignet rondom masker"},
        {[&] { return p.GrowSelection(1); }, "Selectie uitbreiden"},
        {[&] { return p.GrowSelection(0); }, "Selectie reduceren"},
        {[&] { return p.GrowSelection(-1); }, "Selectie reduceren"},
        {[&] { return p.LoadSelection("a.vmm"); }, "Masker laden"},
        {[&] { return p.SelectRectangle(0, GRect(1, 1, 9, 9), 0); }, "Rechthoekmasker"},
        {[&] { return p.SelectEllipse(0, GRect(1, 1, 9, 9), 0); }, "Rond masker"},
        {[&] { return p.Do(new LW::ActnSelectionPolygon(&p, 0, &lasso)); }, "Lassomasker"},
        {[&] { return p.SelectByFloodFill(0, GPoint(2, 2), tolerance); }, "Toverstafmasker"},
        {[&] { return p.SelectionFromLayer(1); }, "Masker van object maken"},
        {[&] { return p.FloodFill(1, GPoint(2, 2), tolerance, 0, 0); }, "Vulgereedschap"},
        {[&] { return p.ChangeLayerOrder(1, 2); }, "Objectarrangement"},
        {[&] { return p.MoveObject(1, LayerAt(1)->GetDeformation(), LayerAt(1)->GetDeformation()); },
         "Object verplaatsen"},
        {[&] { return p.DeformObject(1, "Eigen naam", LayerAt(1)->GetDeformation(), LayerAt(1)->GetDeformation()); },
         "Eigen naam"},
        {[&] { return p.RotateObject90Left(1); }, "90° rotatie linksom"},
        {[&] { return p.RotateObject90Right(1); }, "90° rotatie rechtsom"},
        {[&] { return p.RotateObject180(1); }, "180° rotatie"},
        {[&] { return p.FlipObjectHorizontal(1); }, "Object horizontaal spiegelen"},
        {[&] { return p.FlipObjectVertical(1); }, "Object verticaal spiegelen"},
        {[&] { return p.VignetteObject(1, 4); }, "Vignet rondom object"},
        {[&] { return p.ApplyPSPlugin(1, GRect(0, 0, 5, 5), 7); }, "Invert (Plug-infilter)"},
        {[&] { return p.ApplyPSPlugin(1, GRect(0, 0, 5, 5), 8); }, " (Plug-infilter)"},
        {[&] { return p.SetActiveIndex(2) && p.AutoContrast(); }, "Autobelichting"},
        {[&] { return p.SetActiveIndex(2) && p.AutoColor(); }, "Autokleur"},
        {[&] { return p.ChangeLayerMixOp(1, 3); }, "Objectkoppelingsmethode wijzigen"},
        {[&] { return p.ChangeLayerMixTransp(1, 0, 3); }, "Effecttransparantie wijzigen"},
        {[&] { return p.CreateObjectFromBackground(); }, "Object van afbeelding"},
        {[&] { return p.DuplicateObject(1); }, "Object dupliceren"},
        {[&] { return p.CreateObjectFromSelection(); }, "Object verplaatsen"},
        {[&] { return p.AddLayer(new Object(GPoint(0, 0), GSize(2, 2), &p), false, 0, 0, -1); }, "Object plakken"},
        {[&] { return p.AddShadow(new Object(GPoint(0, 0), GSize(2, 2), &p), 1); }, "Schaduw toepassen"},
        {[&] { return p.RemoveLayer(LayerAt(2)); }, "Object verwijderen"},
        {[&] { return p.MergeLayer(LayerAt(2)); }, "Object integreren"},
        {[&] { return p.MergeAllLayers(); }, "Alle objecten intergreren"},
        {[&] { return p.SetActiveIndex(0) && p.Cut(); }, "Knippen"},
        {[&] { return p.Scale(GSize(30, 20), 0); }, "Afbeelding schalen"},
        {[&] { return p.ResizeCanvas(GSize(70, 40), 0, GColor()); }, "Paginaformaat"},
        {[&] { return p.Crop(GRect(0, 0, 30, 30)); }, "Afbeelding knippen"},
        {[&] { return p.Rotate(0, 0, 0.2); }, "Afbeelding roteren"},
        {[&] { return p.Rotate90Left(); }, "Afbeelding roteren"},
        {[&] { return p.Rotate180(); }, "Afbeelding roteren"},
        {[&] { return p.FlipVertical(); }, "Afbeelding spiegelen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name belongs to the newest step, so it is read after the command and before the
        // undo.
        ASSERT_TRUE(c.command());
        EXPECT_STREQ(picture->GetUndoName().c_str(), c.name);
        ASSERT_TRUE(picture->Undo());
        picture->SetActiveIndex(0);
    }
    // The names of the actions that have no command of their own.
    const std::vector<std::pair<std::unique_ptr<LW::PictureAction>, const char*>> actions = [&] {
        // Filled in a lambda because a braced list would have to copy its unique_ptr elements. The
        // actions are never run, which is why a null warp, gradient and brush will do; GetName has
        // to answer right after construction.
        std::vector<std::pair<std::unique_ptr<LW::PictureAction>, const char*>> v;
        v.emplace_back(std::make_unique<LW::ActnVignetteObject>(&p, 1, 3), "Vignet rondom object");
        v.emplace_back(std::make_unique<LW::ActnChangeFxMixOp>(&p, 1, 0, 1), "Effectkoppelingsmethode wijzigen");
        v.emplace_back(std::make_unique<LW::ActnChangeFxMixTransp>(&p, 1, 0, 1), "Effecttransparantie wijzigen");
        v.emplace_back(std::make_unique<LW::ActnChangeFxParams>(&p, 1, GParamSet(), GParamSet()),
                       "Effectparameters wijzigen");
        v.emplace_back(std::make_unique<LW::ActnChangeFxPaintMode>(&p, 1, true), "Effectopdrachtmodus wijzigen");
        v.emplace_back(std::make_unique<LW::ActnWarp>(&p, 1, nullptr), "Vloeibare kleur");
        v.emplace_back(std::make_unique<LW::ActnFillGradient>(&p, 1, EffectIdPaint, 0, GPoint(), GPoint(), nullptr,
                                                              GradientFillSettings()),
                       "Vullen met kleurverloop");
        v.emplace_back(std::make_unique<LW::ActnSelectionPaint>(&p, 0, BrushStroke(), nullptr, 2),
                       "Masker met penseel");
        v.emplace_back(std::make_unique<LW::ActnRotatePicture90>(&p, 0), "Afbeelding roteren");
        v.emplace_back(std::make_unique<LW::ActnFlipPicture>(&p, 1), "Afbeelding spiegelen");
        return v;
    }();
    for (const auto& [action, name] : actions)
        EXPECT_STREQ(action->GetName().c_str(), name);
}

TEST_F(PictureCommandsTest, OnlyThePaintModeSwitchIsLeftOutOfThePaintedRegions)
{
    EXPECT_EQ(LW::ActnChangeFxPaintMode(picture.get(), 1, true).GetActionKind(), LW::ActionKind::ChangeFxPaintMode);
    EXPECT_EQ(LW::ActnChangeFxMixOp(picture.get(), 1, 0, 1).GetActionKind(), LW::ActionKind::Other);
}

TEST_F(PictureCommandsTest, ChangeLayerOrderTargetsByDirection)
{
    Layer* one = LayerAt(1);
    Layer* two = LayerAt(2);
    struct Case {
        int index;
        std::uint8_t direction;
        int recorded;  // steps added
        Layer* top;    // the layer at index 2 afterwards
    };
    // Direction 0 goes to the top, 1 to just above the background, 2 one place up and 3 one place
    // down. Asking through 0, 1 or an unknown direction for the place the layer already has still
    // records a step, while 2 at the top and 3 at index 1 record none.
    const Case cases[] = {
        {2, 0, 1, two},  // the topmost to the top: a step that changes nothing
        {1, 0, 1, one},
        {2, 1, 1, one},
        {1, 1, 1, two},  // already just above the background
        {1, 2, 1, one},
        {2, 2, 0, two},  // above the top: nothing
        {1, 3, 0, two},  // below the objects: nothing
        {2, 3, 1, one},
        {1, 7, 1, two},  // any other direction: to itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " direction " + std::to_string(c.direction));
        const int steps = UndoCount();
        // Succeeds even when nothing is recorded, so the return value does not tell whether there
        // is a step to undo.
        EXPECT_TRUE(picture->ChangeLayerOrder(c.index, c.direction));
        EXPECT_EQ(UndoCount(), steps + c.recorded);
        EXPECT_EQ(LayerAt(2), c.top);
        // Each case starts with an empty undo list and the original order, so there is something
        // to undo just when this case added a step.
        if (c.recorded) {
            ASSERT_TRUE(picture->Undo());
            EXPECT_EQ(LayerAt(1), one);
            EXPECT_EQ(LayerAt(2), two);
        }
    }
}

TEST_F(PictureCommandsTest, AddLayerKeepsTheObjectInsideWhereItFits)
{
    // The session pushed in SetUp belonged to the old picture, so the new one needs its own.
    picture = std::make_unique<Picture>(GSize(640, 480));
    ASSERT_TRUE(picture->PushDefaultModalSession());
    struct Case {
        GSize size;
        GPoint asked;
        GPoint placed;
    };
    // Each axis is treated alone. A negative place becomes 0; otherwise a place too far right or
    // down is pulled back to picture size minus object size: 980 becomes 480 - 50 = 430 and 600
    // becomes 640 - 50 = 590. For an object larger than the picture that difference is negative,
    // so (10, 3) becomes (640 - 700, 480 - 500) = (-60, -20), yet (-5, -1) stops at (0, 0).
    const Case cases[] = {
        {GSize(50, 50), GPoint(-20, 980), GPoint(0, 430)},
        {GSize(50, 50), GPoint(600, -3), GPoint(590, 0)},
        {GSize(50, 50), GPoint(100, 200), GPoint(100, 200)},
        {GSize(700, 500), GPoint(-5, -1), GPoint(0, 0)},     // larger: a negative place is 0
        {GSize(700, 500), GPoint(10, 3), GPoint(-60, -20)},  // larger: the negative overhang
    };
    for (const Case& c : cases) {
        auto* obj = new Object(GPoint(0, 0), c.size, picture.get());
        ASSERT_TRUE(picture->AddLayer(obj, true, c.asked.x, c.asked.y, -1));
        EXPECT_EQ(obj->GetPosition(), c.placed);
        // The quad has to move with the position; otherwise the two would describe different
        // places.
        EXPECT_EQ(obj->GetDeformation().GetBounds(), obj->GetRect());
        EXPECT_EQ(picture->GetActiveObject(), obj);
        EXPECT_EQ(picture->IndexOf(obj), picture->GetLayerCount() - 1);
    }
    // Without keepInside the place stays; a given index is where it goes.
    auto* obj = new Object(GPoint(0, 0), GSize(5, 5), picture.get());
    ASSERT_TRUE(picture->AddLayer(obj, false, -20, 980, 1));
    EXPECT_EQ(obj->GetPosition(), GPoint(-20, 980));
    EXPECT_EQ(picture->IndexOf(obj), 1);
    EXPECT_FALSE(picture->AddLayer(nullptr, true, 0, 0, -1));
}

TEST_F(PictureCommandsTest, QuarterTurnsOfAnObjectAddUpAndUndo)
{
    auto corners = [&](int index) {
        std::vector<P2D> v;
        for (int c = 0; c < 4; ++c)
            v.push_back(LayerAt(index)->GetDeformation().GetCorner(c));
        return v;
    };
    auto near = [](const std::vector<P2D>& a, const std::vector<P2D>& b) {
        for (std::size_t c = 0; c < a.size(); ++c)
            if (std::fabs(a[c].x - b[c].x) > 1e-9 || std::fabs(a[c].y - b[c].y) > 1e-9)
                return false;
        return true;
    };
    const std::vector<P2D> start = corners(1);
    // Object 1 covers (10, 5) to (30, 15), centre (20, 10), and y grows downwards. Its top-left
    // corner lies (-10, -5) from the centre; a clockwise quarter turn makes that (5, -10), so the
    // corner lands at (25, 0), right of x = 20.
    ASSERT_TRUE(picture->RotateObject90Right(1));
    // Clockwise on the screen: the top-left corner goes to the right of the centre (20, 10).
    EXPECT_GT(LayerAt(1)->GetDeformation().GetCorner(0).x, 20);
    ASSERT_TRUE(picture->RotateObject90Left(1));
    EXPECT_TRUE(near(corners(1), start));
    ASSERT_TRUE(picture->RotateObject90Right(1));
    ASSERT_TRUE(picture->RotateObject90Right(1));
    const std::vector<P2D> twice = corners(1);
    // Four undos for four steps: right, left, right, right. The left turn is a step of its own and
    // does not cancel the first one in the history.
    ASSERT_TRUE(picture->Undo());
    ASSERT_TRUE(picture->Undo());
    ASSERT_TRUE(picture->Undo());
    ASSERT_TRUE(picture->Undo());
    EXPECT_TRUE(near(corners(1), start));
    // A half turn must give the same corners in the same order as two quarter turns, not just the
    // same outline.
    ASSERT_TRUE(picture->RotateObject180(1));
    EXPECT_TRUE(near(corners(1), twice));
    for (int index : {0, 3, -1}) {
        EXPECT_FALSE(picture->RotateObject90Left(index));
        EXPECT_FALSE(picture->FlipObjectVertical(index));
    }
}

// Pixel 5 * 20 + 5 is object 1's local point (5, 5), which is (15, 10) in the picture. Its colour
// bits are not zero, just its alpha, so the choice of layer must rest on alpha.
TEST_F(PictureCommandsTest, FloodFillGoesToTheTopmostLayerOpaqueAtThePoint)
{
    // Object 1's pixel at (15, 10) is transparent: the fill there reaches the background.
    LayerAt(1)->GetPixMap()->GetBits()[5 * 20 + 5] = 0x00123456u;
    MagicWandTolerance tolerance;
    struct Case {
        GPoint point;
        int filled;
    };
    const Case cases[] = {{GPoint(15, 10), 0}, {GPoint(12, 7), 1}, {GPoint(35, 25), 2}, {GPoint(7, 20), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filled);
        const PictureState before = Capture(*picture);
        // The first argument is 1 in each case while the filled layer differs, so that argument
        // does not choose the layer.
        ASSERT_TRUE(picture->FloodFill(1, c.point, tolerance, 0, 0));
        const PictureState after = Capture(*picture);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(before.layers[std::size_t(i)].pixels == after.layers[std::size_t(i)].pixels, i != c.filled) << i;
        ASSERT_TRUE(picture->Undo());
    }
}

TEST_F(PictureCommandsTest, AutoContrastWorksOnTheWholeCurrentLayer)
{
    for (int active : {0, 2}) {
        ASSERT_TRUE(picture->SetActiveIndex(active));
        ASSERT_TRUE(picture->AutoContrast());
        // The step is undone before the second capture, so s holds the result and before the
        // restored original. The rectangle is still selected here, as the fixture left it.
        const PictureState s = Capture(*picture);
        ASSERT_TRUE(picture->Undo());
        const PictureState before = Capture(*picture);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(before.layers[std::size_t(i)].pixels == s.layers[std::size_t(i)].pixels, i != active) << i;
    }
}

TEST_F(PictureCommandsTest, CutRemovesTheActiveObjectOrFillsTheSelectedBackground)
{
    // With an object active the object goes, whatever is selected.
    ASSERT_TRUE(picture->SetActiveIndex(2));
    Layer* one = LayerAt(1);
    const PictureState before = Capture(*picture);
    ASSERT_TRUE(picture->Cut());
    ASSERT_EQ(picture->GetLayerCount(), 2);
    EXPECT_EQ(LayerAt(1), one);
    EXPECT_EQ(Capture(*picture).layers[0].pixels, before.layers[0].pixels);
    ASSERT_TRUE(picture->Undo());
    EXPECT_TRUE(SameState(Capture(*picture), before));
    EXPECT_EQ(picture->GetActiveIndex(), 2);

    // On the background: only the selected rectangle changes; without a selection all of it.
    ASSERT_TRUE(picture->SetActiveIndex(0));
    // The pass with a selection comes first: clearing it is not undone, so in the other order
    // nothing would be selected for the second pass.
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        if (!selected) {
            ASSERT_TRUE(picture->ClearSelectionDirect());
        }
        const PictureState plain = Capture(*picture);
        ASSERT_TRUE(picture->Cut());
        const PictureState cut = Capture(*picture);
        const GRect area = selected ? GRect(5, 6, 25, 30) : GRect(0, 0, 60, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const std::size_t k = std::size_t(y) * 60 + x;
                // Both sides are booleans: a pixel changes exactly when it lies in the area. This
                // needs every pattern pixel in the area to differ from what the cut leaves there.
                ASSERT_EQ(plain.layers[0].pixels[k] != cut.layers[0].pixels[k], area.Contains(GPoint(x, y)))
                    << x << "," << y;
            }
        ASSERT_EQ(cut.layers.size(), 3u);
        ASSERT_TRUE(picture->Undo());
        EXPECT_TRUE(SameState(Capture(*picture), plain));
    }
}

// The object grows by 12 in both directions, 20 x 10 to 32 x 22, and its corner moves by half of
// that, 6, from (10, 5) to (4, -1). The centre stays at (20, 10), and the position may go
// negative.
TEST_F(PictureCommandsTest, VignetteOfAnObjectGrowsItAboutItsCentre)
{
    ASSERT_TRUE(picture->VignetteObject(1, 8));
    EXPECT_EQ(LayerAt(1)->GetPosition(), GPoint(4, -1));
    EXPECT_EQ(LayerAt(1)->GetSize(), GSize(32, 22));
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(LayerAt(1)->GetPosition(), GPoint(10, 5));
    EXPECT_EQ(LayerAt(1)->GetSize(), GSize(20, 10));
    // Without an object nothing is recorded.
    const int steps = UndoCount();
    EXPECT_FALSE(picture->VignetteObject(0, 8));
    EXPECT_FALSE(picture->VignetteObject(5, 8));
    EXPECT_EQ(UndoCount(), steps);
}

TEST_F(PictureCommandsTest, MergeAllBuildsMergesBottomUpThenRemovalsTopDown)
{
    auto* three = new Object(GPoint(1, 30), GSize(6, 4), picture.get());
    FillPattern(*three, 5);
    three->SetVisible(false);
    ASSERT_TRUE(picture->InsertLayer(three, -1));
    const GRect sources[] = {LayerAt(1)->GetRect(), LayerAt(2)->GetRect(), three->GetRect()};
    // Init builds the children without running them, so the picture is still whole for the real
    // merge further down.
    LW::ActnMergeAllLayers merge(picture.get());
    ASSERT_TRUE(merge.Init());
    ASSERT_EQ(merge.GetChildCount(), 6);
    // Children 0 to 2 merge objects 1, 2 and 3 into layer 0, bottom first, so higher objects end
    // up over lower ones. Children 3 to 5 remove indexes 3, 2 and 1: taking the top away leaves
    // the lower indexes valid, whereas removing 1 first would shift the others down.
    for (int k = 0; k < 3; ++k) {
        auto* op = dynamic_cast<LW::PicOpAction*>(merge.GetChild(k));
        ASSERT_NE(op, nullptr) << k;
        EXPECT_EQ(op->GetOp()->GetLayerIndex(), 0);
        EXPECT_EQ(GRect(op->GetOp()->GetRect()), sources[k]) << k;
        auto* removal = dynamic_cast<LW::ActnRemoveLayer*>(merge.GetChild(3 + k));
        ASSERT_NE(removal, nullptr) << k;
        EXPECT_EQ(removal->GetIndex(), 3 - k);
    }

    // The hidden object is merged too, and undo brings every object back in its place.
    const PictureState before = Capture(*picture);
    ASSERT_TRUE(picture->MergeAllLayers());
    EXPECT_EQ(picture->GetLayerCount(), 1);
    // (2, 31) lies in the hidden object, which covers (1, 30) to (7, 34), so a change there shows
    // that it was merged.
    EXPECT_NE(Capture(*picture).layers[0].pixels[std::size_t(31) * 60 + 2], before.layers[0].pixels[31 * 60 + 2]);
    ASSERT_TRUE(picture->Undo());
    EXPECT_TRUE(SameState(Capture(*picture), before));
    EXPECT_FALSE(LayerAt(3)->IsVisible());

    // The background alone: nothing to build, a step that changes nothing.
    Picture single(GSize(8, 8));
    ASSERT_TRUE(single.PushDefaultModalSession());
    LW::ActnMergeAllLayers none(&single);
    ASSERT_TRUE(none.Init());
    EXPECT_EQ(none.GetChildCount(), 0);
    EXPECT_TRUE(single.MergeAllLayers());
}

TEST_F(PictureCommandsTest, ObjectFromSelectionGoesAboveTheCurrentLayerAndClearsTheSelection)
{
    ASSERT_TRUE(picture->SetActiveIndex(1));
    const PictureState before = Capture(*picture);
    ASSERT_TRUE(picture->CreateObjectFromSelection());
    ASSERT_EQ(picture->GetLayerCount(), 4);
    EXPECT_EQ(LayerAt(2)->GetRect(), GRect(5, 6, 25, 30));
    EXPECT_EQ(picture->GetActiveIndex(), 2);
    EXPECT_FALSE(picture->HasSelection());
    // A single undo brings back the layers, the selection and the active index, so clearing the
    // selection is part of the same step.
    ASSERT_TRUE(picture->Undo());
    EXPECT_TRUE(SameState(Capture(*picture), before));
    EXPECT_EQ(picture->GetActiveIndex(), 1);

    // Nothing selected: no object, nothing recorded.
    ASSERT_TRUE(picture->ClearSelectionDirect());
    const int steps = UndoCount();
    EXPECT_FALSE(picture->CreateObjectFromSelection());
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_EQ(picture->GetLayerCount(), 3);
}

TEST_F(PictureCommandsTest, ObjectsFromLayersGoJustAboveTheirSource)
{
    struct Case {
        std::function<bool()> command;
        int source;
        GRect rect;
    };
    // Object 1's centre (20, 10) lies left of and above the picture's centre (30, 20), so the copy
    // moves by +10 both ways: (10, 5) becomes (20, 15).
    const Case cases[] = {
        {[&] { return picture->CreateObjectFromBackground(); }, 0, GRect(0, 0, 60, 40)},
        {[&] { return picture->DuplicateObject(1); }, 1, GRect(20, 15, 40, 25)},  // 10 towards the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(c.command());
        ASSERT_EQ(picture->GetLayerCount(), 4);
        EXPECT_EQ(picture->GetActiveIndex(), c.source + 1);
        EXPECT_EQ(LayerAt(c.source + 1)->GetRect(), c.rect);
        ASSERT_TRUE(picture->Undo());
        EXPECT_EQ(picture->GetLayerCount(), 3);
        // Undo leaves the source active, not the layer that was active before: the second case
        // starts at 0 and ends at 1.
        EXPECT_EQ(picture->GetActiveIndex(), c.source);
    }
    EXPECT_FALSE(picture->DuplicateObject(7));
}

TEST_F(PictureCommandsTest, SelectionBrushStrokeIsRecordedAndUndoneToTheSelectionBefore)
{
    const std::vector<std::uint8_t> rectangle = Capture(*picture).selection;
    SquareBrush brush;
    brush.ResetStroke();
    // PaintLine changes the selection at once, before any step is recorded: first a dot, as start
    // and end are the same, then a line from there.
    ASSERT_TRUE(picture->PaintLine(GPoint(40, 30), GPoint(40, 30), &brush, 2, 0));
    ASSERT_TRUE(picture->PaintLine(GPoint(40, 30), GPoint(50, 34), &brush, 2, 0));
    const std::vector<std::uint8_t> painted = Capture(*picture).selection;
    ASSERT_NE(painted, rectangle);
    // The selection already holds the stroke when the step is recorded, so the state to go back to
    // cannot be read from the selection itself. The snapshot is therefore dropped only after this
    // call.
    ASSERT_TRUE(picture->PaintSelection(0, picture->GetBrushStroke(), &brush, 2));
    picture->DropSelectionSnapshot();
    // With the picture's own stroke emptied, redo has to work from what the recorded step kept.
    picture->GetBrushStroke().clear();
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(Capture(*picture).selection, rectangle);
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(Capture(*picture).selection, painted);
}

TEST_F(PictureCommandsTest, MergingOrRemovingTheBackgroundFailsAtOnce)
{
    const PictureState before = Capture(*picture);
    const int steps = UndoCount();
    // Refused without a step: the background has no layer below it to merge into, and the rest of
    // the picture counts on it being layer 0.
    EXPECT_FALSE(picture->MergeLayer(picture->GetBackground()));
    EXPECT_FALSE(picture->RemoveLayer(picture->GetBackground()));
    EXPECT_FALSE(picture->RemoveLayer(nullptr));
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_TRUE(SameState(Capture(*picture), before));
}

} // namespace
