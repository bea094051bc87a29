/*
 * Reads a Photo CD pack in two passes that each open the file and check its signature anew. The
 * header read describes the picture at resolution 3 and can also fill a thumbnail; the pixel read
 * takes the resolution from the load parameters and requires a layer already sized and allocated
 * for it. Resolutions 1 to 3 are read in one block and converted here, while higher ones go to
 * PhotoCdDecoder line by line. The rotation code decides both the expected size and where each
 * pixel lands.
 */
#include "imageio/GImageLoaderPCD.h"

#include "document/GProgressListener.h"
#include "imageio/GImage.h"
#include "imageio/PhotoCdDecoder.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GParam.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// Indexed by resolution; entry 0 only fills the place. Each image ends before the next begins:
// resolution 1 takes 3 * 192 * 64 = 36864 bytes from 8192, so it ends at 45056, below 47104.
constexpr std::int32_t kBaseOffsets[4] = {0, 8192, 47104, 196608};

// Seeks to offset and compares the 7 bytes there: 0 equal, 13 different (or short), 1 nothing
// read.
GImageStatus CompareSevenBytes(GFileStream& stream, std::int32_t offset, const char* text)
{
    char bytes[7] = {};
    if (!stream.Seek(offset, 0))
        return ImgReadWriteError;
    const std::int32_t read = stream.Read(bytes, 7);
    if (read <= 0)
        return ImgReadWriteError;
    return read == 7 && std::memcmp(bytes, text, 7) == 0 ? ImgOk : ImgBadSignature;
}

// The load set's "Resolution"; 3 (the default) when the set holds no such number.
int ResolutionOf(const GParamSet& params)
{
    const GParam* value = params.Find("Resolution");
    std::int32_t resolution = 3;
    // The type is tested before the cast, and a parameter with several values is ignored. The
    // number's range is not checked here: ReadFilePixels refuses values below 1.
    if (value && value->GetType() == GParamInt::kType && static_cast<const GParamInt*>(value)->GetCount() == 1)
        params.GetInt("Resolution", resolution);
    return resolution;
}

} // namespace

GImageLoaderPCD::GImageLoaderPCD()
{
    m_loadParams.SetBool("LimitResolution", false);
    m_loadParams.SetInt("Resolution", 3);
}

bool GImageLoaderPCD::ResolutionSize(int resolution, int rotation, std::uint32_t& width, std::uint32_t& height)
{
    static constexpr std::uint32_t kWidths[6] = {0, 192, 384, 768, 1536, 3072};
    if (resolution < 1 || resolution > 5)
        return false;
    width = kWidths[resolution];
    // Pictures are 3:2, so 768 gives 512. Odd rotation codes are quarter turns and exchange the
    // sides.
    height = kWidths[resolution] * 2 / 3;
    if (rotation & 1)
        std::swap(width, height);
    return true;
}

void GImageLoaderPCD::BaseToRgb(int luma, int chroma1, int chroma2, std::uint8_t* rgb)
{
    // Chroma values 156 and 137 are neutral: all three channels then equal 1.407488 * luma, so
    // luma 100 gives 140.75, stored as 141.
    const double y = 1.407488 * luma;
    const double values[3] = {
        y + 1.3230336 * (chroma2 - 137),
        y - 0.3954176 * (chroma1 - 156) - 0.67392 * (chroma2 - 137),
        y + 2.0360448 * (chroma1 - 156),
    };
    for (int i = 0; i < 3; ++i) {
        const int v = static_cast<int>(values[i] + 0.5);
        // Clamping is needed because bright samples overshoot: neutral luma 182 gives 256, which
        // would wrap to 0 in a byte.
        rgb[i] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

GImageStatus GImageLoaderPCD::CheckSignature(GFileStream& stream)
{
    GImageStatus status = CompareSevenBytes(stream, 2048, "PCD_IPI");
    if (status != ImgOk)
        return status;
    if (!stream.Seek(0, 0))
        return ImgReadWriteError;
    // BytesLeft is the whole file length only because of the seek to 0 just before.
    const std::int64_t length = stream.BytesLeft();
    if (length < static_cast<std::int64_t>(PhotoCdDecoder::kBaseOnlyBytes))
        return ImgUnsupported;
    // Set on each check, so a loader used for several files describes the latest one.
    m_loadParams.SetBool("LimitResolution", length == static_cast<std::int64_t>(PhotoCdDecoder::kBaseOnlyBytes));
    // Here a match is the bad case. ImgBadSignature, which also covers a short read, means the
    // pack is acceptable and becomes ImgOk.
    status = CompareSevenBytes(stream, 0, "PCD_OPA");
    if (status == ImgReadWriteError)
        return status;
    return status == ImgOk ? ImgUnsupported : ImgOk; // an overview pack
}

int GImageLoaderPCD::ReadRotation(GFileStream& stream)
{
    if (!stream.Seek(static_cast<std::int32_t>(PhotoCdDecoder::kOldRotationOffset), 0))
        return -1;
    const int oldByte = stream.GetChar();
    if (oldByte < 0 || !stream.Seek(static_cast<std::int32_t>(PhotoCdDecoder::kAttributesOffset), 0))
        return -1;
    const int attributes = stream.GetChar();
    // The test is made on the int, before narrowing to a byte would hide the negative value.
    if (attributes < 0)
        return -1;
    return PhotoCdDecoder::RotationOf(static_cast<std::uint8_t>(attributes), static_cast<std::uint8_t>(oldByte));
}

GImageStatus GImageLoaderPCD::DecodeBase(GFileStream& stream, int resolution, int rotation, std::uint8_t* pixels)
{
    std::uint32_t w = 0, h = 0;
    // The file holds the picture unturned, so the size is taken with rotation 0; w and h stay the
    // stored sides throughout.
    ResolutionSize(resolution, 0, w, h);
    // A group covers two picture rows: two luma rows of w bytes, then w / 2 bytes of each chroma.
    // At resolution 3 that is 2304 bytes a group, 256 groups and 589824 bytes in all.
    const std::size_t groupBytes = 3 * static_cast<std::size_t>(w);
    std::vector<std::uint8_t> data;
    try {
        data.resize(groupBytes * (h / 2));
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    if (!stream.Seek(kBaseOffsets[resolution], 0))
        return ImgReadWriteError;
    if (stream.Read(data.data(), static_cast<std::int32_t>(data.size())) != static_cast<std::int32_t>(data.size()))
        return ImgReadWriteError;

    const std::size_t resultWidth = rotation & 1 ? h : w;
    // Where source pixel (x, y) lands, as a pixel index of the turned picture.
    const auto place = [&](std::size_t x, std::size_t y) -> std::size_t {
        // For a 192 x 128 source, code 1 sends pixel (0, 0) to index 191 * 128, the bottom left
        // corner, which is a quarter turn counterclockwise. Code 3 sends it to index 127, the top
        // right corner, a clockwise turn.
        switch (rotation) {
        case 1: return (w - 1 - x) * resultWidth + y;
        case 2: return (h - 1 - y) * resultWidth + (w - 1 - x);
        case 3: return x * resultWidth + (h - 1 - y);
        default: return y * resultWidth + x;
        }
    };
    for (std::size_t k = 0; k < h / 2; ++k) {
        const std::uint8_t* group = data.data() + k * groupBytes;
        const std::uint8_t* c1 = group + 2 * w;
        const std::uint8_t* c2 = c1 + w / 2;
        for (std::size_t half = 0; half < 2; ++half) {
            const std::uint8_t* luma = group + half * w;
            for (std::size_t x = 0; x < w; ++x) {
                std::uint8_t rgb[3];
                // One chroma pair serves a 2 x 2 block: x / 2 shares it between neighbours, and
                // both luma rows of the group use the same chroma rows.
                BaseToRgb(luma[x], c1[x / 2], c2[x / 2], rgb);
                std::uint8_t* p = pixels + 4 * place(x, 2 * k + half);
                p[0] = rgb[2];
                p[1] = rgb[1];
                p[2] = rgb[0];
            }
        }
    }
    return ImgOk;
}

GImageStatus GImageLoaderPCD::ReadThumbnail(GFileStream& stream, int rotation, ThumbnailRequest& request)
{
    // Narrow boxes use the 192-wide image, which is a sixteenth of the data of the 768-wide one;
    // the box height plays no part in the choice.
    const int resolution = request.boxWidth < 512 ? 1 : 3;
    std::uint32_t w = 0, h = 0;
    ResolutionSize(resolution, rotation, w, h);
    std::vector<std::uint32_t> work;
    try {
        // The zero fill also settles the fourth byte of each pixel, which DecodeBase leaves alone.
        work.assign(static_cast<std::size_t>(w) * h, 0u);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    const GImageStatus status = DecodeBase(stream, resolution, rotation, reinterpret_cast<std::uint8_t*>(work.data()));
    if (status != ImgOk)
        return status;
    std::int32_t resultWidth = 0, resultHeight = 0;
    FitThumbnail(w, h, request.boxWidth, request.boxHeight, resultWidth, resultHeight);
    const ThumbnailSampler sampler(w, h, resultWidth, resultHeight);
    for (std::int32_t j = 0; j < resultHeight; ++j) {
        // Source rows are w pixels apart, but rows in the request's buffer are boxWidth apart,
        // even when the result is narrower than the box.
        sampler.SampleRow(work.data() + static_cast<std::size_t>(sampler.SourceRow(j)) * w,
                          request.buffer + static_cast<std::size_t>(j) * static_cast<std::size_t>(request.boxWidth));
    }
    // The sizes are stored last, so a failed read leaves the request's result fields as they were.
    request.resultWidth = resultWidth;
    request.resultHeight = resultHeight;
    return ImgOk;
}

GImageStatus GImageLoaderPCD::ReadFileHeader(const GFileName& fileName, GImage& image, ThumbnailRequest* request)
{
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream)
        return ImgReadWriteError;
    const GImageStatus status = CheckSignature(*stream);
    if (status != ImgOk)
        return status;
    const int rotation = ReadRotation(*stream);
    if (rotation < 0)
        return ImgReadWriteError;
    GLayerDesc desc;
    // The size is that of resolution 3 whatever the "Resolution" parameter holds; a caller wanting
    // another must resize the layer before the pixel read.
    ResolutionSize(3, rotation, desc.width, desc.height);
    image.SetColorMode(24);
    image.AddLayer(desc);
    // Every resolution of a pack (at most 3072 x 2048) is within what a read may make unfilled.
    image.SetFillDemand({0, 0});
    if (!request)
        return ImgOk;
    return ReadThumbnail(*stream, rotation, *request);
}

GImageStatus GImageLoaderPCD::ReadFilePixels(const GFileName& fileName, GImage& image)
{
    const int resolution = ResolutionOf(m_loadParams);
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream)
        return ImgReadWriteError;
    const GImageStatus status = CheckSignature(*stream);
    if (status != ImgOk)
        return status;
    // Tested after the signature, so a file of another kind reports its own status first.
    if (resolution < 1)
        return ImgBadResolution;
    if (image.GetLayers().empty() || !image.GetLayers()[0].pixels)
        return ImgNoPixelMemory;
    if (resolution > 3) {
        // The decoder opens the file by name itself, so this handle is closed first.
        stream.reset();
        return ReadHighResolution(fileName, resolution, image);
    }
    const int rotation = ReadRotation(*stream);
    if (rotation < 0)
        return ImgReadWriteError;
    const GLayerDesc& layer = image.GetLayers()[0];
    std::uint32_t w = 0, h = 0;
    ResolutionSize(resolution, rotation, w, h);
    // DecodeBase has no bounds of its own and writes w * h pixels, so the layer must match
    // exactly. Resolution 2 with rotation 1, for example, needs 256 x 384.
    if (layer.width != w || layer.height != h)
        return ImgInvalidHeader;
    return DecodeBase(*stream, resolution, rotation, layer.pixels);
}

GImageStatus GImageLoaderPCD::ReadHighResolution(const GFileName& fileName, int resolution, GImage& image)
{
    PhotoCdDecoder decoder;
    if (decoder.Open(fileName) != 0)
        return ImgReadWriteError;
    // Selecting with the pack's own rotation makes the result sizes below those of the turned
    // picture.
    if (decoder.Select(resolution, decoder.GetRotation()) != 0)
        return ImgReadWriteError;
    const GLayerDesc& layer = image.GetLayers()[0];
    const int lines = decoder.ResultHeight();
    const int width = decoder.ResultWidth();
    // Compared before Decode, so a wrongly sized layer is refused without the cost of decoding.
    if (layer.width != static_cast<std::uint32_t>(width) || layer.height != static_cast<std::uint32_t>(lines))
        return ImgInvalidHeader;
    if (decoder.Decode() != 0)
        return ImgReadWriteError;
    GProgressListener* progress = image.GetProgressListener();
    // The listener is optional. Steps count lines copied out, from 1 to lines, and begin only
    // after Decode has finished.
    if (progress)
        progress->Begin(static_cast<unsigned>(lines));
    for (int i = 0; i < lines; ++i) {
        // Layer rows are packed without gaps, four bytes a pixel.
        decoder.GetLineBgrx(i, layer.pixels + static_cast<std::size_t>(i) * width * 4);
        if (progress)
            progress->Step(static_cast<unsigned>(i + 1));
    }
    return ImgOk;
}
