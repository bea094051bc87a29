#include "imageio/GImage.h"

#include "document/GProgressListener.h"
#include "imageio/ExifTags.h"
#include "imageio/GImageLoader.h"
#include "imageio/GImageLoaderPool.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GSaveFile.h"
#include "platform/win32/WinFile.h"

#include <cerrno>
#include <cstring>

GImage::GImage(GImageLoaderPool* pool) : m_pool(pool) {}

GImage::~GImage() = default;

GImageFormat GImage::GetFormat() const
{
    return m_loader ? m_loader->GetFormat() : GImageFormat{ImageFormatNone};
}

void GImage::SetFormat(GImageFormat format)
{
    m_loader.reset();
    if (format != ImageFormatNone && m_pool)
        m_loader.reset(m_pool->CreateLoader(format));
}

void GImage::ResetHeader()
{
    m_layers.clear();
    m_xResolution = 0;
    m_yResolution = 0;
    m_colorMode = 0;
    m_fillDemand = GFillDemand();
    m_fillStated = false;
    m_kitPicture.reset();
}

namespace {

void ClearRequestResult(ThumbnailRequest* request)
{
    if (request) {
        request->resultWidth = 0;
        request->resultHeight = 0;
    }
}

// The outcome of a header read: one the codec reported as a success must have layers that pass
// the size check before anyone allocates for them. A failure leaves no reduced copy behind, even
// where the codec set its size before it failed.
GImageStatus CheckHeaderResult(GImageStatus status, const GLayerDescs& layers, ThumbnailRequest* request)
{
    if (status == ImgOk && layers.empty())
        status = ImgInvalidHeader;
    else if (status == ImgOk)
        status = CheckLayerSizes(layers);
    if (status != ImgOk)
        ClearRequestResult(request);
    return status;
}

} // namespace

GImageStatus GImage::Load(const GFileName& fileName, ThumbnailRequest* request)
{
    m_loader.reset();
    ResetHeader();
    if (request && !request->IsValid())
        return ImgInvalidHeader;
    ClearRequestResult(request);
    if (!m_pool)
        return ImgNoCodec;

    m_file.reset();

    if (GImageLoader* chosen = m_pool->CreateLoaderForFile(fileName)) {
        // The codec listed for the extension decides alone.
        m_loader.reset(chosen);
        GImageSource source;
        if (SourceOf(fileName, source) != ImgOk)
            return ImgReadWriteError;
        const GImageStatus status = CheckHeaderResult(chosen->ReadHeader(source, *this, request), m_layers, request);
        if (status != ImgOk)
            m_file.reset();
        return status;
    }

    for (const auto& entry : *m_pool) {
        if (entry.first == ImageFormatWMF)
            continue;
        GImageLoader& candidate = *entry.second;
        // Each attempt starts from an empty image, so a codec that failed half-way leaves nothing
        // behind for the next one.
        ResetHeader();
        ClearRequestResult(request);
        // Every candidate reads the one open file from its start.
        GImageSource source;
        source.fileName = fileName;
        if (candidate.ReadsOpenFile()) {
            if (!m_file || !m_file->Seek(0, 0))
                m_file = OpenFileStream(fileName, 0, 0);
            if (!m_file)
                return ImgReadWriteError;
            source.stream = m_file.get();
        }
        if (candidate.ReadHeader(source, *this, request) != ImgOk)
            continue;
        m_loader.reset(m_pool->CreateLoader(entry.first));
        const GImageStatus status = CheckHeaderResult(ImgOk, m_layers, request);
        if (status != ImgOk || !m_loader || !m_loader->ReadsOpenFile())
            m_file.reset();
        return status;
    }
    m_file.reset();
    ResetHeader();
    ClearRequestResult(request);
    return ImgNoCodec;
}

GImageStatus GImage::LoadStream(GStream& stream, GImageFormat format, ThumbnailRequest* request)
{
    m_loader.reset();
    m_file.reset();
    ResetHeader();
    GImageLoader* registered = m_pool ? m_pool->Find(format) : nullptr;
    if (!registered)
        return ImgNoCodec;
    if (!registered->IsStreamBased())
        return ImgNotStreamBased;
    if (request && !request->IsValid())
        return ImgInvalidHeader;
    ClearRequestResult(request);
    m_loader.reset(m_pool->CreateLoader(format));
    if (!m_loader)
        return ImgNoCodec;
    GImageSource source;
    source.stream = &stream;
    return CheckHeaderResult(m_loader->ReadHeader(source, *this, request), m_layers, request);
}

GImageStatus GImage::PreparePixelRead(const GImageSource& source)
{
    if (m_layers.empty())
        return ImgNoPixelMemory;
    for (const GLayerDesc& desc : m_layers) {
        if (!desc.pixels)
            return ImgNoPixelMemory;
        if (desc.bitsPerPixel != 32)
            return ImgNot32Bit;
    }
    const GImageStatus sizes = CheckLayerSizes(m_layers);
    if (sizes != ImgOk)
        return sizes;

    if (m_loader->PixelSizesFollowHeader()) {
        // The file may have changed since the header read: read its header again and insist on
        // the sizes the caller allocated for.
        std::unique_ptr<GImageLoader> checker(m_pool ? m_pool->CreateLoader(m_loader->GetFormat()) : nullptr);
        if (!checker)
            return ImgNoCodec;
        GImage fresh(m_pool);
        // Read as the first header read was (a picture turned upright by its EXIF orientation
        // has its sides exchanged); the EXIF record it makes is not kept.
        fresh.SetReadExif(GetReadExif());
        const std::int32_t start = source.stream ? source.stream->Tell() : 0;
        const GImageStatus status = checker->ReadHeader(source, fresh, nullptr);
        delete fresh.GetExif();
        fresh.SetExif(nullptr);
        if (source.stream && !source.stream->Seek(start, 0))
            return ImgReadWriteError;
        if (status != ImgOk)
            return status;
        if (fresh.m_layers.size() != m_layers.size())
            return ImgInvalidHeader;
        for (std::size_t i = 0; i < m_layers.size(); ++i) {
            if (fresh.m_layers[i].width != m_layers[i].width || fresh.m_layers[i].height != m_layers[i].height)
                return ImgInvalidHeader;
        }
    }

    // Rows a codec does not reach (a file that ends early) are defined: transparent black (made
    // opaque after the read unless the codec keeps alpha). A codec that defines every byte itself
    // is spared the pass.
    if (m_loader->DefinesEveryPixel(source, *this))
        return ImgOk;
    for (GLayerDesc& desc : m_layers)
        std::memset(desc.pixels, 0, static_cast<std::size_t>(desc.ByteCount()));
    return ImgOk;
}

GImageStatus GImage::ReadPixelsFrom(const GImageSource& source)
{
    GImageStatus status = PreparePixelRead(source);
    if (status == ImgOk) {
        const bool defined = m_loader->DefinesEveryPixel(source, *this);
        status = m_loader->ReadPixels(source, *this);
        if (defined && status == ImgInvalidHeader) {
            // Refused before decoding, the memory untouched: defined as any other unread rows.
            for (GLayerDesc& desc : m_layers)
                std::memset(desc.pixels, 0, static_cast<std::size_t>(desc.ByteCount()));
        }
        if (!defined || status == ImgInvalidHeader)
            ForceOpaque();
    }
    EndProgress();
    return status;
}

GImageStatus GImage::SourceOf(const GFileName& fileName, GImageSource& source)
{
    source.fileName = fileName;
    source.stream = nullptr;
    if (!m_loader->ReadsOpenFile()) {
        m_file.reset();
        return ImgOk;
    }
    const bool kept = m_file && m_file->IsOpen() && m_file->GetFileName().Compare(fileName) == 0;
    if (!kept || !m_file->Seek(0, 0))
        m_file = OpenFileStream(fileName, 0, 0);
    if (!m_file)
        return ImgReadWriteError;
    source.stream = m_file.get();
    return ImgOk;
}

GImageStatus GImage::ReadPixels(const GFileName& fileName)
{
    if (!m_loader)
        return ImgNoCodec;
    GImageSource source;
    if (SourceOf(fileName, source) != ImgOk) {
        EndProgress();
        return ImgReadWriteError;
    }
    const GImageStatus status = ReadPixelsFrom(source);
    m_file.reset();
    return status;
}

GImageStatus GImage::CheckPixelReadOf(const GImageSource& source)
{
    // The codec's own refusal first: it says best why (out of memory, a library error).
    const GImageStatus codec = m_loader->CheckPixelRead(source, *this);
    if (codec != ImgOk)
        return codec;
    std::uint64_t pixels = 0;
    for (const GLayerDesc& desc : m_layers)
        pixels += desc.PixelCount();
    return CheckPixelFill(pixels, m_loader->FilledPixels(source, *this));
}

GImageStatus GImage::CheckPixelRead(const GFileName& fileName)
{
    if (!m_loader)
        return ImgNoCodec;
    GImageSource source;
    if (SourceOf(fileName, source) != ImgOk)
        return ImgReadWriteError;
    return CheckPixelReadOf(source);
}

GImageStatus GImage::StreamSourceOf(GStream& stream, GImageSource& source) const
{
    if (!m_loader)
        return ImgNoCodec;
    if (!m_loader->IsStreamBased())
        return ImgNotStreamBased;
    source.stream = &stream;
    return ImgOk;
}

GImageStatus GImage::CheckPixelReadStream(GStream& stream)
{
    GImageSource source;
    if (const GImageStatus status = StreamSourceOf(stream, source); status != ImgOk)
        return status;
    const std::int32_t start = stream.Tell();
    const GImageStatus status = CheckPixelReadOf(source);
    if (!stream.Seek(start, 0))
        return ImgReadWriteError;
    return status;
}

GImageStatus GImage::ReadPixelsStream(GStream& stream)
{
    GImageSource source;
    if (const GImageStatus status = StreamSourceOf(stream, source); status != ImgOk)
        return status;
    return ReadPixelsFrom(source);
}

void GImage::ForceOpaque()
{
    if (!m_loader || m_loader->KeepsAlpha())
        return;
    for (GLayerDesc& desc : m_layers) {
        if (!desc.pixels)
            continue;
        const std::uint64_t count = desc.PixelCount();
        std::uint8_t* alpha = desc.pixels + 3;
        for (std::uint64_t i = 0; i < count; ++i, alpha += 4)
            *alpha = 255;
    }
}

void GImage::EndProgress()
{
    if (m_progress)
        m_progress->End();
}

GParamSet* GImage::GetDecoderParams()
{
    return m_loader && m_loader->HasLoadParams() ? &m_loader->GetLoadParams() : nullptr;
}

GParamSet* GImage::GetEncoderParams()
{
    return m_loader && m_loader->HasSaveParams() ? &m_loader->GetSaveParams() : nullptr;
}

void GImage::GetEncodingLimits(GEncodingLimits& limits) const
{
    if (!m_loader)
        return;
    m_loader->AddEncodingLimits(*this, limits);
    if (!m_loader->KeepsLayers() && m_layers.size() >= 2)
        limits.push_back({GEncodingLimit::LayersLost, 0});
}

GImageStatus GImage::Save(const GFileName& fileName)
{
    ClearReplaceError();
    if (!m_loader)
        return ImgNoCodec;
    GSaveFile stream;
    if (!stream.Open(fileName)) {
        EndProgress();
        return ImgReadWriteError;
    }
    GImageSource target;
    target.fileName = stream.TempName();
    if (m_loader->IsStreamBased()) {
        target.stream = &stream;
    } else if (!stream.Close()) {
        // A file-based codec opens the (reserved, empty) temporary file itself.
        stream.Fail(lwplatform::LastHostError());
        stream.Cancel();
        EndProgress();
        return ImgReadWriteError;
    }

    ::SetLastError(0);
    errno = 0;
    GImageStatus status = m_loader->Write(target, *this);
    // Why a write failed: the file functions' error, or one the codec's library met writing the
    // file itself.
    if (status != ImgOk)
        stream.Fail(lwplatform::LastHostError() != 0 ? lwplatform::LastHostError()
                    : status == ImgNoMemory                ? ENOMEM
                                                           : errno);
    // A codec that wrote the file itself closed it without flushing: the replacement flushes it.
    // A write of the stream that fell short fails the save even when the codec missed it.
    if (!stream.Commit() && status == ImgOk)
        status = ImgReadWriteError;
    EndProgress();
    return status;
}

void GImage::AddLayer(const GLayerDesc& desc)
{
    m_layers.push_back(desc);
}
