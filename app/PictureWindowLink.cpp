/*
 * Forwards layer drawing to one renderer that can be swapped at run time, and passes usage counts
 * and layer visibility on to the objects that keep them.
 */
#include "app/PictureWindowLink.h"

#include <utility>

#include "app/Core.h"
#include "app/MainFormBase.h"
#include "app/UserLogSrv.h"
#include "document/Layer.h"
#include "document/Picture.h"

namespace {
LayerThumbnailRenderer g_renderer;
}

LayerThumbnailRenderer SetLayerThumbnailRenderer(LayerThumbnailRenderer renderer)
{
    // Handing back the previous renderer lets a caller, such as a test, put it back afterwards.
    return std::exchange(g_renderer, std::move(renderer));
}

void RenderLayerThumbnail(LW::Picture& picture, int layerIndex, TCanvas* canvas, const TRect& clip, const TRect& dest)
{
    if (g_renderer)
        g_renderer(picture, layerIndex, canvas, clip, dest);
}

void CountUsage(const char* name)
{
    if (TheCore && TheCore->GetUserLogSrv())
        TheCore->GetUserLogSrv()->Count(name);
}

void MainFormBase::SetLayerVisible(LW::Picture* picture, int index, bool visible)
{
    if (LW::Layer* layer = picture ? picture->GetLayer(index) : nullptr)
        layer->SetVisible(visible);
}
