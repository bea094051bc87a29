/*
 * Supplies the shared front of the codecs, one base for those that work on an open stream and one
 * for those that work by file name. The public read and write calls check that the source carries
 * what the base needs, then hand over to a hook. The hooks' defaults end in a "cannot" status, so
 * a codec that leaves an operation out refuses it. The fill estimate joins the layers, the image's
 * fill demand and the bytes left in the source.
 */
#include "imageio/GImageLoader.h"

#include "imageio/GImage.h"
#include "libs/GCL/GFileStream.h"

namespace {

// A header read that failed leaves no reduced copy behind, whatever the codec set before failing.
GImageStatus ClearCopyOnFailure(GImageStatus status, ThumbnailRequest* request)
{
    if (status != ImgOk && request) {
        request->resultWidth = 0;
        request->resultHeight = 0;
    }
    return status;
}

} // namespace

GImageLoader::~GImageLoader() = default;

void GImageLoader::AddEncodingLimits(const GImage&, GEncodingLimits&) const {}

std::int64_t SourceBytes(const GImageSource& source)
{
    // Counts from the stream's current position, so the stream must stand where the picture's data
    // begins.
    if (source.stream)
        return source.stream->BytesLeft();
    if (source.fileName.IsEmpty())
        return -1;
    // Opened only to be measured; the file closes again when this function returns.
    const std::unique_ptr<GFileStream> file = OpenFileStream(source.fileName, 0, 0);
    // A file that fails to open counts as unknown length, and ::FilledPixels then treats its bytes
    // as sufficient.
    return file ? file->BytesLeft() : -1;
}

std::uint64_t GImageLoader::FilledPixels(const GImageSource& source, const GImage& image)
{
    std::uint64_t pixels = 0;
    for (const GLayerDesc& layer : image.GetLayers())
        pixels += layer.PixelCount();
    // The leading :: is needed because this method's name hides the free function.
    return ::FilledPixels(pixels, image.GetFillDemand(), SourceBytes(source));
}

GImageStatus GStreamImageLoader::ReadHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request)
{
    if (!source.stream)
        return ImgNotStreamBased;
    return ClearCopyOnFailure(ReadStreamHeader(*source.stream, image, request), request);
}

GImageStatus GStreamImageLoader::ReadPixels(const GImageSource& source, GImage& image)
{
    // Reset before the source check, so even a refused read leaves no defect from an earlier one.
    m_readDefect = ReadDefect();
    if (!source.stream)
        return ImgNotStreamBased;
    return ReadStreamPixels(*source.stream, image);
}

GImageStatus GStreamImageLoader::Write(const GImageSource& target, GImage& image)
{
    if (!target.stream)
        return ImgNotStreamBased;
    return WriteStream(*target.stream, image);
}

GImageStatus GStreamImageLoader::ReadStreamHeader(GStream&, GImage&, ThumbnailRequest*)
{
    return ImgCannotReadHeader;
}

GImageStatus GStreamImageLoader::ReadStreamPixels(GStream&, GImage&)
{
    return ImgCannotReadPixels;
}

GImageStatus GStreamImageLoader::WriteStream(GStream&, GImage&)
{
    return ImgCannotWrite;
}

GImageStatus GFileImageLoader::ReadHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request)
{
    if (source.fileName.IsEmpty())
        return ImgReadWriteError;
    return ClearCopyOnFailure(ReadSourceHeader(source, image, request), request);
}

GImageStatus GFileImageLoader::ReadPixels(const GImageSource& source, GImage& image)
{
    m_readDefect = ReadDefect();
    if (source.fileName.IsEmpty())
        return ImgReadWriteError;
    return ReadSourcePixels(source, image);
}

GImageStatus GFileImageLoader::Write(const GImageSource& target, GImage& image)
{
    if (target.fileName.IsEmpty())
        return ImgReadWriteError;
    // Only the name goes on, and the codec opens the file itself; GImage::Save passes the
    // temporary file's name here, not the final target's.
    return WriteFile(target.fileName, image);
}

GImageStatus GFileImageLoader::ReadSourceHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request)
{
    // Narrows the source to its name. A codec that needs the rest of the source replaces this
    // step, one content with the name replaces ReadFileHeader.
    return ReadFileHeader(source.fileName, image, request);
}

GImageStatus GFileImageLoader::ReadSourcePixels(const GImageSource& source, GImage& image)
{
    return ReadFilePixels(source.fileName, image);
}

GImageStatus GFileImageLoader::ReadFileHeader(const GFileName&, GImage&, ThumbnailRequest*)
{
    return ImgCannotReadHeader;
}

GImageStatus GFileImageLoader::ReadFilePixels(const GFileName&, GImage&)
{
    return ImgCannotReadPixels;
}

GImageStatus GFileImageLoader::WriteFile(const GFileName&, GImage&)
{
    return ImgCannotWrite;
}
