#include "imageio/GImageLoaderTIFF.h"

#include "document/GProgressListener.h"
#include "imageio/CodecModule.h"
#include "imageio/GImage.h"
#include "imageio/JpegWork.h"
#include "imageio/ReadWork.h"
#include "imageio/TiffLibrary.h"
#include "libs/GCL/GStream.h"
#include "platform/win32/WinFile.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// The platform file a TIFF handle works on, and the library's last message about it.
struct TiffFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // The load's open file, read instead of the handle when set (not owned: closing forgets it).
    GStream* stream = nullptr;
    bool closeFailed = false;
    char message[200] = {};
};

// The library's table once the module is loaded (LoadTiffLibrary returned true before any call).
std::atomic<const TiffLibrary*> g_libraryGImageLoaderTIFF{nullptr};

const TiffLibrary& Tiff()
{
    return *g_libraryGImageLoaderTIFF.load(std::memory_order_acquire);
}

// Loads the library's module on first use; false with the reason when it cannot be had.
bool LoadTiffLibrary(GString& error)
{
    std::string why;
    const void* table = codecmodule::Load(kTiffModuleFile, kTiffModuleEntry, sizeof(TiffLibrary), why);
    if (!table) {
        error = why.c_str();
        return false;
    }
    g_libraryGImageLoaderTIFF.store(static_cast<const TiffLibrary*>(table), std::memory_order_release);
    return true;
}

TiffFile& FileOf(thandle_t fd)
{
    return *static_cast<TiffFile*>(fd);
}

// Reads and writes go to the platform file in pieces its 32-bit counts can carry.
constexpr tmsize_t kMaxPiece = tmsize_t{1} << 30;

tmsize_t ReadProc(thandle_t fd, void* buffer, tmsize_t size)
{
    tmsize_t done = 0;
    if (GStream* stream = FileOf(fd).stream) {
        while (done < size) {
            const auto piece = static_cast<std::int32_t>(std::min(size - done, kMaxPiece));
            const std::int32_t got = stream->Read(static_cast<char*>(buffer) + done, piece);
            if (got <= 0)
                return got < 0 && done == 0 ? -1 : done;
            done += got;
        }
        return done;
    }
    while (done < size) {
        const DWORD piece = static_cast<DWORD>(std::min(size - done, kMaxPiece));
        DWORD got = 0;
        if (!::ReadFile(FileOf(fd).handle, static_cast<char*>(buffer) + done, piece, &got, nullptr))
            return done > 0 ? done : -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

tmsize_t WriteProc(thandle_t fd, void* buffer, tmsize_t size)
{
    tmsize_t done = 0;
    while (done < size) {
        const DWORD piece = static_cast<DWORD>(std::min(size - done, kMaxPiece));
        DWORD put = 0;
        if (!::WriteFile(FileOf(fd).handle, static_cast<const char*>(buffer) + done, piece, &put, nullptr) || put == 0)
            return -1;
        done += put;
    }
    return done;
}

toff_t SeekProc(thandle_t fd, toff_t offset, int whence)
{
    if (GStream* stream = FileOf(fd).stream) {
        // The stream's positions are 32-bit: a place beyond them is refused.
        const std::int64_t base = whence == SEEK_CUR   ? stream->Tell()
                                  : whence == SEEK_END ? stream->Tell() + std::max<std::int64_t>(0, stream->BytesLeft())
                                                       : 0;
        const std::int64_t target = base + static_cast<std::int64_t>(offset);
        if (target < 0 || target > std::numeric_limits<std::int32_t>::max() ||
            !stream->Seek(static_cast<std::int32_t>(target), 0))
            return static_cast<toff_t>(-1);
        return static_cast<toff_t>(target);
    }
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (!::SetFilePointerEx(FileOf(fd).handle, distance, &position, method))
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(position.QuadPart);
}

int CloseProc(thandle_t fd)
{
    TiffFile& file = FileOf(fd);
    file.stream = nullptr;
    if (file.handle == INVALID_HANDLE_VALUE)
        return 0;
    const BOOL closed = ::CloseHandle(file.handle);
    file.handle = INVALID_HANDLE_VALUE;
    if (!closed)
        file.closeFailed = true;
    return closed ? 0 : -1;
}

toff_t SizeProc(thandle_t fd)
{
    if (const GStream* stream = FileOf(fd).stream) {
        const std::int64_t left = stream->BytesLeft();
        return left < 0 ? 0 : static_cast<toff_t>(stream->Tell() + left);
    }
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (!::GetFileSizeEx(FileOf(fd).handle, &size))
        return 0;
    return static_cast<toff_t>(size.QuadPart);
}

// The platform files cannot be mapped; for the pixel read, which reads the whole file anyway, the
// file is read into memory once and the library works on that copy (its reader of uncompressed
// tiles only works on mapped files). Files too large for one allocation are read piecewise.
constexpr toff_t kMaxInMemory = toff_t{1} << 31;

int MapProc(thandle_t fd, void** base, toff_t* size)
{
    const toff_t length = SizeProc(fd);
    if (length == 0 || length > kMaxInMemory)
        return 0;
    auto* copy = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(length)];
    if (!copy)
        return 0;
    const toff_t position = SeekProc(fd, 0, SEEK_CUR);
    if (position == static_cast<toff_t>(-1) || SeekProc(fd, 0, SEEK_SET) != 0
        || ReadProc(fd, copy, static_cast<tmsize_t>(length)) != static_cast<tmsize_t>(length)
        || SeekProc(fd, position, SEEK_SET) != position) {
        delete[] copy;
        return 0;
    }
    *base = copy;
    *size = length;
    return 1;
}

void UnmapProc(thandle_t, void* base, toff_t)
{
    delete[] static_cast<std::uint8_t*>(base);
}

// The library reports nothing to anyone: its last error is kept as the codec's last error.
int OnTiffError(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    if (auto* file = static_cast<TiffFile*>(userData)) {
        int used = 0;
        if (module)
            used = std::snprintf(file->message, sizeof file->message, "%s: ", module);
        if (used < 0 || used >= static_cast<int>(sizeof file->message))
            used = 0;
        std::vsnprintf(file->message + used, sizeof file->message - static_cast<std::size_t>(used), format, args);
    }
    return 1;
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// The process-wide handlers stay off as well, for messages the library gives before or outside
// a handle.
void SilenceLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Tiff().TIFFSetErrorHandler(nullptr);
        Tiff().TIFFSetWarningHandler(nullptr);
    });
}

// Opens the library on the platform file (mode "rb" to read, "wb" to write big-endian); no single
// allocation of the library may pass maxAlloc bytes. On failure the file is closed and null
// returned.
TIFF* OpenTiff(const GFileName& fileName, const char* mode, TiffFile& file, std::uint64_t maxAlloc = ImageMaxWorkBytes)
{
    SilenceLibrary();
    TIFFOpenOptions* options = Tiff().TIFFOpenOptionsAlloc();
    if (!options) {
        CloseProc(&file);
        return nullptr;
    }
    Tiff().TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxAlloc));
    Tiff().TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &file);
    Tiff().TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, &file);
    TIFF* tif = Tiff().TIFFClientOpenExt(fileName.c_str(), mode, &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                  MapProc, UnmapProc, options);
    Tiff().TIFFOpenOptionsFree(options);
    if (!tif)
        CloseProc(&file);
    return tif;
}

// Opens an existing file for reading; null when it cannot be opened or is no TIFF file. With
// whole the file is read into memory at once (see MapProc); otherwise only what is needed is read.
// No single allocation of the library passes maxAlloc.
// With the source's open file, that file is read from its start instead of opening the file again.
TIFF* OpenForReading(const GImageSource& source, TiffFile& file, bool whole, std::uint64_t maxAlloc)
{
    if (source.stream) {
        if (!source.stream->Seek(0, 0))
            return nullptr;
        file.stream = source.stream;
    } else {
        file.handle = ::CreateFileA(source.fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file.handle == INVALID_HANDLE_VALUE)
            return nullptr;
    }
    return OpenTiff(source.fileName, whole ? "rb" : "rbm", file, maxAlloc);
}

// A resolution of the file as whole dots per inch: values outside the range (huge, negative or
// not a number) are clamped before the conversion.
std::uint32_t ClampDpi(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// 0xAABBGGRR of the library (red in the lowest byte) as the program's B, G, R, A bytes.
inline std::uint32_t SwapRedBlue(std::uint32_t p)
{
    return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}

// How the file's alpha comes out of the RGBA interface.
enum class AlphaKind { None, Associated };

// The RGBA interface premultiplies unassociated alpha. The program keeps straight colour, so an
// unassociated alpha sample is presented to the interface as associated (stored values pass
// unchanged); a file whose alpha is associated is marked so that its colour is divided back.
AlphaKind PrepareAlpha(TIFF* tif)
{
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    if (!Tiff().TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) || count < 1 || !types)
        return AlphaKind::None;
    if (types[0] == EXTRASAMPLE_ASSOCALPHA)
        return AlphaKind::Associated;
    if (types[0] == EXTRASAMPLE_UNASSALPHA) {
        std::vector<std::uint16_t> relabelled(types, types + count);
        relabelled[0] = EXTRASAMPLE_ASSOCALPHA;
        Tiff().TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, count, relabelled.data());
    }
    return AlphaKind::None;
}

// A premultiplied 0xAABBGGRR word with its colour divided by its alpha (none without alpha).
inline std::uint32_t Unpremultiply(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    std::uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = std::min<std::uint32_t>(255, (((p >> shift) & 255u) * 255u + a / 2) / a);
        out |= c << shift;
    }
    return out;
}

// Orientations whose first file row is the bottom of the picture, and those whose first file column
// is its right edge (how the RGBA interface reads them; other values count as top-left).
bool BottomOrigin(std::uint16_t orientation)
{
    return orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT
           || orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
}

bool RightOrigin(std::uint16_t orientation)
{
    return orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT
           || orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
}

// The colour-mode code of the file's samples: grey 200 + bits (with alpha 300 + bits), palette
// 100 + bits, RGB 24 or 48 (with alpha 32 or 64), CMYK 400; 0 for any other layout.
std::uint16_t TiffColorMode(TIFF* tif)
{
    std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!Tiff().TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (!Tiff().TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) || !extraTypes)
        extraCount = 0;
    bool alpha = extraCount > 0 && (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
    // An RGB file of four samples that does not say what the fourth is: the library reads it as
    // alpha, and so it counts here.
    if (photometric == PHOTOMETRIC_RGB && samples == 4 && extraCount == 0) {
        alpha = true;
        extraCount = 1;
    }
    const int colours = samples - extraCount;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        if (colours != 1)
            return 0;
        if (alpha)
            return bits == 8 || bits == 16 ? static_cast<std::uint16_t>(300 + bits) : 0;
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 ? static_cast<std::uint16_t>(200 + bits) : 0;
    case PHOTOMETRIC_PALETTE:
        return colours == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8) ? static_cast<std::uint16_t>(100 + bits)
                                                                                  : 0;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
        if (colours != 3 || (bits != 8 && bits != 16))
            return 0;
        return static_cast<std::uint16_t>((alpha ? 32 : 24) * (bits / 8));
    case PHOTOMETRIC_SEPARATED:
        return colours == 4 && bits == 8 ? 400 : 0;
    default:
        return 0;
    }
}

// The least bytes of the file that fill the picture of the open directory: its samples raw (of a
// YCbCr file its luma alone), a PackBits run of 128 bytes of a row for two, deflate's and LZW's
// densest, a bit a row of a fax coding (a blank row of a two-dimensional one), a bit a block of 64
// pixels of JPEG data. The rarer codings ask their own densest: LZMA's longest match at the
// least its range coder spends on it (about 7,000 bytes a byte; 16,384 taken), a Zstandard block
// of at most 128 KB behind a header of three bytes (65,536 taken), PixarLog's deflate over two
// bytes a sample, a byte a row's run of the ThunderScan and NeXT codings, a two-byte run of 129
// bytes of each of SGI's log planes. A coding without a densest (JBIG's, WebP's and LERC's code a
// flat picture in a few bytes whatever its size, and one the library does not know) is taken at
// kTiffOpenCodingBytesPerByte: without it a header of a hundred bytes would take a gigabyte of
// picture before the library even tells it cannot decode it.
constexpr std::uint64_t kTiffLzmaBytesPerByte = 16384;
constexpr std::uint64_t kTiffZstdBytesPerByte = 65536;
constexpr std::uint64_t kTiffOpenCodingBytesPerByte = 65536;

std::uint64_t LeastBytesOfTiff(TIFF* tif, std::uint32_t width, std::uint32_t height)
{
    std::uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISBLACK;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    Tiff().TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const std::uint64_t rowBits = std::uint64_t{width} * bits * (photometric == PHOTOMETRIC_YCBCR ? 1u : samples);
    const std::uint64_t rowBytes = (rowBits + 7) / 8;
    const std::uint64_t raw = std::uint64_t{height} * rowBytes;
    switch (compression) {
    case COMPRESSION_NONE:
        return raw;
    case COMPRESSION_PACKBITS:
        return std::uint64_t{height} * ((rowBytes + 127) / 128) * 2;
    case COMPRESSION_LZW:
        return raw / LzwMostBytesPerByte;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return raw / DeflateMostBytesPerByte;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return height / 8;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return std::uint64_t{width} * height / 512;
    case COMPRESSION_LZMA:
        return raw / kTiffLzmaBytesPerByte;
    case COMPRESSION_ZSTD:
        return raw / kTiffZstdBytesPerByte;
    case COMPRESSION_PIXARLOG:
        // Samples of up to four bytes decoded from two each.
        return raw / (2 * DeflateMostBytesPerByte);
    case COMPRESSION_THUNDERSCAN:
    case COMPRESSION_NEXT:
        return height;
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24:
        return std::uint64_t{width} * height / 64;
    default:
        return raw / kTiffOpenCodingBytesPerByte;
    }
}

// The open directory's strips (tiles): their number and their tables of offsets and byte counts
// (the library's); false when a table is not there.
bool StripTables(TIFF* tif, std::uint32_t& count, std::uint64_t*& offsets, std::uint64_t*& byteCounts)
{
    const bool tiled = Tiff().TIFFIsTiled(tif) != 0;
    count = tiled ? Tiff().TIFFNumberOfTiles(tif) : Tiff().TIFFNumberOfStrips(tif);
    return Tiff().TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets)
           && Tiff().TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &byteCounts) && offsets
           && byteCounts;
}

// The bytes of the file that hold none of the open directory's strip or tile data: the file less
// the union of its strips' (tiles') byte ranges within it. Strips that share their bytes hold them
// once, and the directory and the tables of offsets and counts fill no pixel (16,384 one-row strips
// pointing at the same five bytes are 128 KB of tables, not of data). 0 when the tables are not
// there (the library refuses such a file itself).
std::uint64_t BytesBesideStrips(TIFF* tif, toff_t fileBytes)
{
    std::uint32_t count = 0;
    std::uint64_t* offsets = nullptr;
    std::uint64_t* byteCounts = nullptr;
    if (!StripTables(tif, count, offsets, byteCounts))
        return 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    ranges.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t from = std::min<std::uint64_t>(offsets[i], fileBytes);
        const std::uint64_t to = std::min<std::uint64_t>(fileBytes, from + std::min<std::uint64_t>(byteCounts[i], fileBytes));
        if (to > from)
            ranges.emplace_back(from, to);
    }
    std::sort(ranges.begin(), ranges.end());
    std::uint64_t data = 0, reached = 0;
    for (const auto& [from, to] : ranges) {
        const std::uint64_t start = std::max(from, reached);
        if (to > start)
            data += to - start;
        reached = std::max(reached, to);
    }
    return fileBytes - std::min<std::uint64_t>(data, fileBytes);
}

// JPEG strips and tiles, which the library decodes with the JPEG library itself: the passes their
// scans make over their blocks are held to one pass over the picture and jpegwork::ScanBlocksPerByte
// blocks for each byte of their data (a few bytes of scans without data would make the library pass
// over a whole strip for each), and a progressive one's coefficients (held whole, 128 bytes a block)
// to the memory the strips' bytes give within memoryCap; a progressive strip's bytes are those of
// its scans' data (segments around its scans pay for nothing). ImgReadWriteError for scans beyond their
// bytes, ImgNoMemory for coefficients beyond their memory, else ImgOk. Reads each strip's markers up
// to its frame, and a progressive strip whole; the file's position is left where it was.
GImageStatus CheckJpegSegments(TIFF* tif, TiffFile& file, std::uint64_t memoryCap)
{
    std::uint16_t compression = COMPRESSION_NONE;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_JPEG)
        return ImgOk;
    std::uint32_t count = 0;
    std::uint64_t* offsets = nullptr;
    std::uint64_t* byteCounts = nullptr;
    if (!StripTables(tif, count, offsets, byteCounts))
        return ImgOk; // the library refuses such a file itself
    const toff_t fileBytes = SizeProc(&file);
    const toff_t resume = SeekProc(&file, 0, SEEK_CUR);
    constexpr std::size_t kHeadBytes = 2048;
    std::vector<std::uint8_t> bytes;
    std::uint64_t blocksPerPass = 0, passedOver = 0, dataBytes = 0, largestProgressive = 0;
    GImageStatus status = ImgOk;
    for (std::uint32_t i = 0; i < count && status == ImgOk; ++i) {
        if (offsets[i] >= fileBytes)
            continue;
        const std::uint64_t length = std::min<std::uint64_t>(byteCounts[i], fileBytes - offsets[i]);
        // The frame header, then a progressive stream whole for its scans.
        jpegwork::StreamShape shape;
        for (std::uint64_t want = std::min<std::uint64_t>(length, kHeadBytes);; want = length) {
            try {
                bytes.resize(static_cast<std::size_t>(want));
            } catch (const std::bad_alloc&) {
                status = ImgNoMemory;
                break;
            }
            if (SeekProc(&file, offsets[i], SEEK_SET) != offsets[i]
                || ReadProc(&file, bytes.data(), static_cast<tmsize_t>(want)) != static_cast<tmsize_t>(want)) {
                shape = jpegwork::StreamShape();
                break;
            }
            shape = jpegwork::ShapeOf(bytes.data(), bytes.size(), want < length);
            if (want == length || (shape.frame && !shape.progressive))
                break;
        }
        blocksPerPass += shape.blocks;
        // A progressive stream, walked whole, pays with its scans' data alone; another passes over
        // its blocks once whatever its bytes.
        dataBytes += shape.progressive ? shape.entropyBytes : length;
        passedOver += shape.progressive ? shape.blocks * static_cast<std::uint64_t>(shape.scans) : shape.blocks;
        if (shape.progressive)
            largestProgressive = std::max(largestProgressive, shape.blocks);
    }
    SeekProc(&file, resume, SEEK_SET);
    if (status != ImgOk)
        return status;
    if (passedOver > blocksPerPass + jpegwork::ScanBlocksPerByte * dataBytes)
        return ImgReadWriteError;
    if (largestProgressive * 128 > jpegwork::CoefficientMemory(static_cast<std::int64_t>(dataBytes), memoryCap))
        return ImgNoMemory;
    return ImgOk;
}

// Everything the reduced copy needs: the sampled picture rows and columns, and where their
// output goes.
struct CopyPlan {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ThumbnailSampler sampler;
    ThumbnailRequest& request;
    bool bottom = false;
    bool right = false;
    AlphaKind alpha = AlphaKind::None;

    // The file row of picture row y, and the file column of picture column x.
    std::uint32_t FileRow(std::int64_t y) const { return static_cast<std::uint32_t>(bottom ? height - 1 - y : y); }
    std::uint32_t FileColumn(std::int64_t x) const { return static_cast<std::uint32_t>(right ? width - 1 - x : x); }
    std::uint32_t* Output(std::int32_t j) const
    {
        return request.buffer + static_cast<std::size_t>(j) * static_cast<std::size_t>(request.boxWidth);
    }
    // A word of the interface as a pixel of the copy (B, G, R; alpha 0).
    std::uint32_t Pixel(std::uint32_t word) const
    {
        return SwapRedBlue(alpha == AlphaKind::Associated ? Unpremultiply(word) : word) & 0x00FFFFFFu;
    }
};

// The copy from files in strips of contiguous samples: the rows the copy takes are read one
// scanline at a time (rows before them in their strip too, as compressed strips decode in order;
// strips without such a row are never read), and only the sampled pixels go through the
// interface's conversion. So a strip of any height costs one scanline of memory, and a strip whose
// data fails leaves its rows black.
GImageStatus CopyByScanlines(TIFF* tif, TIFFRGBAImage& rgba, const CopyPlan& plan)
{
    std::uint32_t rowsPerStrip = 0;
    if (!Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) || rowsPerStrip < 1)
        return ImgLibraryError;
    const tmsize_t lineBytes = Tiff().TIFFScanlineSize(tif);
    if (lineBytes <= 0)
        return ImgLibraryError;
    if (static_cast<std::uint64_t>(lineBytes) > ImagePreviewMaxBytes)
        return ImgNoMemory;
    std::vector<std::uint8_t> line;
    try {
        line.resize(static_cast<std::size_t>(lineBytes));
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    // Pixels narrower than a byte are converted a byte at a time.
    const std::uint32_t bitsPerPixel = static_cast<std::uint32_t>(rgba.bitspersample) * rgba.samplesperpixel;
    const std::uint32_t perByte = bitsPerPixel < 8 ? 8 / bitsPerPixel : 1;
    std::uint32_t group[8] = {};

    // (file row, output row), in file order.
    std::vector<std::pair<std::uint32_t, std::int32_t>> rows;
    for (std::int32_t j = 0; j < plan.sampler.ResultHeight(); ++j)
        rows.emplace_back(plan.FileRow(plan.sampler.SourceRow(j)), j);
    std::sort(rows.begin(), rows.end());

    std::int64_t strip = -1;
    std::uint32_t next = 0;   // the next row the strip delivers
    bool failed = false;      // the strip's data failed
    for (const auto& [fileRow, j] : rows) {
        if (fileRow / rowsPerStrip != strip) {
            strip = fileRow / rowsPerStrip;
            next = static_cast<std::uint32_t>(strip) * rowsPerStrip;
            failed = false;
        }
        while (!failed && next <= fileRow) {
            failed = Tiff().TIFFReadScanline(tif, line.data(), next, 0) < 0;
            ++next;
        }
        if (failed)
            continue;
        std::uint32_t* out = plan.Output(j);
        for (std::int32_t i = 0; i < plan.sampler.ResultWidth(); ++i) {
            const std::uint32_t x = plan.FileColumn(plan.sampler.SourceColumn(i));
            const std::uint32_t first = x / perByte * perByte;
            const std::uint64_t offset = static_cast<std::uint64_t>(first) * bitsPerPixel / 8;
            rgba.put.contig(&rgba, group, first, fileRow, std::min(perByte, plan.width - first), 1, 0, 0,
                            line.data() + offset);
            out[i] = plan.Pixel(group[x - first]);
        }
    }
    return ImgOk;
}

// The copy from any other layout (tiles, separate planes, YCbCr), a band of strips or tiles at a
// time through the interface, with the band's rows in file order and its columns in picture order.
GImageStatus CopyByBands(TIFF* tif, TIFFRGBAImage& rgba, const CopyPlan& plan)
{
    std::uint32_t bandRows = 0;
    const bool ok = Tiff().TIFFIsTiled(tif) ? Tiff().TIFFGetField(tif, TIFFTAG_TILELENGTH, &bandRows) != 0
                                     : Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bandRows) != 0;
    if (!ok || bandRows < 1)
        return ImgLibraryError;
    bandRows = std::min(bandRows, plan.height);
    const std::uint64_t bandPixels = static_cast<std::uint64_t>(plan.width) * bandRows;
    if (bandPixels * 4 > ImagePreviewMaxBytes)
        return ImgNoMemory;
    std::unique_ptr<std::uint32_t[]> raster(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(bandPixels)]);
    if (!raster)
        return ImgNoMemory;
    rgba.req_orientation = plan.bottom ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT;

    std::int64_t loaded = -1;
    for (std::int32_t j = 0; j < plan.sampler.ResultHeight(); ++j) {
        const std::uint32_t fileRow = plan.FileRow(plan.sampler.SourceRow(j));
        const std::uint32_t start = fileRow / bandRows * bandRows;
        if (start != loaded) {
            // The last band may hold fewer rows than the others.
            const std::uint32_t rows = std::min(bandRows, plan.height - start);
            rgba.row_offset = static_cast<int>(start);
            rgba.col_offset = 0;
            std::fill(raster.get(), raster.get() + bandPixels, 0u);
            readwork::Add(readwork::TiffBandPixels, std::uint64_t{plan.width} * rows);
            if (!Tiff().TIFFRGBAImageGet(&rgba, raster.get(), plan.width, rows))
                return ImgLibraryError;
            loaded = start;
        }
        const std::uint32_t* source = raster.get() + static_cast<std::size_t>(fileRow - start) * plan.width;
        std::uint32_t* out = plan.Output(j);
        for (std::int32_t i = 0; i < plan.sampler.ResultWidth(); ++i)
            out[i] = plan.Pixel(source[plan.sampler.SourceColumn(i)]);
    }
    return ImgOk;
}

// The reduced copy, in picture order whatever the file's orientation.
GImageStatus ReadThumbnail(TIFF* tif, std::uint32_t width, std::uint32_t height, ThumbnailRequest& request,
                           bool fillable)
{
    const AlphaKind alpha = PrepareAlpha(tif);
    char message[1024] = {};
    TIFFRGBAImage rgba;
    std::memset(&rgba, 0, sizeof rgba);
    if (!Tiff().TIFFRGBAImageOK(tif, message) || !Tiff().TIFFRGBAImageBegin(&rgba, tif, 0, message))
        return ImgLibraryError;

    std::int32_t resultWidth = 0, resultHeight = 0;
    FitThumbnail(width, height, request.boxWidth, request.boxHeight, resultWidth, resultHeight);
    const CopyPlan plan{width, height, ThumbnailSampler(width, height, resultWidth, resultHeight), request,
                        BottomOrigin(rgba.orientation), RightOrigin(rgba.orientation), alpha};
    for (std::int32_t j = 0; j < resultHeight; ++j)
        std::fill_n(plan.Output(j), resultWidth, 0u);
    std::uint16_t compression = COMPRESSION_NONE;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const std::uint32_t bitsPerPixel = static_cast<std::uint32_t>(rgba.bitspersample) * rgba.samplesperpixel;
    const bool wholeBytes = bitsPerPixel % 8 == 0 || (bitsPerPixel < 8 && 8 % bitsPerPixel == 0);
    // JPEG strips too: the interface has the library's JPEG decoding give RGB rows (a YCbCr file
    // then counts as RGB), which it decodes a row at a time, so a strip of thousands of rows costs
    // a row of memory (a progressive strip's coefficients are bounded by CheckJpegSegments). Their
    // rows are decoded whole up to each row the copy takes, blocks whatever bytes hold them: only
    // a picture the bytes fill is copied so.
    const bool byScanlines = !Tiff().TIFFIsTiled(tif) && rgba.isContig && wholeBytes && rgba.photometric != PHOTOMETRIC_YCBCR
                             && compression != COMPRESSION_OJPEG && (compression != COMPRESSION_JPEG || fillable)
                             && rgba.put.contig != nullptr;
    // Bands are decoded whole (a strip or tile of a picture the file cannot fill may stand for any
    // of its bytes): only a picture the bytes fill is copied by bands.
    GImageStatus status = ImgReadWriteError;
    if (byScanlines)
        status = CopyByScanlines(tif, rgba, plan);
    else if (fillable)
        status = CopyByBands(tif, rgba, plan);
    Tiff().TIFFRGBAImageEnd(&rgba);
    if (status != ImgOk)
        return status;
    request.resultWidth = resultWidth;
    request.resultHeight = resultHeight;
    return ImgOk;
}

// Whether the open directory is a grey picture (one sample of 1 to 16 bits, black or white as
// zero) in strips, its rows top-down as the picture shows them, not JPEG-coded: its pixel read
// converts it a scanline at a time straight into the layer's rows (ReadGreyRows).
bool GreyRowsLayout(TIFF* tif)
{
    std::uint16_t samples = 1, bits = 1, photometric = 0, orientation = ORIENTATION_TOPLEFT, compression = 0;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    return !Tiff().TIFFIsTiled(tif) && samples == 1
           && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)
           && Tiff().TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)
           && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
           && orientation == ORIENTATION_TOPLEFT && compression != COMPRESSION_JPEG && compression != COMPRESSION_OJPEG;
}

// A scanline of grey samples of 8 / PerByte bits into width words through the RGBA interface's own
// table of each byte's pixels (BWmap), whole bytes' words copied at once.
template <unsigned PerByte>
void MapGreyRow(std::uint32_t* const* byteWords, const std::uint8_t* line, std::uint32_t* out, std::uint32_t width)
{
    std::uint32_t x = 0;
    for (; width - x >= PerByte; x += PerByte, ++line)
        std::memcpy(out + x, byteWords[*line], PerByte * sizeof(std::uint32_t));
    if (x < width)
        std::memcpy(out + x, byteWords[*line], (width - x) * sizeof(std::uint32_t));
}

void MapGreyRow(const TIFFRGBAImage& rgba, const std::uint8_t* line, std::uint32_t* out, std::uint32_t width)
{
    switch (rgba.bitspersample) {
    case 1: MapGreyRow<8>(rgba.BWmap, line, out, width); break;
    case 2: MapGreyRow<4>(rgba.BWmap, line, out, width); break;
    case 4: MapGreyRow<2>(rgba.BWmap, line, out, width); break;
    default: MapGreyRow<1>(rgba.BWmap, line, out, width); break;
    }
}

// The pixel read of a picture of GreyRowsLayout: every row read as a scanline and converted by the
// RGBA interface's own conversion (samples of at most 8 bits through its table of a byte's pixels,
// a row at a time, as its own conversion does a pixel at a time) straight into its row of the
// raster (width x height words), so
// the picture is written once, with one scanline of memory (the interface holds a whole strip, a
// strip of the whole picture a second copy of its data). A strip whose data fail has its rows from
// the failing one on given 0, as the memory held before the read. ImgReadWriteError when the
// interface cannot take the picture so (the caller reads it the interface's way).
GImageStatus ReadGreyRows(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint32_t* raster,
                          GProgressListener* progress)
{
    char message[1024] = {};
    TIFFRGBAImage rgba;
    std::memset(&rgba, 0, sizeof rgba);
    if (!Tiff().TIFFRGBAImageOK(tif, message) || !Tiff().TIFFRGBAImageBegin(&rgba, tif, 0, message))
        return ImgReadWriteError;
    std::uint32_t rowsPerStrip = 0;
    const tmsize_t lineBytes = Tiff().TIFFScanlineSize(tif);
    std::vector<std::uint8_t> line;
    GImageStatus status = ImgReadWriteError;
    if (rgba.isContig && rgba.put.contig && rgba.orientation == ORIENTATION_TOPLEFT && lineBytes > 0
        && Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) && rowsPerStrip >= 1) {
        try {
            line.resize(static_cast<std::size_t>(lineBytes));
            status = ImgOk;
        } catch (const std::bad_alloc&) {
            status = ImgNoMemory;
        }
    }
    const bool mapped = rgba.BWmap && (rgba.bitspersample == 1 || rgba.bitspersample == 2 || rgba.bitspersample == 4
                                       || rgba.bitspersample == 8);
    bool failed = false; // the strip's data failed
    for (std::uint32_t y = 0; y < height && status == ImgOk; ++y) {
        if (y % rowsPerStrip == 0)
            failed = false;
        if (!failed)
            failed = Tiff().TIFFReadScanline(tif, line.data(), y, 0) < 0;
        std::uint32_t* row = raster + static_cast<std::size_t>(y) * width;
        if (failed)
            std::fill_n(row, width, 0u);
        else if (mapped)
            MapGreyRow(rgba, line.data(), row, width);
        else
            rgba.put.contig(&rgba, row, 0, y, width, 1, 0, 0, line.data());
        if (progress && y % 256 == 0)
            progress->Step(static_cast<unsigned>(static_cast<std::uint64_t>(y) * 100 / height));
    }
    Tiff().TIFFRGBAImageEnd(&rgba);
    return status;
}

// B, G, R, A words to R, G, B, A: one word operation a pixel, which the compiler vectorises.
void TiffRgbaFromBgra(const std::uint8_t* in, std::uint8_t* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t w;
        std::memcpy(&w, in + 4 * i, 4);
        w = (w & 0xFF00FF00u) | (w >> 16 & 0xFFu) | (w & 0xFFu) << 16;
        std::memcpy(out + 4 * i, &w, 4);
    }
}

void TiffRgbFromBgraScalar(const std::uint8_t* in, std::uint8_t* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

// B, G, R, A to R, G, B: four pixels a byte shuffle.
__attribute__((target("ssse3"))) void TiffRgbFromBgraSsse3(const std::uint8_t* in, std::uint8_t* out,
                                                            std::size_t count)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i)), order);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i), v);
        const std::uint32_t last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
        std::memcpy(out + 3 * i + 8, &last, 4);
    }
    TiffRgbFromBgraScalar(in + 4 * i, out + 3 * i, count - i);
}

void TiffRgbFromBgra(const std::uint8_t* in, std::uint8_t* out, std::size_t count)
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        TiffRgbFromBgraSsse3(in, out, count);
    else
        TiffRgbFromBgraScalar(in, out, count);
}

} // namespace

GImageLoaderTIF::GImageLoaderTIF()
{
    m_saveParams.SetInt("Compression", CompressNone);
}

GImageStatus GImageLoaderTIF::ReadSourceHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request)
{
    if (!LoadTiffLibrary(m_lastError))
        return ImgLibraryError;
    TiffFile file;
    TIFF* tif = OpenForReading(source, file, false, ImagePreviewMaxBytes);
    if (!tif) {
        if (file.message[0])
            m_lastError = file.message;
        return ImgBadSignature;
    }

    std::uint16_t unit = 0;
    if (Tiff().TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit) && (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
        float x = 0.0f, y = 0.0f;
        if (!Tiff().TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x))
            x = 0.0f;
        if (!Tiff().TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y))
            y = 0.0f;
        if (unit == RESUNIT_INCH)
            image.SetResolution(ClampDpi(x), ClampDpi(y));
        else
            image.SetResolution(ClampDpi(x * 2.54 + 0.5), ClampDpi(y * 2.54 + 0.5));
    }

    std::uint32_t width = 0, height = 0;
    Tiff().TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    Tiff().TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    GImageStatus status = CheckImageSize(width, height);
    if (status != ImgOk) {
        Tiff().TIFFClose(tif);
        return status;
    }
    GLayerDesc desc;
    desc.width = width;
    desc.height = height;
    image.AddLayer(desc);
    image.SetColorMode(TiffColorMode(tif));
    m_greyRows = GreyRowsLayout(tif);
    // The bytes beside the strips' data are asked for on top of the least the data may take.
    image.SetFillDemand({LeastBytesOfTiff(tif, width, height) + BytesBesideStrips(tif, SizeProc(&file)), 0});

    if (request && Tiff().TIFFIsTiled(tif) && SizeProc(&file) <= ImagePreviewMaxBytes) {
        // The library reads uncompressed tiles only from a file in memory; a file that fits the
        // preview budget is read into memory for the copy.
        Tiff().TIFFClose(tif);
        tif = OpenForReading(source, file, true, ImagePreviewMaxBytes);
        if (!tif)
            return ImgReadWriteError;
    }
    if (request)
        status = CheckJpegSegments(tif, file, ImagePreviewMaxBytes);
    // A reduced copy by bands decodes every tile or strip whole, and tiles may share their bytes:
    // a picture that its bytes cannot fill, which an open refuses as damaged, gets no such copy (33
    // KB of tiles sharing one block inflated a quarter of a gigabyte; 48 KB of planar JPEG strips
    // took 258 MB of bands).
    if (request && status == ImgOk) {
        // What the file fills is asked of the whole file: the library has moved the open file's
        // position on, and the bytes from there would leave a genuine picture unfillable.
        const std::int32_t at = source.stream ? source.stream->Tell() : 0;
        if (source.stream)
            source.stream->Seek(0, 0);
        const bool fillable = CheckPixelFill(std::uint64_t{width} * height, FilledPixels(source, image)) == ImgOk;
        if (source.stream)
            source.stream->Seek(at, 0);
        status = ReadThumbnail(tif, width, height, *request, fillable);
        if (status != ImgOk && file.message[0])
            m_lastError = file.message;
    }
    Tiff().TIFFClose(tif);
    return status;
}

GImageStatus GImageLoaderTIF::ReadSourcePixels(const GImageSource& source, GImage& image)
{
    if (!LoadTiffLibrary(m_lastError))
        return ImgLibraryError;
    TiffFile file;
    TIFF* tif = OpenForReading(source, file, true, ImageMaxWorkBytes);
    if (!tif) {
        if (file.message[0])
            m_lastError = file.message;
        return ImgBadSignature;
    }
    std::uint32_t width = 0, height = 0;
    Tiff().TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    Tiff().TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    GProgressListener* progress = image.GetProgressListener();
    if (progress)
        progress->Begin(100);
    if (image.GetLayers().empty() || !image.GetLayers()[0].pixels) {
        Tiff().TIFFClose(tif);
        return ImgNoPixelMemory;
    }
    GLayerDesc& desc = image.GetLayers()[0];
    // The memory was sized by the header read: the file must still describe the same picture.
    if (desc.width != width || desc.height != height || CheckImageSize(width, height) != ImgOk) {
        Tiff().TIFFClose(tif);
        return ImgInvalidHeader;
    }

    const GImageStatus segments = CheckJpegSegments(tif, file, ImageMaxWorkBytes);
    if (segments != ImgOk) {
        Tiff().TIFFClose(tif);
        return segments;
    }
    auto* raster = reinterpret_cast<std::uint32_t*>(desc.pixels);
    if (GreyRowsLayout(tif)) {
        const GImageStatus grey = ReadGreyRows(tif, width, height, raster, progress);
        if (grey != ImgReadWriteError) {
            Tiff().TIFFClose(tif);
            return grey;
        }
    }
    // The memory was left as it was for a grey picture (DefinesEveryPixel) read another way.
    if (m_greyRows)
        std::memset(desc.pixels, 0, static_cast<std::size_t>(desc.ByteCount()));
    const AlphaKind alpha = PrepareAlpha(tif);
    // Rows top-down as the picture shows them, whatever the file's orientation; a damaged strip
    // or tile leaves its rows as they were and the rest of the picture is still read.
    if (!Tiff().TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 0)) {
        if (file.message[0])
            m_lastError = file.message;
        Tiff().TIFFClose(tif);
        return ImgLibraryError;
    }
    if (progress)
        progress->Step(50);
    // Grey samples without alpha come out with red, green and blue alike and alpha 255: exchanging
    // red and blue would change nothing, and the pass over the picture is left out.
    std::uint16_t samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool grey = Tiff().TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) && samples == 1
                      && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    for (std::uint32_t y = 0; y < height && !grey; ++y) {
        std::uint32_t* row = raster + static_cast<std::size_t>(y) * width;
        if (alpha == AlphaKind::Associated) {
            for (std::uint32_t x = 0; x < width; ++x)
                row[x] = SwapRedBlue(Unpremultiply(row[x]));
        } else {
            for (std::uint32_t x = 0; x < width; ++x)
                row[x] = SwapRedBlue(row[x]);
        }
        if (progress)
            progress->Step(static_cast<unsigned>(50 + static_cast<std::uint64_t>(y) * 50 / height));
    }
    Tiff().TIFFClose(tif);
    return ImgOk;
}

bool GImageLoaderTIF::DefinesEveryPixel(const GImageSource&, const GImage& image) const
{
    // A grey picture in strips is written row by row, rows of failing strips given 0.
    const GLayerDescs& layers = image.GetLayers();
    return m_greyRows && layers.size() == 1 && layers[0].bitsPerPixel == 32 && layers[0].pixels;
}

GImageStatus GImageLoaderTIF::CheckPixelRead(const GImageSource& source, const GImage&)
{
    if (!LoadTiffLibrary(m_lastError))
        return ImgOk;
    TiffFile file;
    const std::int32_t start = source.stream ? source.stream->Tell() : 0;
    TIFF* tif = OpenForReading(source, file, false, ImageMaxWorkBytes);
    if (!tif)
        return ImgOk; // the pixel read finds out itself
    const GImageStatus status = CheckJpegSegments(tif, file, ImageMaxWorkBytes);
    Tiff().TIFFClose(tif);
    if (source.stream)
        source.stream->Seek(start, 0);
    return status;
}

GImageStatus GImageLoaderTIF::WriteFile(const GFileName& fileName, GImage& image)
{
    std::int32_t compression = CompressNone;
    if (!m_saveParams.GetInt("Compression", compression))
        compression = CompressNone;
    if (image.GetLayers().empty())
        return ImgLayerCount;
    const GLayerDesc& desc = image.GetLayers()[0];
    if (!desc.pixels)
        return ImgNoPixelMemory;
    const GImageStatus size = CheckImageSize(desc.width, desc.height);
    if (size != ImgOk)
        return size;
    const std::uint32_t width = desc.width;
    const std::uint32_t height = desc.height;

    // Before the file is made: a missing module leaves an existing file as it was.
    if (!LoadTiffLibrary(m_lastError))
        return ImgLibraryError;
    TiffFile file;
    file.handle = ::CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    TIFF* tif = file.handle == INVALID_HANDLE_VALUE ? nullptr : OpenTiff(fileName, "wb", file);
    if (!tif) {
        m_lastError = GString(fileName.c_str()) + ": Can not open output image";
        return ImgReadWriteError;
    }

    Tiff().TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    Tiff().TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    // Straight (unassociated) alpha as a fourth sample, only where some pixel is not opaque.
    bool alpha = false;
    for (std::uint64_t i = 0, n = desc.PixelCount(); i < n && !alpha; ++i)
        alpha = desc.pixels[4 * i + 3] != 255;
    const std::uint32_t channels = alpha ? 4u : 3u;
    Tiff().TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    Tiff().TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    Tiff().TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    Tiff().TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    if (alpha) {
        const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        Tiff().TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const std::uint32_t rowsPerStrip = std::max<std::uint32_t>(1, Tiff().TIFFDefaultStripSize(tif, 0));
    Tiff().TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    switch (compression) {
    case CompressPackBits:
        Tiff().TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        break;
    case CompressLZW:
        Tiff().TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        Tiff().TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        break;
    case CompressDeflate:
        Tiff().TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
        Tiff().TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        break;
    default:
        Tiff().TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        break;
    }
    Tiff().TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    Tiff().TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    Tiff().TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(image.GetXResolution()));
    Tiff().TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(image.GetYResolution()));

    const std::uint32_t bandRows = std::min(rowsPerStrip, height);
    std::unique_ptr<std::uint8_t[]> strip(new (std::nothrow)
                                              std::uint8_t[static_cast<std::size_t>(width) * bandRows * channels]);
    if (!strip) {
        Tiff().TIFFClose(tif);
        return ImgNoMemory;
    }
    GProgressListener* progress = image.GetProgressListener();
    if (progress)
        progress->Begin(height);
    bool ok = true;
    std::uint32_t stripIndex = 0;
    for (std::uint32_t top = 0; top < height; top += bandRows, ++stripIndex) {
        const std::uint32_t rows = std::min(bandRows, height - top);
        std::uint8_t* out = strip.get();
        const std::uint8_t* in = desc.pixels + static_cast<std::size_t>(top) * width * 4u;
        const std::size_t count = static_cast<std::size_t>(rows) * width;
        if (alpha)
            TiffRgbaFromBgra(in, out, count);
        else
            TiffRgbFromBgra(in, out, count);
        // Each strip with its own size: the last one holds only the rows that remain.
        const tmsize_t bytes = Tiff().TIFFVStripSize(tif, rows);
        if (bytes <= 0 || Tiff().TIFFWriteEncodedStrip(tif, stripIndex, strip.get(), bytes) < 0) {
            ok = false;
            break;
        }
        if (progress)
            progress->Step(top + rows);
    }
    if (ok && !Tiff().TIFFFlush(tif))
        ok = false;
    if (!ok && file.message[0])
        m_lastError = file.message;
    Tiff().TIFFClose(tif);
    if (file.closeFailed)
        ok = false;
    return ok ? ImgOk : ImgReadWriteError;
}
