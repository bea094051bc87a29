// What the object manager and the shell's picture dialogs need of the picture display: a picture
// window they work on, and one layer of a picture drawn scaled into a rectangle. The picture
// display provides both; tests install fakes.
#pragma once

#include <functional>

#include "platform/vcl/Types.h"

class TCanvas;

namespace LW {
class Picture;
}

// The picture window a dialog works on.
class PictureWindowLink {
public:
    virtual ~PictureWindowLink() = default;
    // The window's picture, or null.
    virtual LW::Picture* GetPicture() const = 0;
    // Repaints the whole window from its picture.
    virtual void RepaintWindow() = 0;
};

// Draws the layer of the picture scaled into dest on the canvas, painting only inside clip.
using LayerThumbnailRenderer =
    std::function<void(LW::Picture& picture, int layerIndex, TCanvas* canvas, const TRect& clip, const TRect& dest)>;
// Installs the renderer (empty: none, nothing is drawn) and returns the one installed before.
LayerThumbnailRenderer SetLayerThumbnailRenderer(LayerThumbnailRenderer renderer);
// Draws through the installed renderer; nothing without one.
void RenderLayerThumbnail(LW::Picture& picture, int layerIndex, TCanvas* canvas, const TRect& clip, const TRect& dest);

// Counts one use under the name in the program's usage log; nothing without one.
void CountUsage(const char* name);
