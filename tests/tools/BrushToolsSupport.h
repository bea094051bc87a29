// What the brush and selection tool tests share: a tool host that gives the delivered brush
// templates and sets the clone effect's source as the program does, the effect registry as the
// paint sessions' factory, a picture whose every pixel differs from its neighbours, and strokes
// driven as the picture window delivers them.
#pragma once

#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/EffectFactory.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "effects/EffectSrv.h"
#include "effects/FxClone.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "tools/Brush.h"
#include "tools/BrushSrv.h"

namespace {

class BrushToolsHost : public FakeToolHost {
public:
    GString ProgramFolder() const override { return folder; }
    BrushSrv* GetBrushSrv() const override { return brushes; }
    void ToggleBrushWindow() override { calls.push_back("brush window"); }
    void UpdateSelFormButton(int shape) override { calls.push_back("selform button " + std::to_string(shape)); }
    bool SetCloneSource(LW::Effect* effect, LW::Layer* source, const GPoint& offset) override
    {
        auto* clone = dynamic_cast<FxClone*>(effect);
        if (!clone)
            return false;
        clone->SetSource(dynamic_cast<LW::Object*>(source));
        clone->SetOffset(offset.x, offset.y);
        return true;
    }
    GString folder;
    BrushSrv* brushes = nullptr;
};

// The mouse buttons held in a move's shift state.
constexpr std::uint8_t kBrushToolsHeldLeft = 8;
constexpr std::uint8_t kBrushToolsHeldRight = 16;

using PixelsBrushTools = std::vector<std::uint32_t>;

[[maybe_unused]] PixelsBrushTools LayerPixelsBrushTools(const LW::Layer& layer)
{
    const PixMapARGB32* map = layer.GetPixMap();
    const std::uint32_t* bits = map->GetBits();
    return PixelsBrushTools(bits, bits + static_cast<std::size_t>(map->GetWidth()) * map->GetHeight());
}

[[maybe_unused]] std::vector<unsigned char> SelectionBytesBrushTools(const LW::Picture& picture)
{
    const Selection* s = picture.GetSelection();
    const unsigned char* bits = s->GetBits();
    return std::vector<unsigned char>(bits, bits + static_cast<std::size_t>(picture.GetWidth()) * picture.GetHeight());
}

[[maybe_unused]] int SelectedAtBrushTools(const LW::Picture& picture, int x, int y)
{
    return picture.GetSelection()->GetBits()[static_cast<std::size_t>(y) * picture.GetWidth() + x];
}

// Every pixel its own colour, opaque.
[[maybe_unused]] void FillPatternBrushTools(LW::Layer& layer)
{
    PixMapARGB32* map = layer.GetPixMap();
    std::uint32_t* bits = map->GetBits();
    for (int y = 0; y < map->GetHeight(); ++y)
        for (int x = 0; x < map->GetWidth(); ++x)
            bits[static_cast<std::size_t>(y) * map->GetWidth() + x] =
                0xFF000000u | static_cast<std::uint32_t>((x & 255) << 16 | (y & 255) << 8 | ((x * 7 + y * 13) & 255));
}

class BrushToolTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ProgramSkins();
        lwres::RegisterProgramResources();
        host.folder = GString((lwplatform::FromHostPath(lwplatform::ProgramFolderHost()) + "\\").c_str());
        ASSERT_TRUE(brushes.Load()) << host.folder.c_str();
        ASSERT_GE(brushes.GetTemplates().size(), 24u);
        host.brushes = &brushes;
        previousFactory = LW::SetEffectFactory(&effects);
        NewPicture();
        host.frame = &frame;
    }
    // A fresh 200 x 160 picture of the pattern, with its history's bottom session, in the window.
    void NewPicture()
    {
        picture = std::make_unique<LW::Picture>(GSize(200, 160));
        picture->PushDefaultModalSession();
        FillPatternBrushTools(*picture->GetBackground());
        frame.picture = picture.get();
    }
    void TearDown() override
    {
        LW::SetEffectFactory(previousFactory);
        KitTest::TearDown();
    }
    // An opaque object of the size at the place, on top.
    LW::Object* AddObject(const GPoint& at, const GSize& size)
    {
        auto* object = new LW::Object(at, size, picture.get());
        object->GetPixMap()->Fill(GColor(30, 200, 40, 255));
        picture->InsertLayer(object, -1);
        return object;
    }
    // A copy of template n, resized: strokes of known width.
    LW::Brush* SizedBrush(int size, int n = 0) const
    {
        LW::Brush* brush = brushes.GetTemplate(n)->Clone();
        brush->SetSize(size);
        return brush;
    }
    // A square brush of full coverage: every pixel it touches takes the effect whole.
    static LW::Brush* HardBrush(int side)
    {
        LW::BrushParams p;
        p.tipSide = side;
        p.size = side;
        p.maskSide = side;
        const std::vector<std::uint8_t> mask(static_cast<std::size_t>(side) * side, 255);
        return new LW::Brush(p, mask.data(), GString("Hard"));
    }
    // Press, one move with the button held, release: as the picture window delivers a drag.
    void Drag(ToolMode& tool, const GPoint& from, const GPoint& to, int button = ToolButtonLeft,
              std::uint8_t shift = 0, ToolFrame* in = nullptr)
    {
        ToolFrame* f = in ? in : &frame;
        const std::uint8_t held = button == ToolButtonRight ? kBrushToolsHeldRight : button == ToolButtonLeft ? kBrushToolsHeldLeft : 32;
        tool.MouseDown(f, from, from, shift, button);
        tool.MouseMove(f, to, to, static_cast<std::uint8_t>(shift | held));
        tool.MouseUp(f, to, to, shift, button);
    }

    BrushToolsHost host;
    BrushSrv brushes;
    EffectSrv effects{GFileName("C:\\Program\\")};
    LW::EffectFactory* previousFactory = nullptr;
    std::unique_ptr<LW::Picture> picture;
    FakeToolFrame frame;
};

} // namespace
