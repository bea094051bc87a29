/*
 * Encodes and decodes 32-bit pixels as JPEG in memory, edits EXIF blocks and turns JPEG data
 * without decoding it to pixels. A block starts with a big-endian length that counts itself, then
 * a six-byte identifier, then TIFF data, so a TIFF offset is the block offset less 8. Turning a
 * file lists its segments, transforms the picture, updates each EXIF block for the turned size and
 * joins the parts before anything is written. UpdateExifBlock and the encoder and transformer call
 * each other for the thumbnail, which is handled without a block of its own, so the nesting ends
 * there. Buffers handed to callers come from malloc.
 */
#include "imageio/JpegMemory.h"

#include "imageio/GImageLimits.h"
#include "imageio/JpegError.h"
#include "imageio/JpegWork.h"
#include "libs/GCL/GSaveFile.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinPath.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kMaxBlockLength = 65535;  // APP1's 16-bit length field
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;
constexpr int kThumbnailQuality = 75;
constexpr std::uint16_t kTagThumbnailOffsetJpegMemory = 513;
constexpr std::uint16_t kTagThumbnailLength = 514;
constexpr std::uint16_t kTagExifPointerJpegMemory = 34665;
constexpr std::uint16_t kTagPixelXDimension = 40962;
constexpr std::uint16_t kTagPixelYDimension = 40963;
constexpr std::uint16_t kTagOrientationJpegMemory = 274;
// Files larger than this are not turned in memory.
constexpr std::uint64_t kMaxTransformFile = std::uint64_t{1} << 30;

// ----- encoding and decoding in memory

struct MemoryEncodeJob {
    JpegErrorManager errors;
    jpeg_compress_struct cinfo;
    unsigned char* buffer;
    unsigned long size;
};

// On success job.buffer holds the finished stream and belongs to the caller. The block, when
// given, becomes the APP1 segment; pixels are read as rows of width x 4 bytes without gaps.
bool EncodeInto(MemoryEncodeJob& job, const std::uint8_t* pixels, int width, int height, const JpegOptions& options,
                const std::uint8_t* block)
{
    // A null buffer tells jpeg_mem_dest to allocate one itself.
    job.buffer = nullptr;
    job.size = 0;
    job.cinfo.err = InitJpegErrors(job.errors);
    // An error in a library call below continues here with a nonzero result, so the function then
    // fails instead of carrying on.
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_compress(&job.cinfo);
        std::free(job.buffer);
        job.buffer = nullptr;
        return false;
    }
    jpeg_create_compress(&job.cinfo);
    jpeg_mem_dest(&job.cinfo, &job.buffer, &job.size);
    job.cinfo.image_width = static_cast<JDIMENSION>(width);
    job.cinfo.image_height = static_cast<JDIMENSION>(height);
    // Red, green and blue come from bytes 2, 1 and 0 of each 32-bit pixel.
    job.cinfo.input_components = 4;
    job.cinfo.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on in_color_space and overwrite the other settings, so the colour space
    // is set before this call and quality, progression and sampling after it.
    jpeg_set_defaults(&job.cinfo);
    jpeg_set_quality(&job.cinfo, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&job.cinfo);
    // The defaults switch this header on for YCbCr output; without it the EXIF segment directly
    // follows the start marker.
    job.cinfo.write_JFIF_header = FALSE;
    job.cinfo.density_unit = 1;
    job.cinfo.X_density = 72;
    job.cinfo.Y_density = 72;
    job.cinfo.dct_method = JDCT_ISLOW;
    // Sampling 1 x 1 for each component stores colour at full resolution, in place of the
    // library's default halving of the chroma.
    for (int c = 0; c < job.cinfo.num_components; ++c) {
        job.cinfo.comp_info[c].h_samp_factor = 1;
        job.cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&job.cinfo, TRUE);
    // A marker may only be written between jpeg_start_compress and the first row.
    if (block) {
        // The length counts its own two bytes and jpeg_write_marker writes a length itself: a
        // block length of 5000 passes on 4998 bytes from block + 2. Below 2 the subtraction would
        // wrap around.
        const unsigned length = lw::LoadBE16(block);
        if (length >= 2)
            jpeg_write_marker(&job.cinfo, JPEG_APP0 + 1, block + 2, length - 2);
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    while (job.cinfo.next_scanline < job.cinfo.image_height) {
        // The library's interface wants a non-const row but only reads it; next_scanline moves on
        // with each call and so selects the row.
        JSAMPROW row = const_cast<JSAMPLE*>(pixels + job.cinfo.next_scanline * stride);
        jpeg_write_scanlines(&job.cinfo, &row, 1);
    }
    jpeg_finish_compress(&job.cinfo);
    jpeg_destroy_compress(&job.cinfo);
    return true;
}

struct MemoryDecodeJob {
    JpegErrorManager errors;
    JpegScanLimit scans;
    jpeg_decompress_struct cinfo;
};

// Fails when the data is broken or its size differs from width x height. Rows decoded before an
// error stay in pixels, so a false result does not mean they are unchanged.
bool DecodeInto(MemoryDecodeJob& job, const std::uint8_t* data, std::size_t length, std::uint8_t* pixels, int width,
                int height)
{
    job.cinfo.err = InitJpegErrors(job.errors);
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        return false;
    }
    jpeg_create_decompress(&job.cinfo);
    LimitJpegScans(job.cinfo, job.scans);
    jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&job.cinfo, TRUE);
    // The caller's buffer is laid out for width x height, so a stream of another size would write
    // past it or skew its rows.
    if (job.cinfo.image_width != static_cast<JDIMENSION>(width) || job.cinfo.image_height != static_cast<JDIMENSION>(height)) {
        jpeg_destroy_decompress(&job.cinfo);
        return false;
    }
    const int components = job.cinfo.num_components;
    // Colour and grey come out of the library as B, G, R and a filler byte, in the layout of the
    // pixels; the pixels' own alpha is kept.
    const bool bgrx = components == 3 || components == 1;
    if (bgrx)
        job.cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&job.cinfo);
    const std::size_t rowStride = static_cast<std::size_t>(job.cinfo.output_width) * job.cinfo.output_components;
    // The row comes from the library's image pool, which is released with the decompressor, so a
    // jump out of the loop does not leak it.
    JSAMPARRAY scanline = (*job.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job.cinfo), JPOOL_IMAGE,
                                                         static_cast<JDIMENSION>(std::max<std::size_t>(rowStride, 4)), 1);
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        const JDIMENSION y = job.cinfo.output_scanline;
        jpeg_read_scanlines(&job.cinfo, scanline, 1);
        if (!bgrx)
            continue;
        std::uint8_t* out = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        const JSAMPLE* in = scanline[0];
        for (int x = 0; x < width; ++x) {
            std::uint32_t colour, kept;
            std::memcpy(&colour, in + 4 * x, 4);
            std::memcpy(&kept, out + 4 * x, 4);
            // The top byte of the word is alpha: a decoded 0xFF3366CC over an existing 0x80000000
            // gives 0x803366CC.
            kept = (colour & 0x00FFFFFFu) | (kept & 0xFF000000u);
            std::memcpy(out + 4 * x, &kept, 4);
        }
    }
    jpeg_finish_decompress(&job.cinfo);
    jpeg_destroy_decompress(&job.cinfo);
    return true;
}

// Reads only as far as the frame header, so no picture data is decoded. Width and height are set
// on success only.
bool ReadSizeInto(MemoryDecodeJob& job, const std::uint8_t* data, std::size_t length, int& width, int& height)
{
    job.cinfo.err = InitJpegErrors(job.errors);
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        return false;
    }
    jpeg_create_decompress(&job.cinfo);
    jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&job.cinfo, TRUE);
    width = static_cast<int>(job.cinfo.image_width);
    height = static_cast<int>(job.cinfo.image_height);
    jpeg_destroy_decompress(&job.cinfo);
    return true;
}

// ----- EXIF blocks

// Bounded access to the TIFF data of a block in its byte order.
struct TiffView {
    // Starts at the TIFF header, 8 bytes into the block. The accessors below do not check their
    // offsets; callers ask Has first.
    std::uint8_t* data;
    std::uint64_t length;
    bool bigEndian;

    // Subtracting after the first comparison cannot wrap, unlike offset + size. With length 100,
    // four bytes fit at offset 96 but not at 97.
    bool Has(std::uint64_t offset, std::uint64_t size) const { return offset <= length && length - offset >= size; }
    std::uint32_t U16(std::uint64_t o) const { return lw::Load16(data + o, bigEndian); }
    std::uint32_t U32(std::uint64_t o) const { return lw::Load32(data + o, bigEndian); }
    void Put16(std::uint64_t o, std::uint32_t v) const { lw::Store16(data + o, static_cast<std::uint16_t>(v), bigEndian); }
    void Put32(std::uint64_t o, std::uint32_t v) const { lw::Store32(data + o, v, bigEndian); }
    // An entry's value as a number: SHORT values sit in the first two bytes of the field.
    std::uint32_t EntryValue(std::uint64_t entry) const
    {
        // An entry is 12 bytes: tag at 0, type at 2, count at 4, value at 8. In big-endian data a
        // SHORT of 160 read as a LONG would come out as 0x00A00000, so the type (3 is SHORT)
        // decides the width.
        return U16(entry + 2) == 3 ? U16(entry + 8) : U32(entry + 8);
    }
    // Rewrites an entry as one LONG value.
    void SetLong(std::uint64_t entry, std::uint32_t value) const
    {
        // Type 4 is LONG. The value field has four bytes whatever the type was, so the entry is
        // widened in place and the block keeps its size.
        Put16(entry + 2, 4);
        Put32(entry + 4, 1);
        Put32(entry + 8, value);
    }
};

// Where the entries of interest lie (TIFF offsets), or none.
struct ExifLayout {
    std::uint64_t thumbnailOffsetEntry = 0;
    std::uint64_t thumbnailLengthEntry = 0;
    std::uint64_t exifPointerEntry = 0;
    bool hasOffset = false;
    bool hasLength = false;
    bool hasExif = false;
};

// Follows the linked directories from the first one and notes the first entry found for each
// wanted tag. Data that ends early stops the walk, but entries already found stay in the layout.
void WalkChain(const TiffView& tiff, std::uint32_t first, ExifLayout& layout)
{
    std::set<std::uint64_t> visited;
    std::uint64_t d = first;
    // Offset 0 ends the chain; an offset seen before ends it too, or directories that point back
    // at each other would loop forever.
    while (d != 0 && visited.insert(d).second) {
        if (!tiff.Has(d, 2))
            return;
        const std::uint32_t count = tiff.U16(d);
        for (std::uint32_t i = 0; i < count; ++i) {
            // A directory is a two-byte count followed by its entries: with d = 8, entry 2 starts
            // at 34.
            const std::uint64_t e = d + 2 + 12ull * i;
            if (!tiff.Has(e, 12))
                return;
            const std::uint32_t tag = tiff.U16(e);
            if (tag == kTagThumbnailOffsetJpegMemory && !layout.hasOffset) {
                layout.thumbnailOffsetEntry = e;
                layout.hasOffset = true;
            } else if (tag == kTagThumbnailLength && !layout.hasLength) {
                layout.thumbnailLengthEntry = e;
                layout.hasLength = true;
            } else if (tag == kTagExifPointerJpegMemory && !layout.hasExif) {
                layout.exifPointerEntry = e;
                layout.hasExif = true;
            }
            if (layout.hasOffset && layout.hasLength && layout.hasExif)
                return;
        }
        // The offset of the next directory follows the last entry: at 46 for d = 8 and three
        // entries.
        const std::uint64_t nextField = d + 2 + 12ull * count;
        if (!tiff.Has(nextField, 4))
            return;
        d = tiff.U32(nextField);
    }
}

// Overwrites the pixel dimensions in the EXIF directory, if both the directory and the tags exist;
// no entry is added. A directory of fewer than two entries is left as it is.
void RewriteDimensions(const TiffView& tiff, const ExifLayout& layout, int width, int height)
{
    if (!layout.hasExif)
        return;
    const std::uint32_t d = tiff.U32(layout.exifPointerEntry + 8);
    if (d >= 65536 || !tiff.Has(d, 2))
        return;
    const std::uint32_t count = tiff.U16(d);
    if (count <= 1)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t e = d + 2 + 12ull * i;
        if (!tiff.Has(e, 12))
            return;
        const std::uint32_t tag = tiff.U16(e);
        if (tag == kTagPixelXDimension)
            tiff.SetLong(e, static_cast<std::uint32_t>(width) & 0xFFFFu);
        else if (tag == kTagPixelYDimension)
            tiff.SetLong(e, static_cast<std::uint32_t>(height) & 0xFFFFu);
    }
}

// Nearest-neighbour reduction to at most 160 x 120, keeping the aspect ratio.
std::vector<std::uint8_t> MakeThumbnailPixels(const std::uint8_t* pixels, int width, int height, int& tw, int& th)
{
    std::int64_t w = width;
    std::int64_t h = height;
    if (width > kThumbnailWidth || height > kThumbnailHeight) {
        // The limit lies just above 4/3. 3000 x 2000 is wider and becomes 160 x 106; 4000 x 3000
        // takes the other branch and still becomes 160 x 120.
        if (static_cast<double>(width) / static_cast<double>(height) >= 1.3333334) {
            w = kThumbnailWidth;
            h = static_cast<std::int64_t>(height) * kThumbnailWidth / width;
        } else {
            h = kThumbnailHeight;
            w = static_cast<std::int64_t>(width) * kThumbnailHeight / height;
        }
    }
    // A very flat or narrow picture divides down to 0, as 10000 x 20 does for its height, and is
    // raised to 1.
    tw = static_cast<int>(std::clamp<std::int64_t>(w, 1, kThumbnailWidth));
    th = static_cast<int>(std::clamp<std::int64_t>(h, 1, kThumbnailHeight));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(tw) * th * 4);
    // Steps in 16.16 fixed point: 3000 columns to 160 give 1228800, that is 18.75, so output
    // column 1 takes source column 18.
    const std::int64_t stepX = (static_cast<std::int64_t>(width) << 16) / tw;
    const std::int64_t stepY = (static_cast<std::int64_t>(height) << 16) / th;
    for (int j = 0; j < th; ++j) {
        const std::int64_t sy = std::min<std::int64_t>((j * stepY) >> 16, height - 1);
        const std::uint8_t* row = pixels + static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) * 4;
        for (int i = 0; i < tw; ++i) {
            const std::int64_t sx = std::min<std::int64_t>((i * stepX) >> 16, width - 1);
            std::memcpy(&out[(static_cast<std::size_t>(j) * tw + i) * 4], row + sx * 4, 4);
        }
    }
    return out;
}

// ----- files

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

// Accepts only a regular file that is not empty and not above kMaxTransformFile. The bytes are
// meaningful only when the result is true.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, struct stat& info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0
              && static_cast<std::uint64_t>(info.st_size) <= kMaxTransformFile;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        // A read may deliver less than asked, so the loop continues from what has arrived. An
        // interrupted call is repeated; an end before the size from fstat counts as failure.
        while (ok && done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            ok = got > 0;
            if (ok)
                done += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    return ok;
}

// One marker segment of a JPEG file before its first scan.
struct Segment {
    std::uint8_t marker;
    std::size_t start;   // position of the FF byte
    std::size_t length;  // bytes from the FF byte to the segment's end
};

// The APPn and COM segments before the first scan; false when the data is not a JPEG stream.
bool ListSegments(const std::vector<std::uint8_t>& bytes, std::vector<Segment>& segments)
{
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    jpegwork::MemorySource source(bytes.data(), bytes.size());
    jpegwork::MarkerWalk walk(source);
    jpegwork::Marker marker;
    walk.Next(marker); // the start of the picture
    // The walk ends at the scan marker DA, at the end marker D9 or where stray bytes lie between
    // markers. Segments listed until then are kept and the result is still true.
    while (walk.Next(marker) && marker.extraneous == 0 && marker.code != 0xDA && marker.code != 0xD9) {
        // E0 to EF are APP0 to APP15 and FE is a comment. The added 4 covers the marker and the
        // length field, so a body of 14 bytes makes a segment of 18.
        if (marker.segment && ((marker.code >= 0xE0 && marker.code <= 0xEF) || marker.code == 0xFE))
            segments.push_back({marker.code, static_cast<std::size_t>(marker.at), std::size_t{4} + marker.bodyLength});
    }
    return true;
}

bool StartsWith(const std::vector<std::uint8_t>& bytes, const Segment& s, const char* text, std::size_t n)
{
    // The text is compared from the body on, 4 bytes after the FF; the length test comes first so
    // that the comparison stays inside the segment.
    return s.length >= 4 + n && std::memcmp(bytes.data() + s.start + 4, text, n) == 0;
}

} // namespace

// Returns null on failure, otherwise a buffer the caller releases with free. The caller's block
// may be replaced on the way, even when the encoding then fails.
std::uint8_t* EncodeJpegMemory(const std::uint8_t* pixels, int width, int height, const JpegOptions& options,
                               std::uint8_t** exifBlock, std::size_t& length)
{
    length = 0;
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    const std::uint8_t* block = nullptr;
    if (exifBlock && *exifBlock) {
        // The result is not needed: 0 only says that the thumbnail stayed, and the block is
        // written either way.
        UpdateExifBlock(*exifBlock, pixels, width, height, JpegTransformNone, true);
        // Fetched after the update, because a rebuilt block has a new address and the old one has
        // been freed.
        block = *exifBlock;
    }
    auto job = std::make_unique<MemoryEncodeJob>();
    if (!EncodeInto(*job, pixels, width, height, options, block))
        return nullptr;
    length = job->size;
    return job->buffer;
}

bool DecodeJpegMemory(const std::uint8_t* data, std::size_t length, std::uint8_t* pixels, int width, int height)
{
    // The library takes the length as unsigned long, which may be narrower than size_t; a longer
    // input would be cut by the cast.
    if (!data || length == 0 || !pixels || width <= 0 || height <= 0 || length > ULONG_MAX)
        return false;
    auto job = std::make_unique<MemoryDecodeJob>();
    return DecodeInto(*job, data, length, pixels, width, height);
}

bool ReadJpegSize(const std::uint8_t* data, std::size_t length, int& width, int& height)
{
    if (!data || length == 0)
        return false;
    auto job = std::make_unique<MemoryDecodeJob>();
    return ReadSizeInto(*job, data, length, width, height);
}

// Shows what the compression does to a picture: destination gets the pixels after encoding and
// decoding, length the encoded size. The result is false only when the encoding fails.
bool JpegRoundTrip(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                   const JpegOptions& options, std::size_t& length, std::uint8_t** exifBlock)
{
    std::uint8_t* encoded = EncodeJpegMemory(source, width, height, options, exifBlock, length);
    if (!encoded)
        return false;
    DecodeJpegMemory(encoded, length, destination, width, height);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // JPEG carries no alpha, and DecodeInto keeps whatever alpha the destination held, so the
    // source's alpha is copied over afterwards.
    for (std::size_t i = 0; i < count; ++i)
        destination[4 * i + 3] = source[4 * i + 3];
    std::free(encoded);
    return true;
}

// Writes the new dimensions into the block, then replaces its thumbnail by a turned one or one
// made from pixels. Returns the new thumbnail's length; 0 means the thumbnail was not replaced,
// though the dimensions may have changed. The block must come from malloc, since a rebuild frees
// it and changes the caller's pointer.
std::uint32_t UpdateExifBlock(std::uint8_t*& block, const std::uint8_t* pixels, int width, int height, int transform,
                              bool makeThumbnail)
{
    if (!block)
        return 0;
    const std::uint32_t blockLength = lw::LoadBE16(block);
    // 16 bytes are the length field, the identifier and the 8-byte TIFF header, so the header
    // reads below need no further check.
    if (blockLength < 16 || std::memcmp(block + 2, "Exif\0\0", 6) != 0)
        return 0;
    TiffView tiff{block + 8, blockLength - 8u, false};
    if (block[8] == 'I' && block[9] == 'I')
        tiff.bigEndian = false;
    else if (block[8] == 'M' && block[9] == 'M')
        tiff.bigEndian = true;
    else
        return 0;
    // TIFF's fixed number 42, read in the order just chosen, confirms that order.
    if (tiff.U16(2) != 42)
        return 0;
    const std::uint32_t first = tiff.U32(4);
    if (first >= 65536)
        return 0;

    ExifLayout layout;
    WalkChain(tiff, first, layout);
    // Done before the thumbnail tests, so the dimensions are updated in a block without a usable
    // thumbnail too.
    RewriteDimensions(tiff, layout, width, height);

    // A turn works on the embedded thumbnail and needs no pixels; without a turn a new one is
    // made, which needs the pixels and makeThumbnail.
    const bool turn = transform > JpegTransformNone && transform <= JpegTransformRotate270;
    if (!turn && !(transform == JpegTransformNone && makeThumbnail && pixels && width > 0 && height > 0))
        return 0;

    // The thumbnail is rewritten only where tags 513 and 514 place it inside the block, after the
    // directory entries that describe it.
    if (!layout.hasOffset || !layout.hasLength)
        return 0;
    const std::uint64_t offset = tiff.EntryValue(layout.thumbnailOffsetEntry);
    const std::uint64_t oldLength = tiff.EntryValue(layout.thumbnailLengthEntry);
    if (offset == 0 || oldLength == 0)
        return 0;
    const std::uint64_t start = offset + 8;  // block offset: length field and identifier first
    // Both values come from 32-bit fields and are added in 64 bits, so a huge offset cannot wrap
    // to a small sum and pass.
    if (start + oldLength > blockLength)
        return 0;
    // The rebuild may copy only the bytes before the thumbnail and then rewrites both entries, so
    // they must lie in that part. Entries at TIFF offsets 40 and 52 end at block offset 72, the
    // lowest start accepted.
    const std::uint64_t lastEntryEnd =
        8 + std::max(layout.thumbnailOffsetEntry, layout.thumbnailLengthEntry) + 12;
    if (lastEntryEnd > start)
        return 0;

    MallocBuffer thumbnail;
    std::size_t thumbnailLength = 0;
    if (turn) {
        // Goes in as the old length and comes back as the length of the turned thumbnail.
        thumbnailLength = static_cast<std::size_t>(oldLength);
        thumbnail.reset(TransformJpegMemory(block + start, thumbnailLength, transform));
    } else {
        int tw = 0;
        int th = 0;
        const std::vector<std::uint8_t> small = MakeThumbnailPixels(pixels, width, height, tw, th);
        JpegOptions options;
        options.quality = kThumbnailQuality;
        options.progressive = false;
        // Passing no block keeps the thumbnail free of EXIF data and stops the encoder from
        // calling back here.
        thumbnail.reset(EncodeJpegMemory(small.data(), tw, th, options, nullptr, thumbnailLength));
    }
    if (!thumbnail || thumbnailLength == 0)
        return 0;

    // A thumbnail at the block's end is replaced where it stands. Anything after it stays: the new
    // thumbnail then goes to the end and tag 513 follows it, so no data of the block is lost.
    const bool atEnd = start + oldLength == blockLength;
    // In a block of 10000 bytes, a 4000-byte thumbnail at 6000 is at the end; a new one of 3500
    // bytes gives 9500. Were the old one only 3000 bytes long, the new one would start at 10000
    // and the block grow to 13500.
    const std::uint64_t newStart = atEnd ? start : blockLength;
    const std::uint64_t newLength = newStart + thumbnailLength;
    // The block has to fit one APP1 segment; if it would not, the old thumbnail stays.
    if (newLength > kMaxBlockLength)
        return 0;
    auto* rebuilt = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(newLength)));
    if (!rebuilt)
        return 0;
    std::memcpy(rebuilt, block, static_cast<std::size_t>(newStart));
    std::memcpy(rebuilt + newStart, thumbnail.get(), thumbnailLength);
    // The segment's length is big-endian whatever byte order the TIFF data uses.
    lw::StoreBE16(rebuilt, static_cast<std::uint16_t>(newLength));
    // Entry offsets found in the old block hold here as well, since everything before newStart was
    // copied to the same place.
    const TiffView out{rebuilt + 8, newLength - 8, tiff.bigEndian};
    out.SetLong(layout.thumbnailLengthEntry, static_cast<std::uint32_t>(thumbnailLength));
    if (!atEnd)
        out.SetLong(layout.thumbnailOffsetEntry, static_cast<std::uint32_t>(newStart - 8));
    // The old block is released only once the new one is complete, so each earlier return leaves
    // the caller's block valid.
    std::free(block);
    block = rebuilt;
    return static_cast<std::uint32_t>(thumbnailLength);
}

namespace {

// The TIFF offset of the first directory's Orientation entry (one SHORT) in the block, or 0.
std::uint64_t FindOrientationEntryJpegMemory(std::uint8_t* block, TiffView& tiff)
{
    if (!block)
        return 0;
    const std::uint32_t blockLength = lw::LoadBE16(block);
    if (blockLength < 16 || std::memcmp(block + 2, "Exif\0\0", 6) != 0)
        return 0;
    tiff = TiffView{block + 8, blockLength - 8u, false};
    if (block[8] == 'M' && block[9] == 'M')
        tiff.bigEndian = true;
    else if (block[8] != 'I' || block[9] != 'I')
        return 0;
    if (tiff.U16(2) != 42)
        return 0;
    const std::uint32_t d = tiff.U32(4);
    // Entries start at least 2 bytes in, after the count, so offset 0 can stand for no entry.
    if (!tiff.Has(d, 2))
        return 0;
    const std::uint32_t count = tiff.U16(d);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t e = d + 2 + 12ull * i;
        if (!tiff.Has(e, 12))
            return 0;
        // The first Orientation entry decides: if it is not a single SHORT (type 3), the search
        // gives up without looking for another.
        if (tiff.U16(e) == kTagOrientationJpegMemory)
            return tiff.U16(e + 2) == 3 && tiff.U32(e + 4) == 1 ? e : 0;
    }
    return 0;
}

// The TIFF view of an EXIF block (length field first) and the offset of its first directory; false
// for a block that is not one.
bool FirstDirectoryJpegMemory(std::uint8_t* block, TiffView& tiff, std::uint32_t& directory)
{
    if (!block)
        return false;
    const std::uint32_t blockLength = lw::LoadBE16(block);
    if (blockLength < 16 || std::memcmp(block + 2, "Exif\0\0", 6) != 0)
        return false;
    tiff = TiffView{block + 8, blockLength - 8u, false};
    if (block[8] == 'M' && block[9] == 'M')
        tiff.bigEndian = true;
    else if (block[8] != 'I' || block[9] != 'I')
        return false;
    if (tiff.U16(2) != 42)
        return false;
    directory = tiff.U32(4);
    return tiff.Has(directory, 2);
}

// Where the first directory's resolution entries lie: XResolution and YResolution as one RATIONAL
// each whose 8 bytes lie inside the block, ResolutionUnit as one SHORT; 0 for an entry missing or
// of another form.
struct ResolutionEntriesJpegMemory {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::uint64_t unit = 0;
};

ResolutionEntriesJpegMemory FindResolutionEntriesJpegMemory(std::uint8_t* block, TiffView& tiff)
{
    ResolutionEntriesJpegMemory found;
    std::uint32_t d = 0;
    if (!FirstDirectoryJpegMemory(block, tiff, d))
        return found;
    const std::uint32_t count = tiff.U16(d);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t e = d + 2 + 12ull * i;
        // A directory cut short still yields the entries read so far.
        if (!tiff.Has(e, 12))
            break;
        const std::uint32_t tag = tiff.U16(e);
        // A RATIONAL (type 5) does not fit the value field, which holds the offset of its
        // numerator and denominator. Checking those 8 bytes here lets the callers read and write
        // them directly.
        const bool oneRational = tiff.U16(e + 2) == 5 && tiff.U32(e + 4) == 1 && tiff.Has(tiff.U32(e + 8), 8);
        if ((tag == 282 || tag == 283) && oneRational)
            (tag == 282 ? found.x : found.y) = e;
        else if (tag == 296 && tiff.U16(e + 2) == 3 && tiff.U32(e + 4) == 1)
            found.unit = e;
    }
    return found;
}

} // namespace

// Returns 1, the upright orientation, when the block is null or not EXIF, or when the entry is
// missing or outside 1 to 8.
int ExifBlockOrientation(const std::uint8_t* block)
{
    TiffView tiff{nullptr, 0, false};
    // The cast only serves the shared search, which reads the block without changing it.
    const std::uint64_t entry = FindOrientationEntryJpegMemory(const_cast<std::uint8_t*>(block), tiff);
    if (entry == 0)
        return 1;
    const std::uint32_t value = tiff.U16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

// Changes an existing entry in place and never adds one, so a block without it gives false and
// stays as it was.
bool SetExifBlockOrientation(std::uint8_t* block, int orientation)
{
    TiffView tiff{nullptr, 0, false};
    const std::uint64_t entry = FindOrientationEntryJpegMemory(block, tiff);
    if (entry == 0 || orientation < 1 || orientation > 8)
        return false;
    tiff.Put16(entry + 8, static_cast<std::uint32_t>(orientation));
    return true;
}

// Succeeds only when both directions give a usable value; otherwise xDpi and yDpi are not touched.
bool ExifBlockResolution(const std::uint8_t* block, std::uint32_t& xDpi, std::uint32_t& yDpi)
{
    TiffView tiff{nullptr, 0, false};
    const ResolutionEntriesJpegMemory at = FindResolutionEntriesJpegMemory(const_cast<std::uint8_t*>(block), tiff);
    if (at.x == 0 || at.y == 0)
        return false;
    // Without the unit entry the resolution is in inches (2); 3 is centimetres, 1 none.
    const std::uint32_t unit = at.unit != 0 ? tiff.U16(at.unit + 8) : 2;
    if (unit != 2 && unit != 3)
        return false;
    // Gives dots per inch with 0.5 added, so that the later cast rounds: 118 per centimetre is
    // 299.72, then 300.22, and ends as 300. A zero denominator or a result outside 1 to 65535
    // gives 0.0, which marks the value unusable.
    const auto value = [&](std::uint64_t entry) {
        const std::uint32_t offset = tiff.U32(entry + 8);
        const std::uint32_t denominator = tiff.U32(offset + 4);
        if (denominator == 0)
            return 0.0;
        const double perUnit = static_cast<double>(tiff.U32(offset)) / denominator;
        const double dpi = unit == 3 ? perUnit * 2.54 + 0.5 : perUnit + 0.5;
        return dpi < 1.0 || dpi > 65535.0 ? 0.0 : dpi;
    };
    const double x = value(at.x);
    const double y = value(at.y);
    if (x == 0.0 || y == 0.0)
        return false;
    xDpi = static_cast<std::uint32_t>(x);
    yDpi = static_cast<std::uint32_t>(y);
    return true;
}

// Needs both resolution entries to exist already; the block keeps its size and address.
bool SetExifBlockResolution(std::uint8_t* block, std::uint32_t xDpi, std::uint32_t yDpi)
{
    TiffView tiff{nullptr, 0, false};
    const ResolutionEntriesJpegMemory at = FindResolutionEntriesJpegMemory(block, tiff);
    if (at.x == 0 || at.y == 0 || xDpi == 0 || yDpi == 0)
        return false;
    // Both values point into the block: rewritten where they stand, in inches.
    for (const auto& [entry, dpi] : {std::pair{at.x, xDpi}, std::pair{at.y, yDpi}}) {
        const std::uint32_t offset = tiff.U32(entry + 8);
        tiff.Put32(offset, dpi);
        tiff.Put32(offset + 4, 1);
    }
    // A block that was in centimetres would otherwise have its new value read per centimetre.
    // Where the entry is missing, ExifBlockResolution assumes inches anyway.
    if (at.unit != 0)
        tiff.Put16(at.unit + 8, 2);
    return true;
}

// Turns JPEG data by rearranging its coefficients, so the picture is not compressed a second time.
// On success length becomes the new size and the caller frees the result; on failure the result is
// null and length keeps its value.
std::uint8_t* TransformJpegMemory(const std::uint8_t* data, std::size_t& length, int transform)
{
    if (!data || length == 0 || length > ULONG_MAX || transform < JpegTransformNone || transform > JpegTransformRotate270)
        return nullptr;
    tjhandle handle = tjInitTransform();
    if (!handle)
        return nullptr;
    // The transform holds every coefficient of the picture at once: a header that declares a
    // picture over the size cap is refused before the library allocates for it.
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(length), &width, &height, &subsampling,
                            &colorspace) != 0 ||
        CheckImageSize(width, height) != ImgOk) {
        tjDestroy(handle);
        return nullptr;
    }
    tjtransform xf;
    // Zeroed fields mean no cropping region and no custom filter.
    std::memset(&xf, 0, sizeof xf);
    // The number goes to the library unchanged, so the JpegTransform values must match its TJXOP
    // numbering.
    xf.op = transform;
    // Partial blocks at an edge cannot be moved to the opposite side, so they are trimmed: a
    // mirrored width of 1003 with 8-pixel blocks becomes 1000. Extra markers are not copied, which
    // is why TransformJpegFile puts them back itself.
    xf.options = TJXOPT_TRIM | TJXOPT_COPYNONE;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // With these flags damaged data or an excessive number of scans fails the call instead of
    // giving a partly broken picture.
    const int rc = tjTransform(handle, data, static_cast<unsigned long>(length), 1, &out, &outSize, &xf,
                               TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS);
    tjDestroy(handle);
    if (rc != 0 || !out || outSize == 0) {
        tjFree(out);
        return nullptr;
    }
    // The library's buffer has to go back through tjFree, while callers here use free, so the data
    // moves to malloc memory.
    auto* copy = static_cast<std::uint8_t*>(std::malloc(outSize));
    if (copy)
        std::memcpy(copy, out, outSize);
    tjFree(out);
    if (copy)
        length = outSize;
    return copy;
}

// Builds the whole new file in memory and writes it as the last step, so a failure before that
// leaves the file untouched. JpegTransformNone is accepted and passes through the same steps
// without altering the EXIF data.
bool TransformJpegFile(const GString& fileName, int transform)
{
    if (fileName.IsEmpty() || transform < JpegTransformNone || transform > JpegTransformRotate270)
        return false;
    const lwplatform::ResolvedPath resolved = lwplatform::ResolvePath(fileName.c_str());
    if (!resolved.ok())
        return false;
    // Turn the file a link points at, in its own folder.
    char* real = ::realpath(resolved.host.c_str(), nullptr);
    if (!real)
        return false;
    const std::string host(real);
    std::free(real);

    std::vector<std::uint8_t> source;
    struct stat info{};
    if (!ReadWholeFile(host, source, info))
        return false;
    std::vector<Segment> segments;
    if (!ListSegments(source, segments))
        return false;

    std::size_t turnedLength = source.size();
    MallocBuffer turned(TransformJpegMemory(source.data(), turnedLength, transform));
    if (!turned || turnedLength < 4)
        return false;
    int width = 0;
    int height = 0;
    // The size is taken from the turned data, because a quarter turn swaps the sides and trimming
    // can shorten them.
    if (!ReadJpegSize(turned.get(), turnedLength, width, height))
        return false;

    // The library's output: SOI, its own JFIF header, then tables, frame and scans.
    const std::uint8_t* t = turned.get();
    std::size_t restStart = 2;
    std::size_t jfifLength = 0;
    if (turnedLength >= 6 && t[2] == 0xFF && t[3] == 0xE0) {
        // The marker's two bytes plus the segment's own length: a length field of 16 gives 18, so
        // the remaining data starts at 20.
        jfifLength = 2 + lw::LoadBE16(t + 4);
        if (restStart + jfifLength > turnedLength)
            return false;
    }

    std::vector<std::vector<std::uint8_t>> exifSegments;
    // These pointers refer into segments, which must not change until the result is put together.
    std::vector<const Segment*> others;
    for (const Segment& s : segments) {
        // The old JFIF header is dropped: the library's own one, or the EXIF data, takes its
        // place.
        if (s.marker == 0xE0 && StartsWith(source, s, "JFIF\0", 5))
            continue;
        // The library writes an Adobe marker itself where the colour model needs it, and that one
        // comes along with the rest of its output.
        if (s.marker == 0xEE && StartsWith(source, s, "Adobe", 5))
            continue;
        if (s.marker == 0xE1 && s.length > 4 + 5 && StartsWith(source, s, "Exif\0\0", 6)) {
            // The block: the segment from its length field on.
            const std::size_t blockLength = s.length - 2;
            // UpdateExifBlock may free the block and put another in its place, so it needs a
            // malloc copy rather than a pointer into source.
            auto* block = static_cast<std::uint8_t*>(std::malloc(blockLength));
            if (!block)
                return false;
            std::memcpy(block, source.data() + s.start + 2, blockLength);
            // No pixels are passed, as the turn works on the thumbnail already in the block.
            if (transform != JpegTransformNone)
                UpdateExifBlock(block, nullptr, width, height, transform, true);
            // Read back from the block, since a new thumbnail may have changed its length.
            const std::size_t newLength = lw::LoadBE16(block);
            std::vector<std::uint8_t> segment{0xFF, 0xE1};
            segment.insert(segment.end(), block, block + newLength);
            std::free(block);
            exifSegments.push_back(std::move(segment));
            continue;
        }
        others.push_back(&s);
    }

    std::vector<std::uint8_t> result;
    result.reserve(turnedLength + source.size() / 8 + 1024);
    result.push_back(0xFF);
    result.push_back(0xD8);
    // Without EXIF data the JFIF header stays: it carries the resolution.
    if (exifSegments.empty())
        result.insert(result.end(), t + 2, t + 2 + jfifLength);
    // EXIF segments go first, right after the start marker; the other segments follow in their old
    // order.
    for (const auto& segment : exifSegments)
        result.insert(result.end(), segment.begin(), segment.end());
    for (const Segment* s : others)
        result.insert(result.end(), source.begin() + static_cast<std::ptrdiff_t>(s->start),
                      source.begin() + static_cast<std::ptrdiff_t>(s->start + s->length));
    // Tables, frame and scans of the turned picture; the skipped JFIF header was either added
    // above or left out in favour of EXIF.
    result.insert(result.end(), t + 2 + jfifLength, t + turnedLength);
    // Written over the file the name leads to, as read above, keeping its permissions.
    return ReplaceFileContent(GFileName(fileName), result.data(), result.size());
}
