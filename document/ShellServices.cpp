/*
 * Holds the program-wide hooks through which the document reaches the shell: two borrowed shell
 * pointers and two replaceable makers. Setters swap a hook and getters return it. The makers have
 * fallbacks: no view for a missing view factory, a plain PicOpDrawLine for a missing line maker.
 */
#include "document/ShellServices.h"

#include <new>
#include <utility>

#include "document/PicOpLayer.h"

namespace LW {

namespace {
PictureShell* installedShell = nullptr;

PictureViewFactory& ViewFactory()
{
    // Built at first use, so a factory can be installed even during static initialization
    // elsewhere.
    static PictureViewFactory factory;
    return factory;
}

DrawLineOpMaker& LineOpMaker()
{
    static DrawLineOpMaker maker;
    return maker;
}
} // namespace

void SetPictureShell(PictureShell* shell)
{
    installedShell = shell;
}

PictureShell* GetPictureShell()
{
    return installedShell;
}

PictureViewFactory SetPictureViewFactory(PictureViewFactory factory)
{
    // Handing back the previous factory lets a caller restore it later.
    return std::exchange(ViewFactory(), std::move(factory));
}

PictureViewBase* CreatePictureView()
{
    const PictureViewFactory& factory = ViewFactory();
    return factory ? factory() : nullptr;
}

DrawLineOpMaker SetDrawLineOpMaker(DrawLineOpMaker maker)
{
    return std::exchange(LineOpMaker(), std::move(maker));
}

PicOp* MakeDrawLineOp(Picture* picture, int layerIndex, std::uint8_t mode, const GPoint& from,
                      const GPoint& to, BrushBase* brush, std::uint8_t lineType)
{
    const DrawLineOpMaker& maker = LineOpMaker();
    if (maker)
        return maker(picture, layerIndex, mode, from, to, brush, lineType);
    try {
        // Only this fallback turns memory shortage into null; what an installed maker throws
        // passes through.
        return new PicOpDrawLine(picture, layerIndex, from, to, brush, lineType);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {
ModalSessionShell* g_modalSessionShell = nullptr;
} // namespace

void SetModalSessionShell(ModalSessionShell* shell)
{
    g_modalSessionShell = shell;
}

ModalSessionShell* GetModalSessionShell()
{
    return g_modalSessionShell;
}

} // namespace LW
