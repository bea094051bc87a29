// A picture renderer of its own for hosts that draw pictures as thumbnails into a canvas (the
// thumbnail strips, the print layout's editor boxes): made on first use, dropped on Reset.
#pragma once

#include <memory>

#include "app/PictureView.h"

namespace LW {

class ThumbnailRenderer {
public:
    void Render(Picture* picture, GCanvas& canvas, const GRect& clip, int x, int y, int width, int height)
    {
        if (!m_view)
            m_view = std::make_unique<PictureView>();
        ThumbnailRequest request;
        request.picture = picture;
        request.canvas = &canvas;
        request.clip = clip;
        request.x = x;
        request.y = y;
        request.width = width;
        request.height = height;
        m_view->RenderThumbnail(request);
    }
    void Reset() { m_view.reset(); }

private:
    std::unique_ptr<PictureView> m_view;
};

} // namespace LW
