/*
 * Reads and writes a layered picture held as one big-endian stream: a header, the background's
 * four-byte pixels, then a block for each further layer and a closing marker. Reading takes two
 * passes over the same bytes. The header pass walks the blocks, describes each layer while
 * skipping its pixels and, on request, seeks back to compose a thumbnail. The pixel pass starts
 * again at the header and fills the memory sized from those descriptions, so it checks the sizes
 * once more. Writing checks every layer against the field ranges first and then emits the same
 * layout in one go.
 */
#include "imageio/GImageLoaderVMI.h"

#include "document/Blend.h"
#include "document/GProgressListener.h"
#include "imageio/GImage.h"
#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// ReadStreamHeader ends the layer list at any byte other than this one, so kEndMarker matters only
// to the writer.
constexpr std::uint8_t kLayerMarker = 1;
constexpr std::uint8_t kEndMarker = 0;
// Written to byte 12 of the header; neither read pass looks at it.
constexpr std::uint8_t kHeaderFlag = 24;
// Largest value a 16-bit field holds: a longer side is refused on writing, while a larger
// resolution is lowered to it.
constexpr std::uint32_t kMaxSideGImageLoaderVMI = 0xFFFF;
constexpr std::int32_t kChunk = 1 << 24;   // bytes moved by one stream call

// Reads exactly count bytes in steps the stream's 32-bit counts can carry.
bool ReadAllGImageLoaderVMI(GStream& stream, void* buffer, std::uint64_t count)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        // The minimum is taken in 64 bits before narrowing, so a count above the signed 32-bit
        // range is not cut. 40,000,000 bytes go as two steps of 16,777,216 and one of 6,445,568.
        const std::int32_t step = static_cast<std::int32_t>(std::min<std::uint64_t>(count, kChunk));
        // A short read fails the whole call, with the buffer partly filled and the stream moved
        // on.
        if (stream.Read(p, step) != step)
            return false;
        p += step;
        count -= static_cast<std::uint64_t>(step);
    }
    return true;
}

// Counterpart of the read helper with the same steps; after a failure the bytes already written
// stay in the stream.
bool WriteAllGImageLoaderVMI(GStream& stream, const void* buffer, std::uint64_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const std::int32_t step = static_cast<std::int32_t>(std::min<std::uint64_t>(count, kChunk));
        if (stream.Write(p, step) != step)
            return false;
        p += step;
        count -= static_cast<std::uint64_t>(step);
    }
    return true;
}

// The fields of a layer block after its marker.
struct BlockHead {
    // Zero sides pass through ReadBlockHead; ReadStreamHeader is what refuses them.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Offset from the background's top left corner, negative when the layer starts outside it.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t transparency = 0;
    std::uint32_t blendMode = 0;
    bool hidden = false;
    GString name;
};

// Reads the 11 bytes after the marker and the 64-byte name. Values the program cannot use are
// clamped: transparency to 0..100, the blend mode to the modes that exist.
bool ReadBlockHead(GStream& stream, BlockHead& head)
{
    // One byte less than the full block head, because the caller has already consumed the marker
    // with GetChar.
    std::uint8_t raw[GImageLoaderVMI::BlockHeadSize - 1 + GImageLoaderVMI::NameSize];
    if (stream.Read(raw, sizeof raw) != static_cast<std::int32_t>(sizeof raw))
        return false;
    head.width = lw::LoadBE16(raw);
    head.height = lw::LoadBE16(raw + 2);
    // The cast through 16 signed bits restores negative offsets: bytes FF F6 load as 65526 and
    // become -10.
    head.x = static_cast<std::int16_t>(lw::LoadBE16(raw + 4));
    head.y = static_cast<std::int16_t>(lw::LoadBE16(raw + 6));
    head.transparency = std::min<int>(raw[8], 100);
    head.blendMode = std::min<unsigned>(raw[9], GImageLoaderVMI::BlendModeMax);
    // Only the value 1 hides a layer; any other byte leaves it visible.
    head.hidden = raw[10] == 1;
    const char* name = reinterpret_cast<const char*>(raw + 11);
    // A name that fills its field has no terminating zero, so the length is bounded here and the
    // temporary string supplies the terminator.
    const std::size_t length = strnlen(name, GImageLoaderVMI::NameSize);
    head.name = GString(std::string(name, length).c_str());
    return true;
}

// Where the pixels of each layer description start in the stream.
using PixelOffsets = std::vector<std::int32_t>;

// Composes the reduced copy of the background and the visible layers into the request's buffer.
GImageStatus ComposeThumbnail(GStream& stream, const GImage& image, const PixelOffsets& offsets,
                              ThumbnailRequest& request)
{
    // offsets[n] belongs to layers[n]; ReadStreamHeader keeps the two lists in step.
    const GLayerDescs& layers = image.GetLayers();
    const GLayerDesc& background = layers[0];
    FitThumbnail(background.width, background.height, request.boxWidth, request.boxHeight,
                 request.resultWidth, request.resultHeight);
    const ThumbnailSampler sampler(background.width, background.height, request.resultWidth, request.resultHeight);
    // Rows in the buffer lie a full box width apart, even when the fitted picture is narrower.
    const std::int64_t stride = request.boxWidth;

    // Holds one source row at a time and is reused for each layer, so memory depends on the layer
    // width and not on the height.
    std::vector<std::uint32_t> row;
    try {
        row.resize(background.width);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(background.width) * 4u;
    std::int64_t rowsRead = -1; // index of the row in the buffer
    if (!stream.Seek(offsets[0], 0))
        return ImgReadWriteError;
    for (std::int32_t j = 0; j < sampler.ResultHeight(); ++j) {
        std::uint32_t* out = request.buffer + j * stride;
        const std::int64_t source = sampler.SourceRow(j);
        if (source >= background.height) {
            std::fill(out, out + sampler.ResultWidth(), 0u);
            continue;
        }
        // Result rows that map to the same source row reuse the buffer. Otherwise the rows between
        // are skipped: after row 4, row 10 needs 10 - 4 - 1 = 5 skipped rows. This relies on
        // source rows never going backwards, since the difference is cast to unsigned.
        if (source != rowsRead) {
            if (!SkipBytes(stream, static_cast<std::uint64_t>(source - rowsRead - 1) * rowBytes)
                || !ReadAllGImageLoaderVMI(stream, row.data(), rowBytes))
                return ImgReadWriteError;
            rowsRead = source;
        }
        sampler.SampleRow(row.data(), out);
    }

    // Layers are blended in list order onto what is already in the buffer, so changing the order
    // changes the result.
    for (std::size_t n = 1; n < layers.size(); ++n) {
        const GLayerDesc& layer = layers[n];
        if (!layer.visible)
            continue;
        try {
            row.resize(layer.width);
        } catch (const std::bad_alloc&) {
            return ImgNoMemory;
        }
        const std::uint64_t layerRowBytes = static_cast<std::uint64_t>(layer.width) * 4u;
        if (!stream.Seek(offsets[n], 0))
            return ImgReadWriteError;
        // The seek put the stream at this layer's first row, so the count of rows read starts
        // afresh; with -1 the first skip is exactly ly rows.
        rowsRead = -1;
        for (std::int32_t j = 0; j < sampler.ResultHeight(); ++j) {
            // Turns a background row into a row of the layer: with y = -10, background row 5 is
            // layer row 15. Rows outside the layer leave the buffer untouched.
            const std::int64_t ly = sampler.SourceRow(j) - layer.y;
            if (ly < 0 || ly >= layer.height)
                continue;
            if (ly != rowsRead) {
                if (!SkipBytes(stream, static_cast<std::uint64_t>(ly - rowsRead - 1) * layerRowBytes)
                    || !ReadAllGImageLoaderVMI(stream, row.data(), layerRowBytes))
                    return ImgReadWriteError;
                rowsRead = ly;
            }
            std::uint32_t* out = request.buffer + j * stride;
            for (std::int32_t i = 0; i < sampler.ResultWidth(); ++i) {
                const std::int64_t lx = sampler.SourceColumn(i) - layer.x;
                if (lx < 0 || lx >= layer.width)
                    continue;
                const std::uint32_t pixel = row[static_cast<std::size_t>(lx)];
                // A pixel of four zero bytes contributes nothing and is not blended.
                if (pixel != 0)
                    out[i] = BlendPixelRGB(out[i], pixel, static_cast<unsigned char>(layer.blendMode),
                                           layer.transparency);
            }
        }
    }
    return ImgOk;
}

} // namespace

GImageStatus GImageLoaderVMI::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    std::uint8_t header[HeaderSize];
    if (stream.Read(header, HeaderSize) != HeaderSize || stream.HasError())
        return ImgReadWriteError;
    // Both signatures are read alike; WriteStream produces only the first.
    if (std::memcmp(header, "VMID", 4) != 0 && std::memcmp(header, "VMIF", 4) != 0)
        return ImgBadSignature;

    GLayerDesc background;
    background.width = lw::LoadBE16(header + 4);
    background.height = lw::LoadBE16(header + 6);
    const GImageStatus size = CheckImageSize(background.width, background.height);
    if (size != ImgOk)
        return size;
    PixelOffsets offsets;
    offsets.push_back(stream.Tell());
    // The background must be whole: without it there is no picture.
    if (!SkipBytes(stream, background.ByteCount()))
        return ImgReadWriteError;
    image.AddLayer(background);
    image.SetResolution(lw::LoadBE16(header + 8), lw::LoadBE16(header + 10));
    image.SetColorMode(32);

    std::uint64_t totalPixels = background.PixelCount();
    while (stream.IsOk()) {
        if (stream.GetChar() != kLayerMarker)
            break;
        BlockHead head;
        if (!ReadBlockHead(stream, head))
            break; // cut short inside a block head: the complete layers stand
        // Unlike a block cut short, a complete head with a zero side rejects the whole file.
        if (head.width == 0 || head.height == 0)
            return ImgInvalidHeader;
        GLayerDesc desc;
        desc.width = head.width;
        desc.height = head.height;
        // The cap applies to the running sum with the background included, so many small layers
        // cannot together describe more than it allows. It is tested before the layer is added.
        totalPixels += desc.PixelCount();
        if (totalPixels > ImagePixelCap())
            return ImgNoMemory;
        // Taken before the skip but stored only once the layer is accepted, which keeps offsets
        // and layers the same length.
        const std::int32_t pixelsAt = stream.Tell();
        if (!SkipBytes(stream, desc.ByteCount()))
            break; // cut short inside the pixels: this layer is left out
        desc.name = head.name;
        desc.visible = head.hidden ? 0 : 1;
        desc.x = head.x;
        desc.y = head.y;
        desc.transparency = head.transparency;
        desc.blendMode = head.blendMode;
        image.AddLayer(desc);
        offsets.push_back(pixelsAt);
    }
    // The loop tolerates a file that simply ends early; a stream error still fails the read.
    if (stream.HasError())
        return ImgReadWriteError;
    // Every layer described holds its pixels: four bytes each.
    std::uint64_t described = 0;
    for (const GLayerDesc& desc : image.GetLayers())
        described += desc.ByteCount();
    image.SetFillDemand({described, 0});

    // Runs after the walk because it needs all offsets, and it leaves the stream at a different
    // position.
    if (request) {
        const GImageStatus status = ComposeThumbnail(stream, image, offsets, *request);
        if (status != ImgOk)
            return status;
    }
    return stream.HasError() ? ImgReadWriteError : ImgOk;
}

GImageStatus GImageLoaderVMI::ReadStreamPixels(GStream& stream, GImage& image)
{
    GLayerDescs& layers = image.GetLayers();
    // The layers must already be described and their pixel memory provided, and the stream must
    // stand at the header again.
    if (layers.empty())
        return ImgNoPixelMemory;
    std::uint8_t header[HeaderSize];
    if (stream.Read(header, HeaderSize) != HeaderSize || stream.HasError())
        return ImgReadWriteError;
    if (std::memcmp(header, "VMID", 4) != 0 && std::memcmp(header, "VMIF", 4) != 0)
        return ImgBadSignature;
    // The descriptions size the memory being filled: the file must agree with them.
    GLayerDesc& background = layers[0];
    if (lw::LoadBE16(header + 4) != background.width || lw::LoadBE16(header + 6) != background.height)
        return ImgInvalidHeader;
    GProgressListener* progress = image.GetProgressListener();
    if (progress)
        progress->Begin(static_cast<unsigned>(layers.size()));
    if (!ReadAllGImageLoaderVMI(stream, background.pixels, background.ByteCount()))
        return ImgReadWriteError;
    const std::uint64_t count = background.PixelCount();
    for (std::uint64_t i = 0; i < count; ++i)
        background.pixels[i * 4 + 3] = 255; // the background is always opaque
    if (progress)
        progress->Step(1);

    // Runs over the described layers and not up to an end marker, so a last layer dropped by the
    // header pass is never asked for.
    for (std::size_t n = 1; n < layers.size(); ++n) {
        GLayerDesc& desc = layers[n];
        BlockHead head;
        // Missing data is an error here, since the header pass found this block complete. The head
        // must be read to reach the pixels, but only its sizes are used; the other fields keep
        // their described values.
        if (stream.GetChar() != kLayerMarker || !ReadBlockHead(stream, head))
            return ImgReadWriteError;
        if (head.width != desc.width || head.height != desc.height)
            return ImgInvalidHeader;
        if (!ReadAllGImageLoaderVMI(stream, desc.pixels, desc.ByteCount()))
            return ImgReadWriteError;
        // The background counted as step 1, so three layers report 1, 2 and 3.
        if (progress)
            progress->Step(static_cast<unsigned>(n + 1));
    }
    return stream.HasError() ? ImgReadWriteError : ImgOk;
}

GImageStatus GImageLoaderVMI::WriteStream(GStream& stream, GImage& image)
{
    const GLayerDescs& layers = image.GetLayers();
    if (layers.empty())
        return ImgLayerCount;
    // Everything the format cannot hold is refused before the first byte, so no file is written
    // that would not open again or would put a layer in the wrong place.
    for (std::size_t n = 0; n < layers.size(); ++n) {
        const GLayerDesc& desc = layers[n];
        if (desc.width == 0 || desc.height == 0 || desc.width > kMaxSideGImageLoaderVMI || desc.height > kMaxSideGImageLoaderVMI)
            return ImgInvalidHeader;
        // The background is exempt because the format stores no position for it.
        if (n > 0 && (desc.x < INT16_MIN || desc.x > INT16_MAX || desc.y < INT16_MIN || desc.y > INT16_MAX))
            return ImgInvalidHeader;
        if (!desc.pixels)
            return ImgNoPixelMemory;
    }

    bool ok = true;
    std::uint8_t header[HeaderSize];
    std::memcpy(header, "VMID", 4);
    lw::StoreBE16(header + 4, static_cast<std::uint16_t>(layers[0].width));
    lw::StoreBE16(header + 6, static_cast<std::uint16_t>(layers[0].height));
    lw::StoreBE16(header + 8, static_cast<std::uint16_t>(std::min<std::uint32_t>(image.GetXResolution(), kMaxSideGImageLoaderVMI)));
    lw::StoreBE16(header + 10, static_cast<std::uint16_t>(std::min<std::uint32_t>(image.GetYResolution(), kMaxSideGImageLoaderVMI)));
    header[12] = kHeaderFlag;
    ok = WriteAllGImageLoaderVMI(stream, header, HeaderSize) && WriteAllGImageLoaderVMI(stream, layers[0].pixels, layers[0].ByteCount());

    for (std::size_t n = 1; ok && n < layers.size(); ++n) {
        const GLayerDesc& desc = layers[n];
        // Zeroed so that a short name is padded to the full field.
        std::uint8_t block[BlockHeadSize + NameSize] = {};
        block[0] = kLayerMarker;
        lw::StoreBE16(block + 1, static_cast<std::uint16_t>(desc.width));
        lw::StoreBE16(block + 3, static_cast<std::uint16_t>(desc.height));
        // Keeps the low 16 bits of a negative offset: -10 is stored as FF F6, which ReadBlockHead
        // turns back into -10.
        lw::StoreBE16(block + 5, static_cast<std::uint16_t>(static_cast<std::int16_t>(desc.x)));
        lw::StoreBE16(block + 7, static_cast<std::uint16_t>(static_cast<std::int16_t>(desc.y)));
        block[9] = static_cast<std::uint8_t>(std::clamp(desc.transparency, 0, 100));
        block[10] = static_cast<std::uint8_t>(std::min<std::uint32_t>(desc.blendMode, BlendModeMax));
        block[11] = desc.visible ? 0 : 1;
        // Longer names are cut to the field size, and a name that fills it is stored without a
        // terminator.
        const int nameLength = std::min(desc.name.GetLength(), NameSize);
        std::memcpy(block + BlockHeadSize, desc.name.c_str(), static_cast<std::size_t>(nameLength));
        ok = WriteAllGImageLoaderVMI(stream, block, sizeof block) && WriteAllGImageLoaderVMI(stream, desc.pixels, desc.ByteCount());
    }
    // The end marker is written only when everything before it succeeded; a failure leaves the
    // partial output in the stream.
    ok = ok && stream.PutChar(kEndMarker) == kEndMarker && stream.IsOk();
    return ok ? ImgOk : ImgReadWriteError;
}
