#include "imageio/GImageLoaderKVB.h"

#include "imageio/KvbStream.h"

GImageLoaderKVB::GImageLoaderKVB()
{
    m_saveParams.SetInt("Quality", 95);
}

GImageStatus GImageLoaderKVB::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    GKVBStream scrambled(stream, 0);
    return ReadJpegHeader(scrambled, image, request, true);
}

GImageStatus GImageLoaderKVB::ReadStreamPixels(GStream& stream, GImage& image)
{
    GKVBStream scrambled(stream, 0);
    return ReadJpegPixels(scrambled, image);
}

GImageStatus GImageLoaderKVB::WriteStream(GStream& stream, GImage& image)
{
    GKVBStream scrambled(stream, 1);
    return WriteJpeg(scrambled, image);
}
