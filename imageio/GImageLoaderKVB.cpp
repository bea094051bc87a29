/*
 * Every read and write wraps the caller's stream in a local GKVBStream, opened with 0 for reading
 * and 1 for writing, and hands it to the JPEG routines of the base class. The wrapper lives for
 * one call only, so no scrambling state passes from the header read to the pixel read.
 */
#include "imageio/GImageLoaderKVB.h"

#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/JpegMemory.h"
#include "imageio/KvbStream.h"

GImageLoaderKVB::GImageLoaderKVB()
{
    m_saveParams.SetInt("Quality", 95);
}

GImageStatus GImageLoaderKVB::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    GKVBStream scrambled(stream, 0);
    // The EXIF block is not kept, but a file written with one has no JFIF marker: the block's
    // resolution stands for the picture's then.
    ExifTags exif;
    const bool hasExif = exif.Read(scrambled);
    const GImageStatus status = ReadJpegHeader(scrambled, image, request, true);
    std::uint32_t xDpi = 0;
    std::uint32_t yDpi = 0;
    // The EXIF resolution is only a fallback: it applies when the header read succeeded and left
    // the horizontal resolution at 0, so a resolution found in the JPEG data itself wins.
    if (status == ImgOk && image.GetXResolution() == 0 && hasExif && ExifBlockResolution(exif.GetBlock(), xDpi, yDpi))
        image.SetResolution(xDpi, yDpi);
    return status;
}

GImageStatus GImageLoaderKVB::ReadStreamPixels(GStream& stream, GImage& image)
{
    GKVBStream scrambled(stream, 0);
    return ReadJpegPixels(scrambled, image);
}

GImageStatus GImageLoaderKVB::CheckPixelRead(const GImageSource& source, const GImage& image)
{
    // ImgOk here means that nothing was checked.
    if (!source.stream || image.GetLayers().size() != 1)
        return ImgOk;
    const std::int32_t start = source.stream->Tell();
    GKVBStream scrambled(*source.stream, 0);
    const GImageStatus status = CheckJpegPixelMemory(scrambled);
    // The position is put back on the caller's stream, since reading through the wrapper moves it
    // and the pixel read must start at the same place.
    source.stream->Seek(start, 0);
    return status;
}

std::uint64_t GImageLoaderKVB::FilledPixels(const GImageSource& source, const GImage& image)
{
    if (!source.stream)
        return GImageLoader::FilledPixels(source, image);
    const std::int32_t start = source.stream->Tell();
    GKVBStream scrambled(*source.stream, 0);
    const std::uint64_t filled = FilledJpegPixels(scrambled, image);
    source.stream->Seek(start, 0);
    return filled;
}

GImageStatus GImageLoaderKVB::WriteStream(GStream& stream, GImage& image)
{
    GKVBStream scrambled(stream, 1);
    return WriteJpeg(scrambled, image);
}
