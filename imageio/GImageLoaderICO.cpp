#include "imageio/GImageLoaderICO.h"

#include "imageio/GImage.h"

void GImageLoaderICO::AddEncodingLimits(const GImage& image, GEncodingLimits& limits) const
{
    if (image.GetLayers().empty())
        return;
    const GLayerDesc& desc = image.GetLayers()[0];
    if (desc.width > 255 || desc.height > 255)
        limits.push_back({GEncodingLimit::Max255Side, 0});
}
