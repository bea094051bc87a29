#include "imageio/GImageLoaderPNG.h"

#include "document/GProgressListener.h"
#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/JpegMemory.h"
#include "imageio/PngStored.h"
#include "imageio/ReadWork.h"
#include "libs/GCL/GStream.h"
#include "platform/win32/WinPath.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// libpng reports errors by a long jump back to the frame that set its jump target. Every function
// below that sets one (setjmp) holds only plain values and pointers, so the jump skips no
// destructor; the objects with destructors (buffers, texts) live in the callers.

namespace {

// One open PNG file and the library's structures for it; plain data only.
struct PngFile {
    std::FILE* file = nullptr;
    // The open file of the load to read instead of opening the file (not owned).
    GStream* stream = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool writing = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    // The library's last error message, kept as the codec's last error.
    char message[160] = {};
};

// The library's error exit: remember the message and jump back to the frame that set the target.
void OnPngError(png_structp png, png_const_charp message)
{
    auto* file = static_cast<PngFile*>(png_get_error_ptr(png));
    if (file) {
        std::strncpy(file->message, message ? message : "libpng error", sizeof file->message - 1);
        file->message[sizeof file->message - 1] = '\0';
    }
    png_longjmp(png, 1);
}

// The file's position, a move to `at` and a read of `count` bytes, through the load's stream when
// it has one, else the file: the chunk walks read the file's chunk heads themselves.
std::int64_t PngTell(PngFile& f)
{
    return f.stream ? f.stream->Tell() : std::ftell(f.file);
}

bool PngSeek(PngFile& f, std::int64_t at)
{
    return f.stream ? at <= INT32_MAX && f.stream->Seek(static_cast<std::int32_t>(at), 0)
                    : std::fseek(f.file, static_cast<long>(at), SEEK_SET) == 0;
}

bool PngRead(PngFile& f, std::uint8_t* bytes, std::size_t count)
{
    return f.stream ? f.stream->Read(bytes, static_cast<std::int32_t>(count)) == static_cast<std::int32_t>(count)
                    : std::fread(bytes, 1, count, f.file) == count;
}

// Warnings (a damaged ancillary chunk, an unknown profile) are not shown to anyone.
void OnPngWarning(png_structp, png_const_charp) {}

// The library allocates through operator new, as the rest of the codec does.
png_voidp PngAllocate(png_structp, png_alloc_size_t size)
{
    return ::operator new(static_cast<std::size_t>(size), std::nothrow);
}

void PngRelease(png_structp, png_voidp block)
{
    ::operator delete(block);
}

// The chunks the library passes over as it reads them, neither inflated nor kept: every known
// ancillary chunk but tRNS (transparency) and pHYs (resolution), the only ones the codec uses; no
// transformation it asks for depends on them (no gamma or colour handling). Texts, profiles and
// the rest would otherwise be inflated (up to 8 MB each) and kept at every read, a thousand of them.
constexpr png_byte kPngChunksPassedOver[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0sBIT\0"
                                            "sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
// The longest side read: the reduced copy reads through one row of the picture's width (4 MB).
constexpr png_uint_32 kPngMaxSide = 1000000;
// Ancillary chunks kept (none is, as things stand) and the longest chunk the library allocates for.
constexpr png_uint_32 kPngChunkCacheMax = 32;
constexpr png_alloc_size_t kPngChunkMallocMax = 8000000;

// Sets what the library reads of a file and the limits of what it allocates for it.
void LimitPngReading(png_structp png)
{
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPngChunksPassedOver,
                                static_cast<int>(sizeof kPngChunksPassedOver / 5));
    png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
    png_set_chunk_cache_max(png, kPngChunkCacheMax);
    png_set_chunk_malloc_max(png, kPngChunkMallocMax);
}

// Opens the file by its host path with the C runtime's buffered functions.
std::FILE* OpenHostFile(const GFileName& fileName, const char* mode)
{
    const lwplatform::ResolvedPath path = lwplatform::ResolvePath(fileName.c_str());
    if (!path.ok())
        return nullptr;
    return std::fopen(path.host.c_str(), mode);
}

// Frees the structures and closes the file; false when closing failed (a written file may then
// be incomplete).
bool ClosePng(PngFile& f)
{
    if (f.png) {
        if (f.writing)
            png_destroy_write_struct(&f.png, f.info ? &f.info : nullptr);
        else
            png_destroy_read_struct(&f.png, f.info ? &f.info : nullptr, nullptr);
    }
    f.png = nullptr;
    f.info = nullptr;
    bool ok = true;
    if (f.file)
        ok = std::fclose(f.file) == 0;
    f.file = nullptr;
    return ok;
}

// The library's reads from the load's open file; a short read is the library's read error.
void ReadPngFromStream(png_structp png, png_bytep data, png_size_t length)
{
    auto* stream = static_cast<GStream*>(png_get_io_ptr(png));
    while (length > 0) {
        const auto piece = static_cast<std::int32_t>(std::min<png_size_t>(length, png_size_t{1} << 30));
        if (stream->Read(data, piece) != piece)
            png_error(png, "Read Error");
        data += piece;
        length -= static_cast<png_size_t>(piece);
    }
}

// Attaches the file and reads the information up to the image data. False on a library error.
bool ReadInfo(PngFile& f)
{
    if (setjmp(png_jmpbuf(f.png)))
        return false;
    if (f.stream)
        png_set_read_fn(f.png, f.stream, ReadPngFromStream);
    else
        png_init_io(f.png, f.file);
    png_set_sig_bytes(f.png, 4);
    png_read_info(f.png, f.info);
    png_get_IHDR(f.png, f.info, &f.width, &f.height, &f.bitDepth, &f.colorType, &f.interlace, nullptr, nullptr);
    return true;
}

// Opens the file (or reads the source's open file from its start), checks the signature and
// reads the information: 0, 13 (no PNG file) or 11.
GImageStatus OpenForReading(const GImageSource& source, PngFile& f)
{
    png_byte signature[4] = {};
    bool signatureRead = false;
    if (source.stream) {
        f.stream = source.stream;
        signatureRead = f.stream->Seek(0, 0) && f.stream->Read(signature, sizeof signature) == sizeof signature;
    } else {
        f.file = OpenHostFile(source.fileName, "rb");
        if (!f.file)
            return ImgBadSignature;
        signatureRead = std::fread(signature, 1, sizeof signature, f.file) == sizeof signature;
    }
    if (!signatureRead || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        ClosePng(f);
        return ImgBadSignature;
    }
    f.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &f, OnPngError, OnPngWarning, nullptr, PngAllocate,
                                     PngRelease);
    if (!f.png) {
        ClosePng(f);
        return ImgLibraryError;
    }
    LimitPngReading(f.png);
    f.info = png_create_info_struct(f.png);
    if (!f.info || !ReadInfo(f)) {
        ClosePng(f);
        return ImgLibraryError;
    }
    return ImgOk;
}

// The image data of the file once inflated, as a file that is not interlaced holds it: each row its
// filter byte and its packed samples (an interlaced file holds more).
std::uint64_t InflatedBytes(const PngFile& f)
{
    const int channels = f.colorType == PNG_COLOR_TYPE_RGB         ? 3
                         : f.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : f.colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                                    : 1;
    const std::uint64_t rowBits = std::uint64_t{f.width} * static_cast<std::uint64_t>(channels * f.bitDepth);
    return std::uint64_t{f.height} * (1 + (rowBits + 7) / 8);
}

// The bytes of the file outside the data of its image data chunks (IDAT): the signature, the other
// chunks, every chunk's length, type and check, and what follows the end chunk; the chunks are
// walked from the start to the end chunk or the file's end, and the file's position is left where
// it was (0 when the file's size is not known). Those bytes fill no pixel, so a file of thousands of
// empty image data chunks is not taken for one whose data fill the picture.
std::uint64_t BytesBesideImageData(PngFile& f)
{
    const auto tell = [&] { return PngTell(f); };
    const auto seek = [&](std::int64_t at) { return PngSeek(f, at); };
    const auto read = [&](std::uint8_t* bytes, std::size_t count) { return PngRead(f, bytes, count); };
    const std::int64_t resume = tell();
    if (resume < 0)
        return 0;
    // The end of the file, so that a chunk cut short counts only the bytes present.
    std::int64_t size = -1;
    if (f.stream) {
        if (f.stream->Seek(0, 0))
            size = f.stream->BytesLeft();
    } else if (std::fseek(f.file, 0, SEEK_END) == 0) {
        size = std::ftell(f.file);
    }
    std::uint64_t data = 0;
    std::int64_t at = 8;
    std::uint8_t head[8];
    while (size >= 0 && at < size && seek(at) && read(head, sizeof head)) {
        const std::uint64_t length = std::uint64_t{head[0]} << 24 | std::uint64_t{head[1]} << 16
                                     | std::uint64_t{head[2]} << 8 | head[3];
        if (std::memcmp(head + 4, "IDAT", 4) == 0)
            data += std::min<std::uint64_t>(length, static_cast<std::uint64_t>(size - at) - 8);
        if (std::memcmp(head + 4, "IEND", 4) == 0 || length > 0x7FFFFFFFu)
            break;
        at += static_cast<std::int64_t>(12 + length);
    }
    seek(resume);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size) - std::min(data, static_cast<std::uint64_t>(size));
}

// The EXIF data of an eXIf chunk before the image data, as the EXIF record of a JPEG file holds
// it (a length field, "Exif\0\0", then the chunk's TIFF data); empty when there is none, or when
// it is not TIFF data or too long for that record. The chunks are walked by their heads only, and
// the file's position is left where it was.
std::vector<std::uint8_t> ReadPngExifRecord(PngFile& f)
{
    const auto tell = [&] { return PngTell(f); };
    const auto seek = [&](std::int64_t at) { return PngSeek(f, at); };
    const auto read = [&](std::uint8_t* bytes, std::size_t count) { return PngRead(f, bytes, count); };
    constexpr std::uint32_t kRecordHead = 8; // length field and "Exif\0\0"
    std::vector<std::uint8_t> record;
    const std::int64_t resume = tell();
    if (resume < 0)
        return record;
    std::int64_t at = 8;
    std::uint8_t head[8];
    while (seek(at) && read(head, sizeof head)) {
        const std::uint32_t length = std::uint32_t{head[0]} << 24 | std::uint32_t{head[1]} << 16
                                     | std::uint32_t{head[2]} << 8 | head[3];
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0 || length > 0x7FFFFFFFu)
            break;
        if (std::memcmp(head + 4, "eXIf", 4) == 0) {
            // The record's length field counts the whole record.
            if (length >= 8 && length <= 0xFFFFu - kRecordHead) {
                record.assign(kRecordHead + length, 0);
                const std::uint32_t recordLength = length + kRecordHead;
                record[0] = static_cast<std::uint8_t>(recordLength >> 8);
                record[1] = static_cast<std::uint8_t>(recordLength);
                std::memcpy(record.data() + 2, "Exif\0\0", 6);
                const std::uint8_t* tiff = record.data() + kRecordHead;
                if (!read(record.data() + kRecordHead, length)
                    || !(std::memcmp(tiff, "II*\0", 4) == 0 || std::memcmp(tiff, "MM\0*", 4) == 0))
                    record.clear();
            }
            break;
        }
        at += static_cast<std::int64_t>(12) + length;
    }
    seek(resume);
    return record;
}

// Asks the library for rows of B, G, R, A bytes (see the header); an interlaced picture's rows
// come pass by pass, as stored. The number of bytes a row then takes, 0 on a library error.
png_size_t SetReadTransformations(PngFile& f)
{
    if (setjmp(png_jmpbuf(f.png)))
        return 0;
    png_structp png = f.png;
    if (f.bitDepth < 8)
        png_set_packing(png);
    if (f.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        if (png_get_valid(png, f.info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
    }
    // One transparent grey or colour (a tRNS chunk without a palette) becomes an alpha channel; a
    // key no pixel can take is passed over (the library would compare it cut to the depth).
    const bool keyed = PngKeyMatchesPixels(png, f.info);
    if (keyed)
        png_set_tRNS_to_alpha(png);
    if (f.colorType == PNG_COLOR_TYPE_GRAY || f.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (f.bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    png_set_bgr(png);
    const bool hasAlpha = (f.colorType & PNG_COLOR_MASK_ALPHA) != 0 || keyed
                          || (f.colorType == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, f.info, PNG_INFO_tRNS));
    if (!hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (f.bitDepth == 16)
        png_set_strip_16(png);
    png_read_update_info(png, f.info);
    return png_get_rowbytes(png, f.info);
}

// Reads what the conversion of stored pixels needs. Plain data only between setjmp and the jump.
bool ReadStoredPixels(PngFile& f, PngStoredPixels& p)
{
    if (setjmp(png_jmpbuf(f.png)))
        return false;
    ReadPngStoredPixels(f.png, f.info, p);
    return true;
}

// Reads every row of every pass as stored (packed samples, no conversion) through one row; only
// the sampled pixels that each pass row holds are converted, straight into the copy's rows (output
// row j of stride boxWidth words), so the passes of an interlaced file combine there and the work
// of a row is its inflating, whatever the picture's depth.
bool ReadSampledRows(PngFile& f, const PngPasses& passes, const PngStoredPixels& stored,
                     const ThumbnailSampler& sampler, std::uint32_t* out, std::size_t boxWidth, png_bytep scratch)
{
    if (setjmp(png_jmpbuf(f.png)))
        return false;
    for (int p = 0; p < passes.count; ++p) {
        const PngPass& pass = passes.pass[p];
        std::int32_t next = 0;
        for (png_uint_32 r = 0; r < pass.rows; ++r) {
            png_read_row(f.png, scratch, nullptr);
            const std::int64_t y = pass.firstRow + std::int64_t{r} * pass.rowStep;
            while (next < sampler.ResultHeight() && sampler.SourceRow(next) < y)
                ++next;
            if (next >= sampler.ResultHeight() || sampler.SourceRow(next) != y)
                continue;
            std::uint32_t* row = out + static_cast<std::size_t>(next) * boxWidth;
            std::uint64_t converted = 0;
            for (std::int32_t k = 0; k < sampler.ResultWidth(); ++k) {
                const std::int64_t x = sampler.SourceColumn(k) - pass.firstColumn;
                if (x < 0 || x % pass.columnStep != 0)
                    continue;
                row[k] = PngStoredPixel(stored, scratch, static_cast<png_uint_32>(x / pass.columnStep));
                ++converted;
            }
            readwork::Add(readwork::PngPixelsConverted, converted);
        }
    }
    return true;
}

// Sets the stored rows up for reading (pass by pass for an interlaced picture): the bytes of a
// stored row, 0 on a library error.
png_size_t SetStoredRows(PngFile& f)
{
    if (setjmp(png_jmpbuf(f.png)))
        return 0;
    png_read_update_info(f.png, f.info);
    return png_get_rowbytes(f.png, f.info);
}

// True when some pixel of the layer is not fully opaque.
bool HasTransparencyPng(const std::uint8_t* pixels, png_uint_32 width, png_uint_32 height)
{
    const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (pixels[4 * i + 3] != 255)
            return true;
    }
    return false;
}

// Writes the whole picture: header, pHYs, rows (each turned into R, G, B bytes, and A when alpha
// is set, in rgbRow, which holds a row), end. False on a library error. Every row is filtered by its left neighbour (Sub)
// and compressed at zlib level 3 tuned for filtered data: for photographs this writes files no
// larger than the library's adaptive filters at its default level, several times faster.
bool WriteAll(PngFile& f, const std::uint8_t* pixels, png_uint_32 width, png_uint_32 height, png_uint_32 xPerMetre,
              png_uint_32 yPerMetre, bool alpha, GProgressListener* progress, std::uint8_t* rgbRow,
              const std::vector<std::uint8_t>& exif)
{
    if (setjmp(png_jmpbuf(f.png)))
        return false;
    png_init_io(f.png, f.file);
    png_set_IHDR(f.png, f.info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(f.png, f.info, xPerMetre, yPerMetre, PNG_RESOLUTION_METER);
    if (!exif.empty())
        png_set_eXIf_1(f.png, f.info, static_cast<png_uint_32>(exif.size()), const_cast<png_bytep>(exif.data()));
    png_set_filter(f.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(f.png, 3);
    png_set_compression_strategy(f.png, Z_FILTERED);
    png_set_compression_buffer_size(f.png, 1u << 18);
    png_write_info(f.png, f.info);
    if (progress)
        progress->Begin(static_cast<unsigned>(height));
    const std::size_t stride = static_cast<std::size_t>(width) * 4u;
    const std::size_t channels = alpha ? 4u : 3u;
    for (png_uint_32 i = 0; i < height; ++i) {
        if (progress)
            progress->Step(static_cast<unsigned>(i));
        const std::uint8_t* src = pixels + stride * i;
        for (png_uint_32 x = 0; x < width; ++x) {
            std::uint8_t* out = rgbRow + channels * x;
            out[0] = src[4 * x + 2];
            out[1] = src[4 * x + 1];
            out[2] = src[4 * x];
            if (alpha)
                out[3] = src[4 * x + 3];
        }
        png_write_row(f.png, rgbRow);
    }
    png_write_end(f.png, nullptr);
    return true;
}

// Dots per inch of a pixels-per-metre value, and back; the file stores at most 2^31 - 1.
std::uint32_t DotsPerInch(png_uint_32 perMetre)
{
    return static_cast<std::uint32_t>(static_cast<double>(perMetre) * 0.0254000514892096 + 0.5);
}

png_uint_32 PixelsPerMetre(std::uint32_t dpi)
{
    const double perMetre = static_cast<double>(dpi) * 39.37007874015748;
    return perMetre >= static_cast<double>(PNG_UINT_31_MAX) ? PNG_UINT_31_MAX : static_cast<png_uint_32>(perMetre);
}

} // namespace

std::uint16_t GImageLoaderPNG::ColorModeOf(int colorType, int bitDepth)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16
                   ? static_cast<std::uint16_t>(200 + bitDepth)
                   : 0;
    case PNG_COLOR_TYPE_RGB:
        return bitDepth == 8 ? 24 : bitDepth == 16 ? 48 : 0;
    case PNG_COLOR_TYPE_PALETTE:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8
                   ? static_cast<std::uint16_t>(100 + bitDepth)
                   : 0;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return bitDepth == 8 ? 308 : bitDepth == 16 ? 316 : 0;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return bitDepth == 8 ? 32 : bitDepth == 16 ? 64 : 0;
    default:
        return 0;
    }
}

GImageStatus GImageLoaderPNG::ReadSourceHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request)
{
    PngFile f;
    GImageStatus status = OpenForReading(source, f);
    if (status != ImgOk) {
        if (f.message[0])
            m_lastError = f.message;
        return status;
    }
    status = CheckImageSize(f.width, f.height);
    if (status != ImgOk) {
        ClosePng(f);
        return status;
    }

    GLayerDesc desc;
    desc.width = f.width;
    desc.height = f.height;
    image.AddLayer(desc);
    image.SetColorMode(ColorModeOf(f.colorType, f.bitDepth));
    // The file's bytes beside its image data are asked for on top of deflate's densest.
    image.SetFillDemand({InflatedBytes(f) / DeflateMostBytesPerByte + BytesBesideImageData(f), 0});
    png_uint_32 xPerMetre = 0, yPerMetre = 0;
    int unit = 0;
    if (png_get_pHYs(f.png, f.info, &xPerMetre, &yPerMetre, &unit) && unit == PNG_RESOLUTION_METER)
        image.SetResolution(DotsPerInch(xPerMetre), DotsPerInch(yPerMetre));
    else
        image.SetResolution(0, 0);
    // The EXIF data, kept for the picture as a JPEG file's is (the caller owns the record).
    if (image.GetReadExif() && !image.GetExif()) {
        const std::vector<std::uint8_t> record = ReadPngExifRecord(f);
        if (!record.empty()) {
            auto* exif = new (std::nothrow) ExifTags();
            if (exif && exif->ReadBlock(record.data(), static_cast<std::uint32_t>(record.size())))
                image.SetExif(exif);
            else
                delete exif;
        }
    }

    if (!request) {
        ClosePng(f);
        return ImgOk;
    }

    PngStoredPixels stored;
    const png_size_t rowBytes = ReadStoredPixels(f, stored) ? SetStoredRows(f) : 0;
    if (rowBytes == 0) {
        if (f.message[0])
            m_lastError = f.message;
        ClosePng(f);
        return ImgLibraryError;
    }
    std::int32_t resultWidth = 0, resultHeight = 0;
    FitThumbnail(f.width, f.height, request->boxWidth, request->boxHeight, resultWidth, resultHeight);
    const ThumbnailSampler sampler(f.width, f.height, resultWidth, resultHeight);
    auto* scratch = new (std::nothrow) png_byte[rowBytes];
    if (!scratch) {
        ClosePng(f);
        return ImgNoMemory;
    }
    // Output pixels the file never delivers stay 0.
    for (std::int32_t j = 0; j < resultHeight; ++j)
        std::fill_n(request->buffer + static_cast<std::size_t>(j) * static_cast<std::size_t>(request->boxWidth),
                    resultWidth, 0u);
    const bool read = ReadSampledRows(f, PngPassesOf(f.width, f.height, f.interlace != PNG_INTERLACE_NONE), stored,
                                      sampler, request->buffer,
                                      static_cast<std::size_t>(request->boxWidth), scratch);
    if (read) {
        request->resultWidth = resultWidth;
        request->resultHeight = resultHeight;
    } else if (f.message[0]) {
        m_lastError = f.message;
    }
    delete[] scratch;
    ClosePng(f);
    return read ? ImgOk : ImgLibraryError;
}

GImageStatus GImageLoaderPNG::ReadSourcePixels(const GImageSource& source, GImage& image)
{
    PngFile f;
    GImageStatus status = OpenForReading(source, f);
    if (status != ImgOk) {
        if (f.message[0])
            m_lastError = f.message;
        return status;
    }
    if (image.GetLayers().empty() || !image.GetLayers()[0].pixels) {
        ClosePng(f);
        return ImgNoMemory;
    }
    GLayerDesc& desc = image.GetLayers()[0];
    // The memory was sized by the header read: the file must still describe the same picture.
    if (desc.width != f.width || desc.height != f.height) {
        ClosePng(f);
        return ImgInvalidHeader;
    }
    // Grey or palette samples of at most 8 bits as stored, through the table of their values; any
    // other rows as the library transforms them.
    PngStoredPixels stored;
    PngSampleTable table;
    const bool tabled = ReadStoredPixels(f, stored) && table.Set(stored);
    const png_size_t rowBytes = tabled ? SetStoredRows(f) : SetReadTransformations(f);
    if (rowBytes == 0 || (!tabled && rowBytes != static_cast<png_size_t>(f.width) * 4u)) {
        if (f.message[0])
            m_lastError = f.message;
        ClosePng(f);
        return rowBytes == 0 ? ImgLibraryError : ImgInvalidHeader;
    }
    PngPassRead read;
    read.passes = PngPassesOf(f.width, f.height, f.interlace != PNG_INTERLACE_NONE);
    read.table = tabled ? &table : nullptr;
    read.out = reinterpret_cast<std::uint32_t*>(desc.pixels);
    read.width = f.width;
    std::vector<png_byte> scratch, held;
    try {
        scratch.resize(rowBytes);
        held.resize(PngHeldBytes(read, png_get_bit_depth(f.png, f.info) * png_get_channels(f.png, f.info)));
    } catch (const std::bad_alloc&) {
        ClosePng(f);
        return ImgNoMemory;
    }
    read.scratch = scratch.data();
    read.held.bytes = held.empty() ? nullptr : held.data();
    const bool done = ReadPngPasses(f.png, read, image.GetProgressListener());
    if (!done) {
        // The memory was not zeroed first (DefinesEveryPixel): the rows not read are given 0.
        FinishFailedPngRead(read);
        if (f.message[0])
            m_lastError = f.message;
    }
    ClosePng(f);
    return done ? ImgOk : ImgLibraryError;
}

bool GImageLoaderPNG::DefinesEveryPixel(const GImageSource&, const GImage& image) const
{
    // The read gives every pixel of every pass its word, and a read that fails after its first row
    // gives the rows it did not reach 0, as zeroed memory would hold.
    const GLayerDescs& layers = image.GetLayers();
    return layers.size() == 1 && layers[0].bitsPerPixel == 32 && layers[0].pixels;
}

namespace {

// The eXIf chunk's data for the picture's EXIF record: its TIFF data, with the picture's size in
// the EXIF directory and a thumbnail of its pixels, as the JPEG writer keeps them; empty without
// a record.
std::vector<std::uint8_t> PngExifChunkOf(const GImage& image, const GLayerDesc& desc)
{
    std::vector<std::uint8_t> chunk;
    const ExifTags* exif = image.GetExif();
    const std::uint32_t length = exif && exif->GetBlock() ? exif->GetBlockLength() : 0;
    if (length < 16 || std::memcmp(exif->GetBlock() + 2, "Exif\0\0", 6) != 0)
        return chunk;
    auto* block = static_cast<std::uint8_t*>(std::malloc(length));
    if (!block)
        return chunk;
    std::memcpy(block, exif->GetBlock(), length);
    UpdateExifBlock(block, desc.pixels, static_cast<int>(desc.width), static_cast<int>(desc.height), 0, true);
    // The record's length field counts the whole record.
    const std::uint32_t updated = std::uint32_t{block[0]} << 8 | block[1];
    if (updated >= 16) {
        try {
            chunk.assign(block + 8, block + updated);
        } catch (const std::bad_alloc&) {
            chunk.clear();
        }
    }
    std::free(block);
    return chunk;
}

} // namespace

GImageStatus GImageLoaderPNG::WriteFile(const GFileName& fileName, GImage& image)
{
    if (image.GetLayers().empty())
        return ImgLayerCount;
    const GLayerDesc& desc = image.GetLayers()[0];
    if (!desc.pixels)
        return ImgNoPixelMemory;
    const GImageStatus size = CheckImageSize(desc.width, desc.height);
    if (size != ImgOk)
        return size;

    PngFile f;
    f.writing = true;
    f.file = OpenHostFile(fileName, "wb");
    if (!f.file)
        return ImgReadWriteError;
    f.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &f, OnPngError, OnPngWarning);
    if (!f.png) {
        ClosePng(f);
        return ImgLibraryError;
    }
    f.info = png_create_info_struct(f.png);
    if (!f.info) {
        ClosePng(f);
        return ImgLibraryError;
    }
    const bool alpha = HasTransparencyPng(desc.pixels, desc.width, desc.height);
    std::vector<std::uint8_t> rgbRow;
    try {
        rgbRow.resize(static_cast<std::size_t>(desc.width) * (alpha ? 4u : 3u));
    } catch (const std::bad_alloc&) {
        ClosePng(f);
        return ImgNoMemory;
    }
    const std::vector<std::uint8_t> exif = PngExifChunkOf(image, desc);
    const bool written = WriteAll(f, desc.pixels, desc.width, desc.height, PixelsPerMetre(image.GetXResolution()),
                                  PixelsPerMetre(image.GetYResolution()), alpha, image.GetProgressListener(),
                                  rgbRow.data(), exif);
    if (!written && f.message[0])
        m_lastError = f.message;
    const bool closed = ClosePng(f);
    if (!written)
        return ImgLibraryError;
    return closed ? ImgOk : ImgReadWriteError;
}
