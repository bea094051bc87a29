#include "imageio/GImageLoaderTIFF.h"

#include "document/GProgressListener.h"
#include "imageio/CodecModule.h"
#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/JpegWork.h"
#include "imageio/ReadWork.h"
#include "imageio/TiffLibrary.h"
#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinBusy.h"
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
// Reads, of a strip's data the library takes whole, go in pieces of 4 MB, the long work ticked
// after each: a strip of hundreds of megabytes is one read of the library.
constexpr tmsize_t kReadPiece = tmsize_t{4} << 20;

tmsize_t ReadProc(thandle_t fd, void* buffer, tmsize_t size)
{
    tmsize_t done = 0;
    if (GStream* stream = FileOf(fd).stream) {
        while (done < size) {
            if (done > 0)
                lwplatform::BusyWork::TickCurrent();
            const auto piece = static_cast<std::int32_t>(std::min(size - done, kReadPiece));
            const std::int32_t got = stream->Read(static_cast<char*>(buffer) + done, piece);
            if (got <= 0)
                return got < 0 && done == 0 ? -1 : done;
            done += got;
        }
        return done;
    }
    while (done < size) {
        if (done > 0)
            lwplatform::BusyWork::TickCurrent();
        const DWORD piece = static_cast<DWORD>(std::min(size - done, kReadPiece));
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

// The platform files cannot be mapped: the library reads what it needs through ReadProc (a strip
// or tile's data at a time), never a copy of the whole file.
int MapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t) {}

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

// Opens an existing file for reading; null when it cannot be opened or is no TIFF file. Only what
// is needed is read; no single allocation of the library passes maxAlloc.
// With the source's open file, that file is read from its start instead of opening the file again.
TIFF* OpenForReading(const GImageSource& source, TiffFile& file, std::uint64_t maxAlloc)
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
    return OpenTiff(source.fileName, "rbm", file, maxAlloc);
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

// Where the file's pixels stand in the picture: its rows and columns (fileWidth x fileHeight) as
// its orientation turns and mirrors them. Orientations 5 to 8 exchange rows and columns (a file row
// is a picture column, so the picture is fileHeight wide); a value outside 1 to 8 counts as
// top-left.
struct TiffPlacement {
    std::uint32_t fileWidth = 0;
    std::uint32_t fileHeight = 0;
    bool transposed = false;      // file rows are picture columns
    bool rowsReversed = false;    // the first file row is the last along the picture axis rows run on
    bool columnsReversed = false; // the first file column is the last along its picture axis

    std::uint32_t PictureWidth() const { return transposed ? fileHeight : fileWidth; }
    std::uint32_t PictureHeight() const { return transposed ? fileWidth : fileHeight; }
    // The file row and column of picture pixel (x, y).
    std::uint32_t FileRow(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint32_t along = transposed ? x : y;
        return rowsReversed ? fileHeight - 1 - along : along;
    }
    std::uint32_t FileColumn(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint32_t along = transposed ? y : x;
        return columnsReversed ? fileWidth - 1 - along : along;
    }
    // Where file row r runs along its picture axis (a picture row, or a column when transposed).
    std::uint32_t RowAxis(std::uint32_t r) const { return rowsReversed ? fileHeight - 1 - r : r; }
};

TiffPlacement PlacementOf(TIFF* tif, std::uint32_t fileWidth, std::uint32_t fileHeight)
{
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TiffPlacement p;
    p.fileWidth = fileWidth;
    p.fileHeight = fileHeight;
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: p.columnsReversed = true; break;
    case ORIENTATION_BOTRIGHT: p.rowsReversed = p.columnsReversed = true; break;
    case ORIENTATION_BOTLEFT: p.rowsReversed = true; break;
    case ORIENTATION_LEFTTOP: p.transposed = true; break;
    case ORIENTATION_RIGHTTOP: p.transposed = p.rowsReversed = true; break;
    case ORIENTATION_RIGHTBOT: p.transposed = p.rowsReversed = p.columnsReversed = true; break;
    case ORIENTATION_LEFTBOT: p.transposed = p.columnsReversed = true; break;
    default: break;
    }
    return p;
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
// YCbCr file its luma alone), a PackBits run of 128 bytes of a row for two, deflate's densest, a
// bit a block of 64 pixels of JPEG data. The other codings at their own densest:
// - TIFF LZW: its table is cleared when full, so its densest is that of one table's codes; the
//   TIFF encoder at its densest (tiffcp over a 64 MB strip of one value) spends 50,333 bytes on
//   67,108,864, 1,333 bytes a byte (1,335 taken).
// - Fax codings: a blank G4 row is one bit; a G3 row starts with a 12-bit end of line, then
//   (two-dimensional) a mode bit and a bit for the blank row, or (one-dimensional, and the
//   Huffman codings without the end of line, a row in whole bytes or words) a 12-bit code for
//   every 2,560 pixels of white run and a code of at least 4 bits (tiffcp spends 329 bits on a
//   blank row of 65,536 pixels: the figure is 316).
// - NeXT and ThunderScan: a byte codes a run of at most 63 pixels, a row starting in a byte of
//   its own.
// - LZMA's longest match at the least its range coder spends on it (about 7,000 bytes a byte;
//   16,384 taken), a Zstandard block of at most 128 KB behind a header of three bytes (65,536
//   taken), PixarLog's deflate over two bytes a sample, a two-byte run of 129 bytes of each of
//   SGI's log planes.
// A coding without a densest (JBIG's, WebP's and LERC's code a flat picture in a few bytes
// whatever its size, and one the library does not know) is taken at kTiffOpenCodingBytesPerByte:
// without it a header of a hundred bytes would take a gigabyte of picture before the library even
// tells it cannot decode it.
constexpr std::uint64_t kTiffLzwBytesPerByte = 1335;
constexpr std::uint64_t kTiffLzmaBytesPerByte = 16384;
constexpr std::uint64_t kTiffZstdBytesPerByte = 65536;
constexpr std::uint64_t kTiffOpenCodingBytesPerByte = 65536;
constexpr std::uint64_t kTiffFaxWhiteRunPixels = 2560; // the longest white run one code stands for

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
    // The bits of a blank one-dimensional fax row without its end of line.
    const std::uint64_t whiteRunBits = 12 * (width / kTiffFaxWhiteRunPixels) + 4;
    switch (compression) {
    case COMPRESSION_NONE:
        return raw;
    case COMPRESSION_PACKBITS:
        return std::uint64_t{height} * ((rowBytes + 127) / 128) * 2;
    case COMPRESSION_LZW:
        return raw / kTiffLzwBytesPerByte;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return raw / DeflateMostBytesPerByte;
    case COMPRESSION_CCITTFAX4:
        return height / 8;
    case COMPRESSION_CCITTFAX3: {
        std::uint32_t options = 0;
        const bool twoDimensional =
            Tiff().TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &options) && (options & GROUP3OPT_2DENCODING);
        return std::uint64_t{height} * (twoDimensional ? 14 : 12 + whiteRunBits) / 8;
    }
    case COMPRESSION_CCITTRLE:
        return std::uint64_t{height} * ((whiteRunBits + 7) / 8);
    case COMPRESSION_CCITTRLEW:
        return std::uint64_t{height} * ((whiteRunBits + 15) / 16 * 2);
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
        return std::uint64_t{height} * ((std::uint64_t{width} + 62) / 63);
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

// Whether the program reads the open directory's samples, and if so the RGBA interface begun on
// it (alpha prepared before): not samples the interface has no conversion for (12 or 32 bits,
// floating point ones, CMYK of 16 bits ...) nor JPEG data of other than 8 bits, which the JPEG
// library here does not decode. False leaves nothing begun.
bool BeginTiffRgba(TIFF* tif, TIFFRGBAImage& rgba)
{
    std::uint16_t bits = 1, compression = COMPRESSION_NONE, format = SAMPLEFORMAT_UINT;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if ((compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG) && bits != 8)
        return false;
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_INT && format != SAMPLEFORMAT_VOID)
        return false;
    char message[1024] = {};
    std::memset(&rgba, 0, sizeof rgba);
    return Tiff().TIFFRGBAImageOK(tif, message) && Tiff().TIFFRGBAImageBegin(&rgba, tif, 0, message);
}

// A word of the RGBA interface (0xAABBGGRR, colour premultiplied where the file's alpha is
// associated) as the program's B, G, R, A pixel.
inline std::uint32_t ProgramPixel(std::uint32_t word, AlphaKind alpha)
{
    return SwapRedBlue(alpha == AlphaKind::Associated ? Unpremultiply(word) : word);
}

// Codings whose decoder holds a whole strip or tile decoded (WebP, JBIG and LERC decode it at
// once, PixarLog and SGI's log codings keep a buffer of its size), with the bytes they hold beside
// the library's own buffer of the strip's samples (stripBytes for pixels pixels of samples
// samples): these are read a strip or tile at a time, and what they hold counts against
// ReadMaxHeldBytes. 0 for codings decoded a row at a time.
std::uint64_t TiffCodingHoldsBytes(std::uint16_t compression, std::uint64_t stripBytes, std::uint64_t pixels,
                                   std::uint16_t samples)
{
    switch (compression) {
    case COMPRESSION_WEBP:
        return pixels * 4; // decoded as RGBA, then copied out
    case COMPRESSION_JBIG:
        return stripBytes;
    case COMPRESSION_LERC:
        return 2 * stripBytes + pixels; // decoded samples, their copy, a byte a pixel of mask
    case COMPRESSION_PIXARLOG:
        return pixels * samples * 2; // 16 bits a sample
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24:
        return pixels * 12; // up to three floats a pixel
    default:
        return 0;
    }
}

// The state the fax decoder keeps for each row of width pixels: two arrays of runs, a 32-bit word
// for each pixel and the next, twice over for the two-dimensional codings (which keep the reference
// row's runs too). 16.7 million pixels a row take 268 MB whatever few bytes code the rows.
std::uint64_t TiffFaxStateBytes(TIFF* tif, std::uint16_t compression, std::uint32_t width)
{
    bool twoDimensional = compression == COMPRESSION_CCITTFAX4;
    if (compression == COMPRESSION_CCITTFAX3) {
        std::uint32_t options = 0;
        twoDimensional = Tiff().TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &options) && (options & GROUP3OPT_2DENCODING);
    } else if (compression != COMPRESSION_CCITTFAX4 && compression != COMPRESSION_CCITTRLE
               && compression != COMPRESSION_CCITTRLEW) {
        return 0;
    }
    const std::uint64_t runs = (std::uint64_t{width} + 1 + 31) / 32 * 32 * (twoDimensional ? 2 : 1);
    return runs * 2 * sizeof(std::uint32_t);
}

// The window a Zstandard decoder keeps beside the picture for the largest frame the strips (tiles)
// start with, from their frame headers: a frame decoded a scanline at a time keeps its window, up to
// 128 MB at the densest settings, whatever few bytes code it (a frame no larger than its window
// keeps its content's size). 0 for another coding. The file's position is left where it was.
std::uint64_t TiffZstdWindowBytes(TIFF* tif, TiffFile& file)
{
    std::uint16_t compression = COMPRESSION_NONE;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    std::uint32_t count = 0;
    std::uint64_t* offsets = nullptr;
    std::uint64_t* byteCounts = nullptr;
    if (compression != COMPRESSION_ZSTD || !StripTables(tif, count, offsets, byteCounts))
        return 0;
    const toff_t resume = SeekProc(&file, 0, SEEK_CUR);
    std::uint64_t largest = 0;
    std::uint64_t previous = std::numeric_limits<std::uint64_t>::max();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (offsets[i] == previous)
            continue; // strips sharing a frame
        previous = offsets[i];
        unsigned char head[18] = {};
        if (SeekProc(&file, offsets[i], SEEK_SET) != offsets[i]
            || ReadProc(&file, head, sizeof head) < 6 || lw::LoadLE32(head) != 0xFD2FB528u)
            continue; // no frame: the library refuses the strip
        const unsigned descriptor = head[4];
        const bool singleSegment = (descriptor >> 5) & 1u;
        std::size_t at = 5;
        std::uint64_t window = 0;
        if (!singleSegment) {
            const unsigned exponent = head[at] >> 3, mantissa = head[at] & 7u;
            const std::uint64_t base = std::uint64_t{1} << (10 + exponent);
            window = base + base / 8 * mantissa;
            ++at;
        }
        static constexpr std::size_t kDictionaryIdBytes[4] = {0, 1, 2, 4};
        at += kDictionaryIdBytes[descriptor & 3u];
        const unsigned sizeFlag = descriptor >> 6;
        const std::size_t sizeBytes = sizeFlag == 0 ? (singleSegment ? 1 : 0) : std::size_t{1} << sizeFlag;
        std::uint64_t content = 0;
        if (sizeBytes == 1)
            content = head[at];
        else if (sizeBytes == 2)
            content = lw::LoadLE16(head + at) + 256u;
        else if (sizeBytes == 4)
            content = lw::LoadLE32(head + at);
        else if (sizeBytes == 8)
            content = lw::LoadLE32(head + at) | std::uint64_t{lw::LoadLE32(head + at + 4)} << 32;
        if (sizeBytes)
            window = singleSegment ? content : std::min(window, content);
        largest = std::max(largest, window);
    }
    SeekProc(&file, resume, SEEK_SET);
    return largest;
}

// How the pixel read and the reduced copy take the open directory's pixels, once the RGBA
// interface has begun on it.
// - By rows: strips of contiguous samples in a coding the library decodes a row at a time are read
//   a scanline at a time (a subsampled YCbCr file a row of sample blocks at a time), converted by
//   the interface's own conversion straight into the picture: a strip of any height holds one
//   scanline of memory.
// - By bands: tiles, separate planes, old-style JPEG and the codings that decode a strip whole
//   (TiffCodingHoldsBytes) go through the interface a strip or a tile row at a time.
// heldBytes is what the read holds beside the picture: a scanline, or a strip or tile decoded with
// what its coding keeps beside it, and the decoder's state: for each pixel of a row (fax codings),
// a Zstandard frame's window.
struct TiffReadPlan {
    bool byRows = false;
    std::uint32_t bandRows = 1;    // rows of a strip or tile (by bands)
    std::uint32_t blockRows = 1;   // rows of a YCbCr sample block (by rows)
    std::uint32_t blockBytes = 0;  // bytes of such a block, 0 without blocks
    std::uint32_t blockColumns = 1;
    std::uint64_t heldBytes = 0;
};

// Without windows the Zstandard window is left out (a header read that reads no pixels need not
// read every strip's frame header).
TiffReadPlan PlanTiffRead(TIFF* tif, TiffFile& file, const TIFFRGBAImage& rgba, std::uint32_t width,
                          std::uint32_t height, bool windows = true)
{
    const toff_t fileBytes = SizeProc(&file);
    TiffReadPlan plan;
    std::uint16_t compression = COMPRESSION_NONE, samples = 1;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool tiled = Tiff().TIFFIsTiled(tif) != 0;
    std::uint32_t tileWidth = 0;
    if (tiled)
        Tiff().TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    const std::uint32_t bitsPerPixel = static_cast<std::uint32_t>(rgba.bitspersample) * rgba.samplesperpixel;
    const bool wholeBytes = bitsPerPixel % 8 == 0 || (bitsPerPixel < 8 && 8 % bitsPerPixel == 0);
    const tmsize_t lineBytes = Tiff().TIFFScanlineSize(tif);
    std::uint32_t rowsPerStrip = 0;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::max<std::uint32_t>(1, std::min(rowsPerStrip, height));

    bool rows = !tiled && rgba.isContig && rgba.put.contig != nullptr && wholeBytes && lineBytes > 0
                && compression != COMPRESSION_OJPEG
                && TiffCodingHoldsBytes(compression, 1, 1, 1) == 0;
    if (rows && rgba.photometric == PHOTOMETRIC_YCBCR) {
        // Scanlines of a subsampled file are rows of sample blocks divided among the block's rows:
        // the block's rows of scanlines together are one row of blocks.
        std::uint16_t across = 1, down = 1;
        Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
        const std::uint64_t blockBytes = std::uint64_t{across} * down + 2;
        const std::uint64_t blockRowBytes = (std::uint64_t{width} + across - 1) / across * blockBytes;
        rows = rgba.bitspersample == 8 && (across == 1 || across == 2 || across == 4)
               && (down == 1 || down == 2 || down == 4) && blockRowBytes == static_cast<std::uint64_t>(lineBytes) * down
               && (rowsPerStrip % down == 0 || rowsPerStrip >= height);
        plan.blockRows = down;
        plan.blockColumns = across;
        plan.blockBytes = static_cast<std::uint32_t>(blockBytes);
    }
    const std::uint64_t decoderState =
        TiffFaxStateBytes(tif, compression, tileWidth ? tileWidth : width) + (windows ? TiffZstdWindowBytes(tif, file) : 0);
    if (rows) {
        plan.byRows = true;
        plan.heldBytes = static_cast<std::uint64_t>(lineBytes) * plan.blockRows + decoderState;
        return plan;
    }
    // A strip or tile decoded whole, each plane's for separate planes, and its data as read.
    const std::uint32_t unitWidth = tiled ? tileWidth : width;
    // A tile is decoded whole, its rows beyond the picture's last one too.
    std::uint32_t tileLength = 0;
    if (tiled) {
        Tiff().TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
        plan.bandRows = std::max<std::uint32_t>(1, std::min(tileLength, height));
    } else {
        plan.bandRows = rowsPerStrip;
    }
    const std::uint64_t planes = rgba.isContig ? 1 : samples;
    const std::uint64_t unitBytes =
        static_cast<std::uint64_t>(std::max<tmsize_t>(tiled ? Tiff().TIFFTileSize(tif) : Tiff().TIFFVStripSize(tif, plan.bandRows), 0));
    const std::uint64_t unitPixels = std::uint64_t{unitWidth} * (tiled ? tileLength : plan.bandRows);
    std::uint64_t largestData = 0;
    std::uint32_t count = 0;
    std::uint64_t* offsets = nullptr;
    std::uint64_t* byteCounts = nullptr;
    if (StripTables(tif, count, offsets, byteCounts))
        for (std::uint32_t i = 0; i < count; ++i)
            largestData = std::max(largestData, byteCounts[i]);
    plan.heldBytes = unitBytes * planes + TiffCodingHoldsBytes(compression, unitBytes, unitPixels, samples) + decoderState
                     + std::min<std::uint64_t>(largestData, fileBytes);
    return plan;
}

// What a read holds beside its picture: the plan's, and by bands a band of the file's whole width
// where the bands are not decoded straight into the picture (a reduced copy, a turned picture).
std::uint64_t TiffHeldBytes(const TiffReadPlan& plan, std::uint32_t width, bool ownBand)
{
    return plan.heldBytes + (!plan.byRows && ownBand ? std::uint64_t{width} * plan.bandRows * 4 : 0);
}

// Samples stored signed (two's complement, 8 or 16 bits) made offset binary, as the RGBA
// interface reads them: the most negative value black, zero mid-grey.
void UnsignTiffSamples(std::uint8_t* line, std::size_t bytes, std::uint16_t bits)
{
    if (bits == 8) {
        for (std::size_t i = 0; i < bytes; ++i)
            line[i] ^= 0x80u;
    } else if (bits == 16) {
        for (std::size_t i = 0; i + 1 < bytes; i += 2) {
            std::uint16_t v;
            std::memcpy(&v, line + i, 2);
            v ^= 0x8000u;
            std::memcpy(line + i, &v, 2);
        }
    }
}

// Pixels a conversion of TiffScanlineRows takes at once.
constexpr std::uint32_t kTiffChunkPixels = 4096;

// The rows of a file read by rows (TiffReadPlan), asked for in file order: the rows before an
// asked one in its strip are decoded too (a strip decodes in order), a strip without an asked row
// is never read. A row of a strip whose data failed, from the failing row on, has no words.
// Uncompressed strips are read a row at a time from the file itself, only the rows asked for: the
// library reads a strip's bytes whole (a single uncompressed strip it cuts into small ones itself,
// but two strips of 200 MB were held 200 MB at a time). Their bytes are made what the library makes of them: bits reversed for the
// least-significant-first fill order, 16-bit samples of the other byte order swapped; a row beyond
// its strip's byte count, or beyond the file, has no words.
class TiffScanlineRows {
public:
    TiffScanlineRows(TIFF* tif, TIFFRGBAImage& rgba, const TiffReadPlan& plan, TiffFile& file)
        : m_tif(tif), m_rgba(rgba), m_plan(plan), m_file(file)
    {
    }

    GImageStatus Begin(std::uint32_t height)
    {
        std::uint32_t rowsPerStrip = 0;
        Tiff().TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        m_rowsPerStrip = std::max<std::uint32_t>(1, rowsPerStrip);
        m_height = height;
        m_lineBytes = static_cast<std::size_t>(Tiff().TIFFScanlineSize(m_tif));
        std::uint16_t format = SAMPLEFORMAT_UINT;
        Tiff().TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLEFORMAT, &format);
        m_signed = format == SAMPLEFORMAT_INT;
        std::uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
        Tiff().TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
        Tiff().TIFFGetFieldDefaulted(m_tif, TIFFTAG_FILLORDER, &fillOrder);
        m_direct = compression == COMPRESSION_NONE && StripTables(m_tif, m_strips, m_offsets, m_byteCounts);
        m_reverseBits = fillOrder == FILLORDER_LSB2MSB;
        m_swap16 = Tiff().TIFFIsByteSwapped(m_tif) && m_rgba.bitspersample == 16;
        const std::uint32_t bitsPerPixel = static_cast<std::uint32_t>(m_rgba.bitspersample) * m_rgba.samplesperpixel;
        m_unit = m_plan.blockBytes ? m_plan.blockColumns : bitsPerPixel < 8 ? 8 / bitsPerPixel : 1;
        m_greyMap = m_rgba.samplesperpixel == 1 && m_rgba.BWmap && m_rgba.put.contig
                    && (m_rgba.bitspersample == 1 || m_rgba.bitspersample == 2 || m_rgba.bitspersample == 4
                        || m_rgba.bitspersample == 8);
        try {
            m_line.assign(m_lineBytes * m_plan.blockRows, 0);
            if (m_plan.blockRows > 1)
                m_block.resize(std::size_t{kTiffChunkPixels} * m_plan.blockRows);
        } catch (const std::bad_alloc&) {
            return ImgNoMemory;
        }
        // The last row of sample blocks may stand beyond the picture's last row: its scanlines are
        // in the file (a strip holds whole blocks) and are read by letting the rows run on to it.
        if (m_plan.blockRows > 1 && height % m_plan.blockRows != 0) {
            const std::uint32_t rounded = height + m_plan.blockRows - height % m_plan.blockRows;
            Tiff().TIFFSetField(m_tif, TIFFTAG_IMAGELENGTH, rounded);
            if (m_rowsPerStrip >= height && m_rowsPerStrip < rounded) { // one strip of the picture's rows
                Tiff().TIFFSetField(m_tif, TIFFTAG_ROWSPERSTRIP, rounded);
                m_rowsPerStrip = rounded;
            }
        }
        return ImgOk;
    }

    // Alignment of the first column of a conversion.
    std::uint32_t Unit() const { return m_unit; }

    // Decodes up to file row r (r not before the last row asked for); false when the row has no
    // words.
    bool Reach(std::uint32_t r)
    {
        const std::uint32_t first = r - r % m_plan.blockRows; // the row its scanlines start at
        const std::uint32_t strip = first / m_rowsPerStrip;
        if (!m_started || strip != m_strip) {
            m_started = true;
            m_strip = strip;
            m_next = strip * m_rowsPerStrip;
            m_failed = false;
            m_loaded = std::numeric_limits<std::uint32_t>::max();
        }
        if (m_loaded == first)
            return !m_failed;
        // Rows before the block's go through the first scanline's place (read from the file, they
        // are passed over), then the block's own rows.
        if (m_direct)
            m_next = std::max(m_next, first);
        while (!m_failed && m_next < first + m_plan.blockRows) {
            const std::size_t slot = m_next >= first ? m_next - first : 0;
            std::uint8_t* const line = m_line.data() + slot * m_lineBytes;
            m_failed = m_direct ? !ReadFromFile(m_next, line) : Tiff().TIFFReadScanline(m_tif, line, m_next, 0) < 0;
            ++m_next;
        }
        lwplatform::BusyWork::TickCurrent();
        m_loaded = first;
        if (!m_failed && m_signed)
            UnsignTiffSamples(m_line.data(), m_line.size(), m_rgba.bitspersample);
        return !m_failed;
    }

    // The interface's words of columns [x, x + count) of file row r, the row last reached: x a
    // multiple of Unit(), count at most kTiffChunkPixels.
    void Words(std::uint32_t r, std::uint32_t x, std::uint32_t count, std::uint32_t* out)
    {
        if (m_plan.blockRows > 1 || m_plan.blockBytes) {
            const std::uint32_t first = r - r % m_plan.blockRows;
            const std::uint32_t rows = std::min(m_plan.blockRows, m_height - first);
            std::uint8_t* blocks = m_line.data() + static_cast<std::size_t>(x / m_plan.blockColumns) * m_plan.blockBytes;
            if (m_plan.blockRows == 1) {
                m_rgba.put.contig(&m_rgba, out, x, r, count, 1, 0, 0, blocks);
                return;
            }
            m_rgba.put.contig(&m_rgba, m_block.data(), x, first, count, rows, 0, 0, blocks);
            std::memcpy(out, m_block.data() + static_cast<std::size_t>(r - first) * count, count * sizeof(std::uint32_t));
            return;
        }
        const std::uint32_t bitsPerPixel = static_cast<std::uint32_t>(m_rgba.bitspersample) * m_rgba.samplesperpixel;
        std::uint8_t* at = m_line.data() + static_cast<std::size_t>(std::uint64_t{x} * bitsPerPixel / 8);
        if (m_greyMap)
            MapGreyRow(m_rgba, at, out, count);
        else
            m_rgba.put.contig(&m_rgba, out, x, r, count, 1, 0, 0, at);
    }

private:
    // File row r of an uncompressed strip into line, as the library would give it.
    bool ReadFromFile(std::uint32_t r, std::uint8_t* line)
    {
        const std::uint32_t strip = r / m_rowsPerStrip;
        if (strip >= m_strips)
            return false;
        const std::uint64_t within = std::uint64_t{r - strip * m_rowsPerStrip} * m_lineBytes;
        const std::uint64_t at = m_offsets[strip] + within;
        if (within + m_lineBytes > m_byteCounts[strip] || at < m_offsets[strip]
            || SeekProc(&m_file, at, SEEK_SET) != at
            || ReadProc(&m_file, line, static_cast<tmsize_t>(m_lineBytes)) != static_cast<tmsize_t>(m_lineBytes))
            return false;
        if (m_reverseBits)
            Tiff().TIFFReverseBits(line, static_cast<tmsize_t>(m_lineBytes));
        if (m_swap16)
            Tiff().TIFFSwabArrayOfShort(reinterpret_cast<std::uint16_t*>(line), static_cast<tmsize_t>(m_lineBytes / 2));
        return true;
    }

    TIFF* m_tif;
    TIFFRGBAImage& m_rgba;
    const TiffReadPlan& m_plan;
    TiffFile& m_file;
    bool m_direct = false;      // uncompressed strips, read from the file
    bool m_reverseBits = false;
    bool m_swap16 = false;
    std::uint32_t m_strips = 0; // the strip tables (direct reads)
    std::uint64_t* m_offsets = nullptr;
    std::uint64_t* m_byteCounts = nullptr;
    std::uint32_t m_rowsPerStrip = 1;
    std::uint32_t m_height = 0;
    std::size_t m_lineBytes = 0;
    std::uint32_t m_unit = 1;
    bool m_signed = false;
    bool m_greyMap = false;
    std::vector<std::uint8_t> m_line;   // the scanlines of a row of blocks (one without blocks)
    std::vector<std::uint32_t> m_block; // a conversion's rows of a row of blocks
    bool m_started = false;
    std::uint32_t m_strip = 0;
    std::uint32_t m_next = 0;           // the next row the strip delivers
    std::uint32_t m_loaded = std::numeric_limits<std::uint32_t>::max(); // the first row of the scanlines held
    bool m_failed = false;              // the strip's data failed
};

// Tiles and separate planes, read by the program a band (a strip or a row of tiles) at a time: each
// strip or tile of each plane the band needs is decoded by the library into a buffer of one strip or
// tile, its signed samples made offset binary as the rows road makes them, then converted by the
// interface's own conversion into the band's rows; the long work is ticked after each. A file of
// contiguous strips goes through the interface's own band read instead (Takes false).
class TiffBandReader {
public:
    TiffBandReader(TIFF* tif, TIFFRGBAImage& rgba) : m_tif(tif), m_rgba(rgba) {}

    static bool Takes(TIFF* tif, const TIFFRGBAImage& rgba)
    {
        return Tiff().TIFFIsTiled(tif) || !rgba.isContig;
    }

    // The buffers of a strip or tile of each plane read; ImgNoMemory when they cannot be had, a
    // picture too wide for the conversion's skews ImgLibraryError.
    GImageStatus Begin(std::uint32_t width, std::uint32_t height)
    {
        m_width = width;
        m_tiled = Tiff().TIFFIsTiled(m_tif) != 0;
        std::uint16_t format = SAMPLEFORMAT_UINT;
        Tiff().TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLEFORMAT, &format);
        m_signed = format == SAMPLEFORMAT_INT;
        if (m_tiled) {
            Tiff().TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &m_unitWidth);
            Tiff().TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &m_unitRows);
        } else {
            m_unitWidth = width;
            Tiff().TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &m_unitRows);
            m_unitRows = std::max<std::uint32_t>(1, std::min(m_unitRows, height));
            m_lineBytes = Tiff().TIFFScanlineSize(m_tif);
        }
        m_bandRows = std::max<std::uint32_t>(1, std::min(m_unitRows, height));
        if (m_unitWidth == 0 || m_unitRows == 0
            || std::uint64_t{m_unitWidth} + width > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return ImgLibraryError;
        // Separate planes: grey and palette pictures are one plane of colour, the others three;
        // then the alpha plane (CMYK's black stands there too).
        m_colourPlanes = m_rgba.isContig ? 1
                         : (m_rgba.photometric == PHOTOMETRIC_MINISWHITE || m_rgba.photometric == PHOTOMETRIC_MINISBLACK
                            || m_rgba.photometric == PHOTOMETRIC_PALETTE)
                             ? 1
                             : 3;
        const std::uint32_t planes = m_rgba.isContig ? 1 : m_colourPlanes + (m_rgba.alpha ? 1 : 0);
        std::uint16_t compression = COMPRESSION_NONE;
        Tiff().TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
        if (compression == COMPRESSION_NONE && !StripTables(m_tif, m_units, m_offsets, m_byteCounts))
            return ImgLibraryError;
        const tmsize_t unitBytes = m_tiled ? Tiff().TIFFTileSize(m_tif) : Tiff().TIFFStripSize(m_tif);
        if (unitBytes <= 0)
            return ImgLibraryError;
        m_unitBytes = static_cast<std::size_t>(unitBytes);
        try {
            m_buffer.assign(m_unitBytes * planes, 0);
        } catch (const std::bad_alloc&) {
            return ImgNoMemory;
        }
        return ImgOk;
    }

    // Rows of a band (the band from file row start holds min(BandRows(), rows left)).
    std::uint32_t BandRows() const { return m_bandRows; }

    // File rows [start, start + rows) of a band, each row's words left to right: file row start + k
    // at out + k * step (step in words, negative for rows running up). A strip or tile whose data
    // fail leaves its part 0; false when one did, and failedAll when every one did.
    bool Band(std::uint32_t start, std::uint32_t rows, std::uint32_t* out, std::int64_t step, bool& failedAll)
    {
        bool ok = true;
        failedAll = true;
        std::uint8_t* planes[4] = {};
        for (std::uint32_t p = 0; p < 4; ++p)
            planes[p] = m_buffer.data() + (p * m_unitBytes < m_buffer.size() ? p * m_unitBytes : 0);
        for (std::uint32_t column = 0; column < m_width; column += m_unitWidth) {
            const std::uint32_t count = std::min(m_unitWidth, m_width - column);
            std::uint32_t* at = out + column;
            bool read = ReadUnit(column, start, rows, 0, planes[0]);
            if (!m_rgba.isContig) {
                if (m_colourPlanes > 1) {
                    read = ReadUnit(column, start, rows, 1, planes[1]) && read;
                    read = ReadUnit(column, start, rows, 2, planes[2]) && read;
                }
                if (m_rgba.alpha)
                    read = ReadUnit(column, start, rows, static_cast<std::uint16_t>(m_colourPlanes), planes[m_colourPlanes]) && read;
            }
            if (!read) {
                ok = false;
                for (std::uint32_t k = 0; k < rows; ++k)
                    std::fill_n(at + k * step, count, 0u);
            } else {
                failedAll = false;
                const auto fromskew = static_cast<std::int32_t>(m_unitWidth - count);
                const auto toskew = static_cast<std::int32_t>(step - static_cast<std::int64_t>(count));
                if (m_rgba.isContig) {
                    m_rgba.put.contig(&m_rgba, at, column, start, count, rows, fromskew, toskew, planes[0]);
                } else {
                    std::uint8_t* const colour1 = m_colourPlanes > 1 ? planes[1] : planes[0];
                    std::uint8_t* const colour2 = m_colourPlanes > 1 ? planes[2] : planes[0];
                    m_rgba.put.separate(&m_rgba, at, column, start, count, rows, fromskew, toskew, planes[0], colour1,
                                        colour2, m_rgba.alpha ? planes[m_colourPlanes] : nullptr);
                }
            }
            lwplatform::BusyWork::TickCurrent();
        }
        return ok;
    }

private:
    // Decodes the strip or tile of the plane holding (column, row) into buffer; false when its data
    // fail.
    bool ReadUnit(std::uint32_t column, std::uint32_t row, std::uint32_t rows, std::uint16_t plane, std::uint8_t* buffer)
    {
        const std::uint32_t unit = m_tiled ? Tiff().TIFFComputeTile(m_tif, column, row, 0, plane)
                                           : Tiff().TIFFComputeStrip(m_tif, row, plane);
        const auto bytes = static_cast<tmsize_t>(
            m_tiled ? m_unitBytes
                    : std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<tmsize_t>(m_lineBytes, 0)) * rows,
                                              m_unitBytes));
        // Uncompressed data the library reads as many bytes as the samples take from where the
        // strip or tile starts, whatever its byte count says: data shorter than its samples fails,
        // as the library's other reads fail it, rather than show the bytes beyond it as pixels.
        if (m_byteCounts && (unit >= m_units || m_byteCounts[unit] < static_cast<std::uint64_t>(bytes)))
            return false;
        const tmsize_t got = m_tiled ? Tiff().TIFFReadTile(m_tif, buffer, column, row, 0, plane)
                                     : Tiff().TIFFReadEncodedStrip(m_tif, unit, buffer, bytes);
        if (got < 0)
            return false;
        if (m_signed)
            UnsignTiffSamples(buffer, static_cast<std::size_t>(got), m_rgba.bitspersample);
        return true;
    }

    TIFF* m_tif;
    TIFFRGBAImage& m_rgba;
    std::uint32_t m_width = 0;
    bool m_tiled = false;
    bool m_signed = false;
    std::uint32_t m_unitWidth = 0; // columns of a strip or tile
    std::uint32_t m_unitRows = 0;  // rows of a strip or tile
    std::uint32_t m_bandRows = 1;  // rows of a band: a strip's or a tile's within the picture
    tmsize_t m_lineBytes = 0;      // a strip's row of one plane
    std::uint32_t m_colourPlanes = 1;
    std::size_t m_unitBytes = 0;   // a decoded strip or tile of one plane
    // Uncompressed data: the strips' (tiles') byte counts, the library's table.
    std::uint32_t m_units = 0;
    std::uint64_t* m_offsets = nullptr;
    std::uint64_t* m_byteCounts = nullptr;
    std::vector<std::uint8_t> m_buffer;
};

// The pixel read by rows: every pixel of the picture is written, those of rows without words 0;
// failed is the first file row without words (none: the largest value).
GImageStatus ReadTiffByRows(TIFF* tif, TiffFile& file, TIFFRGBAImage& rgba, const TiffReadPlan& plan,
                            const TiffPlacement& place, AlphaKind alpha, bool fix, std::uint32_t* picture,
                            GProgressListener* progress, std::uint32_t& failed)
{
    TiffScanlineRows rows(tif, rgba, plan, file);
    const GImageStatus begun = rows.Begin(place.fileHeight);
    if (begun != ImgOk)
        return begun;
    const std::uint32_t width = place.fileWidth;
    const std::size_t pictureWidth = place.PictureWidth();
    std::vector<std::uint32_t> words(kTiffChunkPixels);
    for (std::uint32_t r = 0; r < place.fileHeight; ++r) {
        const bool ok = rows.Reach(r);
        if (!ok)
            failed = std::min(failed, r);
        const std::size_t axis = place.RowAxis(r);
        for (std::uint32_t x = 0; x < width; x += kTiffChunkPixels) {
            const std::uint32_t count = std::min(kTiffChunkPixels, width - x);
            if (!place.transposed && !place.columnsReversed) {
                // Straight into the picture's row.
                std::uint32_t* out = picture + axis * pictureWidth + x;
                if (!ok) {
                    std::fill_n(out, count, 0u);
                    continue;
                }
                rows.Words(r, x, count, out);
                if (fix)
                    for (std::uint32_t i = 0; i < count; ++i)
                        out[i] = ProgramPixel(out[i], alpha);
                continue;
            }
            if (ok)
                rows.Words(r, x, count, words.data());
            else
                std::fill_n(words.data(), count, 0u);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t c = x + i;
                const std::size_t along = place.columnsReversed ? width - 1 - c : c;
                const std::size_t index = place.transposed ? along * pictureWidth + axis : axis * pictureWidth + along;
                picture[index] = ok && fix ? ProgramPixel(words[i], alpha) : words[i];
            }
        }
        if (progress && r % 256 == 0)
            progress->Step(static_cast<unsigned>(std::uint64_t{r} * 100 / place.fileHeight));
    }
    return ImgOk;
}

// The pixel read by bands: each strip or tile row, turned upright straight into the picture's rows,
// or (orientations that exchange rows and columns) into a band of the file's own order placed from
// there. Tiles and separate planes are read by TiffBandReader, contiguous strips by the interface.
// A band whose data fail keeps its rows as they were (the interface) or 0 where they failed (the
// reader), unless nothing of the first band reads (ImgLibraryError: nothing of the file reads);
// failed is the first file row of the first band that failed (none: the largest value).
GImageStatus ReadTiffByBands(TIFF* tif, TIFFRGBAImage& rgba, const TiffReadPlan& plan, const TiffPlacement& place,
                             AlphaKind alpha, bool fix, std::uint32_t* picture, GProgressListener* progress,
                             std::uint32_t& failed)
{
    const std::uint32_t width = place.fileWidth;
    const std::uint32_t height = place.fileHeight;
    const std::size_t pictureWidth = place.PictureWidth();
    const bool own = TiffBandReader::Takes(tif, rgba);
    TiffBandReader reader(tif, rgba);
    if (own) {
        const GImageStatus begun = reader.Begin(width, height);
        if (begun != ImgOk)
            return begun;
    }
    const std::uint32_t bandRows = own ? reader.BandRows() : plan.bandRows;
    std::unique_ptr<std::uint32_t[]> band;
    if (place.transposed) {
        band.reset(new (std::nothrow) std::uint32_t[std::size_t{width} * bandRows]);
        if (!band)
            return ImgNoMemory;
        rgba.req_orientation = rgba.orientation; // no turn: the file's own order
    } else {
        rgba.req_orientation = ORIENTATION_TOPLEFT;
    }
    for (std::uint32_t start = 0; start < height; start += bandRows) {
        const std::uint32_t rows = std::min(bandRows, height - start);
        rgba.row_offset = static_cast<int>(start);
        rgba.col_offset = 0;
        // The band's file rows: in the picture's rows, or in the band in file order.
        std::uint32_t* first = band.get();
        std::int64_t step = width;
        if (!place.transposed) {
            first = picture + static_cast<std::size_t>(place.RowAxis(start)) * pictureWidth;
            step = place.rowsReversed ? -static_cast<std::int64_t>(pictureWidth) : static_cast<std::int64_t>(pictureWidth);
        }
        const std::size_t top = place.rowsReversed ? height - start - rows : start;
        std::uint32_t* out = picture + top * pictureWidth;
        if (own) {
            bool failedAll = false;
            if (!reader.Band(start, rows, first, step, failedAll)) {
                if (start == 0 && failedAll)
                    return ImgLibraryError;
                failed = std::min(failed, start);
            }
            if (!place.transposed && place.columnsReversed)
                for (std::uint32_t k = 0; k < rows; ++k)
                    std::reverse(out + std::size_t{k} * pictureWidth, out + std::size_t{k + 1} * pictureWidth);
        } else {
            if (place.transposed)
                std::fill_n(band.get(), std::size_t{width} * rows, 0u);
            if (!Tiff().TIFFRGBAImageGet(&rgba, place.transposed ? band.get() : out, width, rows)) {
                if (start == 0)
                    return ImgLibraryError;
                failed = std::min(failed, start);
                continue;
            }
        }
        if (!place.transposed) {
            if (fix)
                for (std::size_t i = 0, n = std::size_t{rows} * width; i < n; ++i)
                    out[i] = ProgramPixel(out[i], alpha);
        } else {
            for (std::uint32_t k = 0; k < rows; ++k) {
                const std::size_t axis = place.RowAxis(start + k);
                const std::uint32_t* in = band.get() + std::size_t{k} * width;
                for (std::uint32_t c = 0; c < width; ++c) {
                    const std::size_t along = place.columnsReversed ? width - 1 - c : c;
                    picture[along * pictureWidth + axis] = fix ? ProgramPixel(in[c], alpha) : in[c];
                }
            }
        }
        if (progress)
            progress->Step(static_cast<unsigned>(std::uint64_t{start + rows} * 100 / height));
    }
    return ImgOk;
}

// The reduced copy, in picture order whatever the file's orientation: each sampled pixel's file
// row and column, taken in file order. By rows only the sampled pixels are converted; by bands a
// strip or tile row holding a sampled row is decoded whole (counted as TiffBandPixels).
GImageStatus CopyTiffReduced(TIFF* tif, TiffFile& file, TIFFRGBAImage& rgba, const TiffReadPlan& plan,
                             const TiffPlacement& place, AlphaKind alpha, ThumbnailRequest& request,
                             std::int32_t resultWidth, std::int32_t resultHeight)
{
    const ThumbnailSampler sampler(place.PictureWidth(), place.PictureHeight(), resultWidth, resultHeight);
    struct Sample {
        std::uint32_t row, column;
        std::size_t out;
    };
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(resultWidth) * static_cast<std::size_t>(resultHeight));
    for (std::int32_t j = 0; j < resultHeight; ++j) {
        const auto y = static_cast<std::uint32_t>(sampler.SourceRow(j));
        for (std::int32_t i = 0; i < resultWidth; ++i) {
            const auto x = static_cast<std::uint32_t>(sampler.SourceColumn(i));
            samples.push_back({place.FileRow(x, y), place.FileColumn(x, y),
                               static_cast<std::size_t>(j) * static_cast<std::size_t>(request.boxWidth)
                                   + static_cast<std::size_t>(i)});
        }
    }
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    const auto pixel = [&](std::uint32_t word) { return ProgramPixel(word, alpha) & 0x00FFFFFFu; };
    const std::uint32_t width = place.fileWidth;

    if (plan.byRows) {
        TiffScanlineRows rows(tif, rgba, plan, file);
        const GImageStatus begun = rows.Begin(place.fileHeight);
        if (begun != ImgOk)
            return begun;
        std::uint32_t group[8] = {};
        const std::uint32_t unit = rows.Unit();
        for (const Sample& s : samples) {
            if (!rows.Reach(s.row))
                continue;
            const std::uint32_t first = s.column / unit * unit;
            rows.Words(s.row, first, std::min(unit, width - first), group);
            request.buffer[s.out] = pixel(group[s.column - first]);
        }
        return ImgOk;
    }
    const bool own = TiffBandReader::Takes(tif, rgba);
    TiffBandReader reader(tif, rgba);
    if (own) {
        const GImageStatus begun = reader.Begin(width, place.fileHeight);
        if (begun != ImgOk)
            return begun;
    }
    const std::uint32_t bandRows = own ? reader.BandRows() : plan.bandRows;
    const std::uint64_t bandPixels = std::uint64_t{width} * bandRows;
    std::unique_ptr<std::uint32_t[]> band(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(bandPixels)]);
    if (!band)
        return ImgNoMemory;
    rgba.req_orientation = rgba.orientation; // the file's own order
    std::int64_t loaded = -1;
    for (const Sample& s : samples) {
        const std::uint32_t start = s.row / bandRows * bandRows;
        if (start != loaded) {
            const std::uint32_t rows = std::min(bandRows, place.fileHeight - start);
            rgba.row_offset = static_cast<int>(start);
            rgba.col_offset = 0;
            std::fill_n(band.get(), static_cast<std::size_t>(bandPixels), 0u);
            readwork::Add(readwork::TiffBandPixels, std::uint64_t{width} * rows);
            bool failedAll = false;
            if (own ? !reader.Band(start, rows, band.get(), width, failedAll) && failedAll
                    : !Tiff().TIFFRGBAImageGet(&rgba, band.get(), width, rows))
                return ImgLibraryError;
            loaded = start;
        }
        request.buffer[s.out] = pixel(band[static_cast<std::size_t>(s.row - start) * width + s.column]);
    }
    return ImgOk;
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
    TIFF* tif = OpenForReading(source, file, ImagePreviewMaxBytes);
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
    // Samples the program has no conversion for are a kind of file it does not read, not damage.
    AlphaKind alpha = PrepareAlpha(tif);
    TIFFRGBAImage rgba;
    if (!BeginTiffRgba(tif, rgba)) {
        if (file.message[0])
            m_lastError = file.message;
        Tiff().TIFFClose(tif);
        return ImgUnsupported;
    }
    const TiffPlacement place = PlacementOf(tif, width, height);
    GLayerDesc desc;
    desc.width = place.PictureWidth();
    desc.height = place.PictureHeight();
    image.AddLayer(desc);
    image.SetColorMode(TiffColorMode(tif));
    TiffReadPlan plan = PlanTiffRead(tif, file, rgba, width, height, request != nullptr);
    m_rowsRoad = plan.byRows;
    // The bytes beside the strips' data are asked for on top of the least the data may take.
    image.SetFillDemand({LeastBytesOfTiff(tif, width, height) + BytesBesideStrips(tif, SizeProc(&file)), 0});
    if (!request) {
        Tiff().TIFFRGBAImageEnd(&rgba);
        Tiff().TIFFClose(tif);
        return ImgOk;
    }

    // What the file fills is asked of the whole file: the library has moved the open file's
    // position on, and the bytes from there would leave a genuine picture unfillable.
    const std::int32_t at = source.stream ? source.stream->Tell() : 0;
    if (source.stream)
        source.stream->Seek(0, 0);
    const bool fillable = CheckPixelFill(std::uint64_t{width} * height, FilledPixels(source, image)) == ImgOk;
    if (source.stream)
        source.stream->Seek(at, 0);
    status = CheckJpegSegments(tif, file, ReadMaxHeldBytes);
    std::uint16_t compression = COMPRESSION_NONE;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // By bands a strip or tile is decoded whole, and tiles may share their bytes: a picture that its
    // bytes cannot fill, which an open refuses as damaged, gets no such copy (33 KB of tiles sharing
    // one block inflated a quarter of a gigabyte; 48 KB of planar JPEG strips took 258 MB of bands).
    // JPEG rows are decoded whole up to each row the copy takes, blocks whatever bytes hold them: only
    // a picture the bytes fill is copied so.
    if (status == ImgOk && !fillable && (!plan.byRows || compression == COMPRESSION_JPEG))
        status = ImgReadWriteError;
    if (status == ImgOk && TiffHeldBytes(plan, width, true) > ReadMaxHeldBytes)
        status = ImgNoMemory;
    if (status == ImgOk) {
        std::int32_t resultWidth = 0, resultHeight = 0;
        FitThumbnail(desc.width, desc.height, request->boxWidth, request->boxHeight, resultWidth, resultHeight);
        for (std::int32_t j = 0; j < resultHeight; ++j)
            std::fill_n(request->buffer + static_cast<std::size_t>(j) * static_cast<std::size_t>(request->boxWidth),
                        resultWidth, 0u);
        status = CopyTiffReduced(tif, file, rgba, plan, place, alpha, *request, resultWidth, resultHeight);
        if (status == ImgOk) {
            request->resultWidth = resultWidth;
            request->resultHeight = resultHeight;
        }
    }
    if (status != ImgOk && file.message[0])
        m_lastError = file.message;
    Tiff().TIFFRGBAImageEnd(&rgba);
    Tiff().TIFFClose(tif);
    return status;
}

GImageStatus GImageLoaderTIF::ReadSourcePixels(const GImageSource& source, GImage& image)
{
    if (!LoadTiffLibrary(m_lastError))
        return ImgLibraryError;
    TiffFile file;
    // Strips and tiles are read from the file a piece at a time as the rows need them.
    TIFF* tif = OpenForReading(source, file, ImageMaxWorkBytes);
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
    const TiffPlacement place = PlacementOf(tif, width, height);
    // The memory was sized by the header read: the file must still describe the same picture.
    if (desc.width != place.PictureWidth() || desc.height != place.PictureHeight()
        || CheckImageSize(width, height) != ImgOk) {
        Tiff().TIFFClose(tif);
        return ImgInvalidHeader;
    }

    const GImageStatus segments = CheckJpegSegments(tif, file, ReadMaxHeldBytes);
    if (segments != ImgOk) {
        Tiff().TIFFClose(tif);
        return segments;
    }
    const AlphaKind alpha = PrepareAlpha(tif);
    TIFFRGBAImage rgba;
    if (!BeginTiffRgba(tif, rgba)) {
        if (file.message[0])
            m_lastError = file.message;
        Tiff().TIFFClose(tif);
        return ImgLibraryError;
    }
    const TiffReadPlan plan = PlanTiffRead(tif, file, rgba, width, height);
    const std::uint64_t held = TiffHeldBytes(plan, width, place.transposed);
    // Grey samples without alpha come out with red, green and blue alike and alpha 255: exchanging
    // red and blue would change nothing, and the pass over the picture is left out.
    std::uint16_t samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool grey = Tiff().TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) && samples == 1
                      && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    auto* picture = reinterpret_cast<std::uint32_t*>(desc.pixels);
    GImageStatus status = ImgOk;
    std::uint32_t failed = std::numeric_limits<std::uint32_t>::max();
    if (held > ReadMaxHeldBytes) {
        status = ImgNoMemory;
    } else if (plan.byRows) {
        status = ReadTiffByRows(tif, file, rgba, plan, place, alpha, !grey, picture, progress, failed);
    } else {
        // The memory was left as it was for a picture read by rows (DefinesEveryPixel) read another
        // way.
        if (m_rowsRoad)
            std::memset(desc.pixels, 0, static_cast<std::size_t>(desc.ByteCount()));
        status = ReadTiffByBands(tif, rgba, plan, place, alpha, !grey, picture, progress, failed);
    }
    // Strips whose data failed: the picture is damaged, whole above the first failing row when the
    // file's rows run down the picture.
    if (status == ImgOk && failed < height) {
        const bool topDown = !place.transposed && !place.rowsReversed;
        SetReadDefect({true, topDown ? failed : 0u, place.PictureHeight()});
    }
    if (status != ImgOk && file.message[0])
        m_lastError = file.message;
    Tiff().TIFFRGBAImageEnd(&rgba);
    Tiff().TIFFClose(tif);
    return status;
}

bool GImageLoaderTIF::DefinesEveryPixel(const GImageSource&, const GImage& image) const
{
    // A picture read by rows is written row by row, rows of failing strips given 0.
    const GLayerDescs& layers = image.GetLayers();
    return m_rowsRoad && layers.size() == 1 && layers[0].bitsPerPixel == 32 && layers[0].pixels;
}

GImageStatus GImageLoaderTIF::CheckPixelRead(const GImageSource& source, const GImage& image)
{
    if (!LoadTiffLibrary(m_lastError))
        return ImgOk;
    TiffFile file;
    const std::int32_t start = source.stream ? source.stream->Tell() : 0;
    TIFF* tif = OpenForReading(source, file, ImageMaxWorkBytes);
    if (!tif)
        return ImgOk; // the pixel read finds out itself
    GImageStatus status = CheckJpegSegments(tif, file, ReadMaxHeldBytes);
    // What the read would hold beside the picture: a strip decoded whole, a fax decoder's state
    // for the rows' width.
    std::uint32_t width = 0, height = 0;
    Tiff().TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    Tiff().TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    PrepareAlpha(tif);
    TIFFRGBAImage rgba;
    if (status == ImgOk && CheckImageSize(width, height) == ImgOk && BeginTiffRgba(tif, rgba)) {
        const TiffReadPlan plan = PlanTiffRead(tif, file, rgba, width, height);
        if (TiffHeldBytes(plan, width, PlacementOf(tif, width, height).transposed) > ReadMaxHeldBytes)
            status = ImgNoMemory;
        Tiff().TIFFRGBAImageEnd(&rgba);
    }
    Tiff().TIFFClose(tif);
    // A picture its bytes cannot fill is damaged, whatever its strips would hold: the fill check
    // after this one says so.
    if (status == ImgNoMemory) {
        if (source.stream)
            source.stream->Seek(0, 0);
        std::uint64_t pixels = 0;
        for (const GLayerDesc& layer : image.GetLayers())
            pixels += layer.PixelCount();
        if (CheckPixelFill(pixels, FilledPixels(source, image)) != ImgOk)
            status = ImgOk;
    }
    if (source.stream)
        source.stream->Seek(start, 0);
    return status;
}

namespace {

// The picture's EXIF text that a TIFF file holds in its own fields: the main directory's (what
// the camera and the photographer wrote) and the EXIF directory's dates and names. The recorded
// values of the exposure and the position (kTiffExifValueTags, kTiffGpsValueTags) are carried
// from the EXIF record as stored; maker notes, whose own offsets point into the record they came
// in, and the thumbnail have no place here.
struct TiffTextTag {
    std::uint16_t exifTag;
    std::uint32_t tiffTag;
};
constexpr TiffTextTag kTiffMainTextTags[] = {
    {270, TIFFTAG_IMAGEDESCRIPTION}, {271, TIFFTAG_MAKE},     {272, TIFFTAG_MODEL},
    {305, TIFFTAG_SOFTWARE},         {306, TIFFTAG_DATETIME}, {315, TIFFTAG_ARTIST},
    {33432, TIFFTAG_COPYRIGHT},
};
constexpr TiffTextTag kTiffExifTextTags[] = {
    {36867, EXIFTAG_DATETIMEORIGINAL}, {36868, EXIFTAG_DATETIMEDIGITIZED}, {42016, EXIFTAG_IMAGEUNIQUEID},
    {42032, EXIFTAG_CAMERAOWNERNAME},  {42033, EXIFTAG_BODYSERIALNUMBER},  {42035, EXIFTAG_LENSMAKE},
    {42036, EXIFTAG_LENSMODEL},
};

// The value text of the EXIF tag when the picture has one that is not empty, else null.
const char* TiffExifText(const ExifTags* exif, std::uint16_t tag)
{
    const ExifTag* record = exif ? exif->FindTag(tag) : nullptr;
    return record && !record->GetValue().IsEmpty() ? record->GetValue().c_str() : nullptr;
}

bool TiffHasExifDirectoryText(const ExifTags* exif)
{
    return std::any_of(std::begin(kTiffExifTextTags), std::end(kTiffExifTextTags),
                       [exif](const TiffTextTag& t) { return TiffExifText(exif, t.exifTag) != nullptr; });
}

// Recorded values of the EXIF directory: exposure time, F-number, exposure program, ISO, EXIF
// version, shutter speed, aperture, brightness, exposure bias, largest aperture, subject distance,
// metering, light source, flash, focal length, sub-second times, colour space, sensing, rendering,
// exposure mode, white balance, zoom, 35 mm focal length, scene type, contrast, saturation,
// sharpness, the lens's focal and aperture range.
constexpr std::uint16_t kTiffExifValueTags[] = {
    33434, 33437, 34850, 34855, 36864, 37377, 37378, 37379, 37380, 37381, 37382, 37383, 37384,
    37385, 37386, 37520, 37521, 37522, 40961, 41495, 41985, 41986, 41987, 41988, 41989, 41990,
    41992, 41993, 41994, 42034,
};
// The GPS directory: version, latitude, longitude, altitude (each with its reference), time,
// satellites, status, measure mode, precision, speed, track, image direction, map datum,
// destination, date and differential.
constexpr std::uint16_t kTiffGpsValueTags[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 29, 30,
};
constexpr std::uint16_t kTiffExifDirectoryTag = 34665;
constexpr std::uint16_t kTiffGpsDirectoryTag = 34853;

// One entry of an EXIF record's directory: its type, count and value bytes in the record's order.
struct TiffExifEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    const std::uint8_t* value = nullptr;
};

// The TIFF data of a picture's EXIF record (the raw block after its length and identifier), read
// with every offset and count checked against its bytes.
class TiffExifRecord {
public:
    explicit TiffExifRecord(const ExifTags* exif)
    {
        if (!exif || !exif->GetBlock() || exif->GetBlockLength() < 16)
            return;
        m_data = exif->GetBlock() + 8;
        m_size = exif->GetBlockLength() - 8;
        m_big = m_data[0] == 'M';
        if (!(m_data[0] == 'I' && m_data[1] == 'I') && !(m_data[0] == 'M' && m_data[1] == 'M'))
            m_size = 0;
    }

    // TIFF's SHORT and LONG in the record's byte order.
    std::uint16_t Short(const std::uint8_t* p) const { return lw::Load16(p, m_big); }
    std::uint32_t Long(const std::uint8_t* p) const { return lw::Load32(p, m_big); }

    // The entries of the directory at offset (0: the first directory), those whose values lie
    // within the record; an offset outside it gives none.
    std::vector<TiffExifEntry> Directory(std::uint64_t offset) const
    {
        std::vector<TiffExifEntry> entries;
        if (m_size < 8)
            return entries;
        if (offset == 0)
            offset = Long(m_data + 4);
        if (offset + 2 > m_size)
            return entries;
        const std::uint32_t count = Short(m_data + offset);
        for (std::uint32_t i = 0; i < count && offset + 2 + 12 * (i + 1) <= m_size; ++i) {
            const std::uint8_t* e = m_data + offset + 2 + 12 * i;
            TiffExifEntry entry;
            entry.tag = Short(e);
            entry.type = Short(e + 2);
            entry.count = Long(e + 4);
            const std::uint64_t bytes = std::uint64_t{entry.count} * TypeSize(entry.type);
            if (TypeSize(entry.type) == 0 || entry.count == 0)
                continue;
            if (bytes <= 4) {
                entry.value = e + 8;
            } else {
                const std::uint64_t at = Long(e + 8);
                if (at + bytes > m_size)
                    continue;
                entry.value = m_data + at;
            }
            entries.push_back(entry);
        }
        return entries;
    }

    static std::uint32_t TypeSize(std::uint16_t type)
    {
        switch (type) {
        case TIFF_BYTE: case TIFF_ASCII: case TIFF_SBYTE: case TIFF_UNDEFINED: return 1;
        case TIFF_SHORT: case TIFF_SSHORT: return 2;
        case TIFF_LONG: case TIFF_SLONG: return 4;
        case TIFF_RATIONAL: case TIFF_SRATIONAL: return 8;
        default: return 0;
        }
    }

private:
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
    bool m_big = false;
};

// The entries of the listed tags in the record's EXIF or GPS directory (named by its tag in the
// first directory).
std::vector<TiffExifEntry> TiffExifValues(const TiffExifRecord& record, std::uint16_t directoryTag,
                                          const std::uint16_t* tags, std::size_t tagCount)
{
    std::vector<TiffExifEntry> values;
    for (const TiffExifEntry& d : record.Directory(0)) {
        if (d.tag != directoryTag || d.count != 1 || (d.type != TIFF_LONG && d.type != TIFF_IFD))
            continue;
        const std::uint32_t at = record.Long(d.value);
        if (at == 0)
            break;
        for (const TiffExifEntry& e : record.Directory(at))
            if (std::find(tags, tags + tagCount, e.tag) != tags + tagCount)
                values.push_back(e);
        break;
    }
    return values;
}

// Sets one recorded value in the directory being made, as the library takes that field: the
// record's type must be the field's, and a field of fixed count gets exactly that many values.
void SetTiffExifValue(TIFF* tif, const TiffExifRecord& record, const TiffExifEntry& e)
{
    const TIFFField* field = Tiff().TIFFFieldWithTag(tif, e.tag);
    if (!field || Tiff().TIFFFieldDataType(field) != static_cast<TIFFDataType>(e.type) || e.count > 1024)
        return;
    const bool passCount = Tiff().TIFFFieldPassCount(field) != 0;
    const int writeCount = Tiff().TIFFFieldWriteCount(field);
    if (e.type == TIFF_ASCII) {
        const std::string text(reinterpret_cast<const char*>(e.value), strnlen(reinterpret_cast<const char*>(e.value), e.count));
        if (!text.empty())
            Tiff().TIFFSetField(tif, e.tag, text.c_str());
        return;
    }
    if (!passCount && writeCount != static_cast<int>(e.count))
        return;
    const std::uint32_t size = TiffExifRecord::TypeSize(e.type);
    const auto count = static_cast<std::uint32_t>(e.count);
    if (e.type == TIFF_RATIONAL || e.type == TIFF_SRATIONAL) {
        std::vector<double> values(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t n = record.Long(e.value + size * i), d = record.Long(e.value + size * i + 4);
            const double numerator = e.type == TIFF_SRATIONAL ? static_cast<double>(static_cast<std::int32_t>(n)) : n;
            const double denominator = e.type == TIFF_SRATIONAL ? static_cast<double>(static_cast<std::int32_t>(d)) : d;
            values[i] = denominator != 0 ? numerator / denominator : 0.0;
        }
        if (count == 1 && !passCount) {
            Tiff().TIFFSetField(tif, e.tag, values[0]);
            return;
        }
        // Arrays go as the library keeps them: floats or doubles.
        std::vector<float> floats(values.begin(), values.end());
        void* data = Tiff().TIFFFieldSetGetSize(field) == 4 ? static_cast<void*>(floats.data()) : static_cast<void*>(values.data());
        if (passCount)
            Tiff().TIFFSetField(tif, e.tag, count, data);
        else
            Tiff().TIFFSetField(tif, e.tag, data);
        return;
    }
    if (e.type == TIFF_SHORT || e.type == TIFF_SSHORT || e.type == TIFF_LONG || e.type == TIFF_SLONG) {
        std::vector<std::uint16_t> shorts(count);
        std::vector<std::uint32_t> longs(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (size == 2)
                shorts[i] = record.Short(e.value + 2 * i);
            else
                longs[i] = record.Long(e.value + 4 * i);
        }
        if (count == 1 && !passCount) {
            if (size == 2)
                Tiff().TIFFSetField(tif, e.tag, static_cast<unsigned>(shorts[0]));
            else
                Tiff().TIFFSetField(tif, e.tag, longs[0]);
            return;
        }
        void* data = size == 2 ? static_cast<void*>(shorts.data()) : static_cast<void*>(longs.data());
        if (passCount)
            Tiff().TIFFSetField(tif, e.tag, count, data);
        else
            Tiff().TIFFSetField(tif, e.tag, data);
        return;
    }
    // Bytes and undefined bytes.
    std::vector<std::uint8_t> bytes(e.value, e.value + count);
    if (count == 1 && !passCount) {
        Tiff().TIFFSetField(tif, e.tag, static_cast<unsigned>(bytes[0]));
        return;
    }
    if (passCount)
        Tiff().TIFFSetField(tif, e.tag, count, bytes.data());
    else
        Tiff().TIFFSetField(tif, e.tag, bytes.data());
}

// What the picture's EXIF record gives the file's EXIF and GPS directories.
struct TiffExifPlan {
    TiffExifRecord record;
    std::vector<TiffExifEntry> exifValues;
    std::vector<TiffExifEntry> gpsValues;
    bool exifDirectory = false;

    explicit TiffExifPlan(const ExifTags* exif)
        : record(exif),
          exifValues(TiffExifValues(record, kTiffExifDirectoryTag, kTiffExifValueTags, std::size(kTiffExifValueTags))),
          gpsValues(TiffExifValues(record, kTiffGpsDirectoryTag, kTiffGpsValueTags, std::size(kTiffGpsValueTags)))
    {
        exifDirectory = TiffHasExifDirectoryText(exif) || !exifValues.empty();
    }
};

// The EXIF and GPS directories after the picture's main directory, which is written, then
// rewritten with their places. False when a step fails.
bool WriteTiffExifDirectory(TIFF* tif, const ExifTags* exif, const TiffExifPlan& plan)
{
    if (!Tiff().TIFFWriteDirectory(tif))
        return false;
    std::uint64_t exifOffset = 0;
    if (plan.exifDirectory) {
        if (Tiff().TIFFCreateEXIFDirectory(tif) != 0)
            return false;
        for (const TiffTextTag& t : kTiffExifTextTags)
            if (const char* text = TiffExifText(exif, t.exifTag))
                Tiff().TIFFSetField(tif, t.tiffTag, text);
        for (const TiffExifEntry& e : plan.exifValues)
            SetTiffExifValue(tif, plan.record, e);
        if (!Tiff().TIFFWriteCustomDirectory(tif, &exifOffset))
            return false;
        // The library keeps the written directory's values until it reads or frees a directory;
        // creating the next one would drop them unfreed.
        Tiff().TIFFFreeDirectory(tif);
    }
    std::uint64_t gpsOffset = 0;
    if (!plan.gpsValues.empty()) {
        if (Tiff().TIFFCreateGPSDirectory(tif) != 0)
            return false;
        for (const TiffExifEntry& e : plan.gpsValues)
            SetTiffExifValue(tif, plan.record, e);
        if (!Tiff().TIFFWriteCustomDirectory(tif, &gpsOffset))
            return false;
    }
    if (!Tiff().TIFFSetDirectory(tif, 0))
        return false;
    if (plan.exifDirectory)
        Tiff().TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);
    if (!plan.gpsValues.empty())
        Tiff().TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset);
    return Tiff().TIFFRewriteDirectory(tif) != 0;
}

} // namespace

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
    const ExifTags* exif = image.GetExif();
    for (const TiffTextTag& t : kTiffMainTextTags)
        if (const char* text = TiffExifText(exif, t.exifTag))
            Tiff().TIFFSetField(tif, t.tiffTag, text);
    const TiffExifPlan exifPlan(exif);
    const bool exifDirectory = exifPlan.exifDirectory || !exifPlan.gpsValues.empty();
    // Their places, set once they are written.
    if (exifPlan.exifDirectory)
        Tiff().TIFFSetField(tif, TIFFTAG_EXIFIFD, std::uint64_t{0});
    if (!exifPlan.gpsValues.empty())
        Tiff().TIFFSetField(tif, TIFFTAG_GPSIFD, std::uint64_t{0});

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
    if (ok && exifDirectory && !WriteTiffExifDirectory(tif, exif, exifPlan))
        ok = false;
    if (ok && !Tiff().TIFFFlush(tif))
        ok = false;
    if (!ok && file.message[0])
        m_lastError = file.message;
    Tiff().TIFFClose(tif);
    if (file.closeFailed)
        ok = false;
    return ok ? ImgOk : ImgReadWriteError;
}
