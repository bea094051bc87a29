#include "imageio/GImageLoaderJPEG.h"

#include "document/GProgressListener.h"
#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/JpegError.h"
#include "imageio/JpegMemory.h"
#include "imageio/JpegWork.h"
#include "imageio/ReadWork.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GStream.h"

// The decompressor's entropy decoder, whose routine for one MCU an arithmetic-coded decode counts
// (after jpeglib.h, which JpegError.h includes).
#include <jpegint.h>

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kStreamBufferSize = 4096;

// The stream source and destination managers: the library reads and writes through a 4096-byte
// buffer over a GStream. Plain records, so they may live in the frame of a routine that jumps.
struct JpegStreamSource {
    jpeg_source_mgr pub;
    GStream* stream;
    bool startOfFile;
    // The stream has ended and the source hands out an end marker.
    bool ended;
    // The data is cut where the library stands: the source hands out an end marker from there on.
    bool cut;
    // Bytes handed to the library so far (those still in the buffer included).
    std::uint64_t fed;
    // Where the data ends for the library (kWholeData: where the stream ends): an arithmetic-coded
    // scan's first restart interval without data (CutAtEmptyInterval).
    std::uint64_t endAt;
    JOCTET buffer[kStreamBufferSize];
};

constexpr std::uint64_t kWholeData = ~std::uint64_t{0};

struct JpegStreamDestination {
    jpeg_destination_mgr pub;
    GStream* stream;
    JOCTET buffer[kStreamBufferSize];
};

extern "C" {

void SourceInit(j_decompress_ptr cinfo)
{
    reinterpret_cast<JpegStreamSource*>(cinfo->src)->startOfFile = true;
}

boolean SourceFill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    const std::uint64_t before = src->endAt - std::min(src->endAt, src->fed);
    const std::uint64_t wanted = std::min<std::uint64_t>(kStreamBufferSize, before);
    std::int32_t got = src->cut || wanted == 0 ? 0 : src->stream->Read(src->buffer, static_cast<std::int32_t>(wanted));
    if (got > 0)
        src->fed += static_cast<std::uint64_t>(got);
    if (got <= 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A file that ends early: the rest of the picture is what the library fills in.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->ended = true;
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<std::size_t>(got);
    src->startOfFile = false;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    if (count <= 0)
        return;
    auto remaining = static_cast<std::size_t>(count);
    while (remaining > src->pub.bytes_in_buffer) {
        remaining -= src->pub.bytes_in_buffer;
        SourceFill(cinfo);
    }
    src->pub.next_input_byte += remaining;
    src->pub.bytes_in_buffer -= remaining;
}

void SourceTerm(j_decompress_ptr) {}

void DestinationInit(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kStreamBufferSize;
}

boolean DestinationEmpty(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
    if (dest->stream->Write(dest->buffer, static_cast<std::int32_t>(kStreamBufferSize))
        != static_cast<std::int32_t>(kStreamBufferSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kStreamBufferSize;
    return TRUE;
}

void DestinationTerm(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
    const auto count = static_cast<std::int32_t>(kStreamBufferSize - dest->pub.free_in_buffer);
    if (count > 0 && dest->stream->Write(dest->buffer, count) != count)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->stream->Flush();
    if (dest->stream->HasError())
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

} // extern "C"

void AttachSource(jpeg_decompress_struct& cinfo, JpegStreamSource& src, GStream& stream)
{
    src.pub.init_source = SourceInit;
    src.pub.fill_input_buffer = SourceFill;
    src.pub.skip_input_data = SourceSkip;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = SourceTerm;
    src.pub.bytes_in_buffer = 0;
    src.pub.next_input_byte = nullptr;
    src.stream = &stream;
    src.startOfFile = true;
    src.ended = false;
    src.cut = false;
    src.fed = 0;
    src.endAt = kWholeData;
    cinfo.src = &src.pub;
}

// What the entropy-coded data of an arithmetic-coded scan holds, from where the library stands.
struct JpegScanData {
    // The bytes of its restart intervals that can hold data: each interval's up to its last byte
    // that is not 0 (the markers not counted).
    std::uint64_t bytes = 0;
    // The restart markers before the data ends or is cut, and whether it is cut (at an interval
    // without data).
    std::uint64_t restarts = 0;
    bool cut = false;
};

// An arithmetic coder drops the zero bytes its data would end with, and its decoder reads zeros
// where the data ends, so zero bytes at the end of a restart interval hold nothing: they neither
// pay for decoding nor make an interval hold data. A single-scan file's restart interval whose
// bytes are all 0 (or that has none) before its marker is damaged (a coder leaves a byte that is
// not 0 for the blocks of every interval, flat ones included); its decoder would decode every block
// of that interval, and of every interval after, from zeros, so a few hundred bytes of restart
// markers would cost the work of a picture of a gigabyte. The data is taken to end at the first
// such interval, as a file that ends there does: the source hands out the end of the picture from
// there on (the rest of the picture is then left at the middle level, TruncationCut).
// Looks ahead through the scan's data from where the library stands, without moving the stream.
JpegScanData WalkJpegScanData(JpegStreamSource& src, bool cutAtEmptyInterval)
{
    JpegScanData scan;
    std::uint64_t at = src.fed - src.pub.bytes_in_buffer; // the position of the library's next byte
    const std::int32_t resume = src.stream->Tell();
    std::vector<JOCTET> ahead(src.pub.next_input_byte, src.pub.next_input_byte + src.pub.bytes_in_buffer);
    std::size_t index = 0;
    JOCTET block[kStreamBufferSize];
    const auto next = [&](int& byte) {
        if (index == ahead.size()) {
            const std::int32_t got = src.stream->Read(block, static_cast<std::int32_t>(sizeof block));
            if (got <= 0)
                return false;
            ahead.assign(block, block + got);
            index = 0;
        }
        byte = ahead[index++];
        ++at;
        return true;
    };
    // Bytes of the interval at hand, and those up to its last byte that is not 0.
    std::uint64_t bytes = 0;
    std::uint64_t held = 0;
    int byte = 0;
    while (next(byte)) {
        if (byte != 0xFF) {
            ++bytes;
            if (byte != 0)
                held = bytes;
            continue;
        }
        int marker = 0xFF;
        while (marker == 0xFF && next(marker)) {
        }
        if (marker == 0xFF)
            break;
        if (marker == 0) {
            ++bytes; // a stuffed 0xFF
            held = bytes;
            continue;
        }
        if (marker < JPEG_RST0 || marker > JPEG_RST0 + 7)
            break; // the scan ends
        if (held == 0 && cutAtEmptyInterval) {
            src.endAt = at - 2;
            scan.cut = true;
            break;
        }
        scan.bytes += held;
        ++scan.restarts;
        bytes = 0;
        held = 0;
    }
    scan.bytes += held;
    src.stream->Seek(resume, 0);
    if (src.endAt < src.fed)
        src.pub.bytes_in_buffer -= static_cast<std::size_t>(src.fed - src.endAt);
    return scan;
}

// The bytes of entropy-coded data of the JPEG stream at the stream's position, up to its end
// marker (or the stream's end): the scans' data with the markers inside it (jpegwork::MarkerWalk).
// Segments before and between the scans (application data, an EXIF block and its thumbnail,
// tables) hold no block and pay for none. -1 when the stream's size is not known. The stream is left where it was.
std::int64_t JpegEntropyBytesOf(GStream& stream)
{
    if (stream.BytesLeft() < 0)
        return -1;
    const std::int32_t start = stream.Tell();
    jpegwork::StreamSource source(stream);
    jpegwork::MarkerWalk walk(source);
    jpegwork::Marker marker;
    while (walk.Next(marker)) {
    }
    stream.Seek(start, 0);
    return static_cast<std::int64_t>(walk.EntropyBytes());
}

void AttachDestination(jpeg_compress_struct& cinfo, JpegStreamDestination& dest, GStream& stream)
{
    dest.pub.init_destination = DestinationInit;
    dest.pub.empty_output_buffer = DestinationEmpty;
    dest.pub.term_destination = DestinationTerm;
    dest.stream = &stream;
    cinfo.dest = &dest.pub;
}

// CMYK as Adobe-style files store it (inverted): R = c x k / 255 and so on; alpha 0.
inline std::uint32_t CmykToWord(const JSAMPLE* p)
{
    const unsigned k = p[3];
    const unsigned r = p[0] * k / 255u;
    const unsigned g = p[1] * k / 255u;
    const unsigned b = p[2] * k / 255u;
    return (r << 16) | (g << 8) | b;
}

// The coefficient positions a single-scan arithmetic-coded decode may go through (each block up to
// its last coefficient that is not 0): half a million, and 256 for every byte of its scan's data
// (JpegScanData: neither the segments around the scan nor its restart markers pay for blocks). Arithmetic
// coding can code predictable decisions in almost nothing: a flat picture takes a few dozen bytes
// whatever its size (a first coefficient and the end of each block: a position a block), and so can
// a few hundred bytes whose decisions happen to be predicted decode dozens of coefficients in every
// block of a picture of 16000 x 16000, seconds of work that a reduced copy shows nothing of. The
// work stays with the bytes: genuine pictures stay far inside (a photograph spends a byte on every
// few coefficients it decodes, and a flat picture of half a million blocks, 5792 x 5792 grey,
// still decodes whole from a few dozen bytes).
constexpr std::uint64_t kArithmeticPositions = std::uint64_t{1} << 19;
constexpr std::uint64_t kArithmeticPositionsPerByte = 256;

// The arithmetic decoder's routine for one MCU wrapped: counts the coefficient positions each block
// went through and, once they pass the bound, decodes no more (the library leaves the blocks empty:
// the middle level). Its record is the decompressor's client data.
// A scan with restart markers holds its MCUs in intervals of the restart interval's length, each
// ended by a marker but the last: the data after its last marker holds one interval at most, and
// MCUs past that are not decoded either.
struct ArithmeticWork {
    boolean (*decode)(j_decompress_ptr, JBLOCKROW*) = nullptr;
    std::uint64_t positions = 0;
    std::uint64_t allowed = 0;
    std::uint64_t mcus = 0;
    std::uint64_t mcusAllowed = 0;
    bool over = false;
};

extern "C" boolean CountedArithmeticDecode(j_decompress_ptr cinfo, JBLOCKROW* data)
{
    auto* work = static_cast<ArithmeticWork*>(cinfo->client_data);
    if (work->over)
        return TRUE;
    if (work->mcus >= work->mcusAllowed) {
        work->over = true;
        WARNMS(cinfo, JWRN_JPEG_EOF); // the picture lacks the intervals its data does not hold
        return TRUE;
    }
    ++work->mcus;
    const boolean done = work->decode(cinfo, data);
    for (int b = 0; b < cinfo->blocks_in_MCU; ++b) {
        // The block's coefficients four at a time, from the last group that is not all 0.
        const JCOEF* block = data[b][0];
        int group = DCTSIZE2 / 4 - 1;
        std::uint64_t word = 0;
        for (; group > 0; --group) {
            std::memcpy(&word, block + 4 * group, sizeof word);
            if (word != 0)
                break;
        }
        int last = 4 * group + 3;
        while (last > 0 && block[last] == 0)
            --last;
        work->positions += static_cast<std::uint64_t>(last) + 1;
    }
    if (work->positions > work->allowed) {
        work->over = true;
        WARNMS(cinfo, JWRN_JPEG_EOF); // the picture lacks what the rest of the data holds
    }
    return done;
}

// Where the decoding of a single-scan arithmetic-coded file stops short of the library. Reaching a
// marker inside the entropy-coded data is the coding's own end, not a sign of damage: the decoder
// goes on from zeros (a coder drops the zero bytes its data would end with, and a flat picture of
// millions of blocks takes a few dozen bytes), and what it decodes so is the picture's. The decode
// stops where its coefficients pass what the scan's bytes allow (kArithmeticPositionsPerByte) or its
// MCUs what its restart intervals hold (ArithmeticWork), and
// where the library itself gives up: once a block decodes corrupt (its coefficients run past its
// end) the library decodes nothing more of the scan, or up to the next restart marker, and leaves
// every later block at the middle level. From a little after such a point, when no restart marker
// follows (the scan has none, or its data has ended), the rows are not decoded but given that level,
// so a few bytes claiming a large picture do not cost the work of every one of its blocks. A file
// whose stream itself ends (no end marker) is cut where it ends, and a scan whose restart interval
// holds no data where that interval begins (WalkJpegScanData). The rows up to two rows of blocks
// past the output when the decoder stopped still come from blocks the library had begun.
// (Multi-scan files read all their data before the first row; a Huffman-coded file the library
// passes over at once.)
struct TruncationCut {
    bool watch = false;
    std::uint32_t stopRow = 0;
    bool cut = false;
    // Output rows of one row of blocks.
    std::uint32_t blockRowHeight = 1;
    ArithmeticWork work;

    // After jpeg_start_decompress: a single-scan arithmetic-coded scan is watched, its decoder
    // counted against the bytes of its data and its restart intervals.
    void Begin(jpeg_decompress_struct& cinfo, JpegStreamSource& source)
    {
        watch = cinfo.arith_code && !jpeg_has_multiple_scans(&cinfo);
        cut = false;
        stopRow = 0;
        work = ArithmeticWork();
        blockRowHeight = std::max<std::uint32_t>(
            1, (cinfo.output_height + cinfo.total_iMCU_rows - 1) / std::max<JDIMENSION>(cinfo.total_iMCU_rows, 1));
        if (!watch)
            return;
        const bool known = source.stream->BytesLeft() >= 0;
        const JpegScanData scan = known ? WalkJpegScanData(source, cinfo.restart_interval > 0) : JpegScanData();
        work.allowed = known ? kArithmeticPositions + kArithmeticPositionsPerByte * scan.bytes : ~std::uint64_t{0};
        // The intervals before the cut, or those the markers end and the one after the last.
        const std::uint64_t intervals = scan.cut ? scan.restarts : scan.restarts + 1;
        work.mcusAllowed = known && cinfo.restart_interval > 0 ? intervals * cinfo.restart_interval : ~std::uint64_t{0};
        work.decode = cinfo.entropy->decode_mcu;
        cinfo.client_data = &work;
        cinfo.entropy->decode_mcu = CountedArithmeticDecode;
    }

    static bool AtEnd(const jpeg_decompress_struct& cinfo)
    {
        const int marker = cinfo.unread_marker;
        return marker != 0 && (marker < JPEG_RST0 || marker > JPEG_RST0 + 7);
    }

    // Before the row at the output is read: true when it lies past the cut.
    bool Reached(const jpeg_decompress_struct& cinfo, const JpegStreamSource& source, const JpegErrorManager& errors)
    {
        const bool corrupt = errors.corruptBlocks > 0 && (cinfo.restart_interval == 0 || AtEnd(cinfo));
        if (watch && !cut && (source.ended || corrupt || work.over)) {
            cut = true;
            stopRow = cinfo.output_scanline + 2u * blockRowHeight * static_cast<std::uint32_t>(cinfo.max_v_samp_factor);
        }
        return cut && cinfo.output_scanline >= stopRow;
    }
};

// The reading of a multi-scan file's scans, bounded by the bytes it holds (jpegwork::ScanBlocksPerByte):
// beyond the bound the data is cut where the library stands: the source ends the file, the scan at
// hand ends without data (the library leaves its missing blocks as they are, at most one more pass)
// and the picture is made of what the scans read before, reported as damaged.

struct ScanWork {
    // First: the library's progress pointer points at its record.
    JpegScanLimit limit;
    JpegStreamSource* source;
    // Blocks of one pass over the whole picture: whole MCUs of every component.
    std::uint64_t blocksPerPass;
    std::uint64_t blocks;
    // Bytes the library had taken when the first scan began.
    std::uint64_t firstScanAt;
    // Rows of blocks (iMCU rows) of the scans read, the scans begun, and the rows of one scan over
    // the whole picture.
    std::uint64_t rows;
    std::uint32_t rowsPerScan;
    int scans;
    // The scans are being read (in jpeg_start_decompress); the bound does not apply to the output.
    bool reading;
    bool started;
    bool cut;
};

// The blocks one row step of the scan at hand passes over (a whole row of MCUs; a component alone
// in its scan is read a row of its iMCU at a time).
std::uint64_t BlocksOfScanRow(const jpeg_decompress_struct& cinfo)
{
    if (cinfo.comps_in_scan == 1 && cinfo.cur_comp_info[0]) {
        const jpeg_component_info& component = *cinfo.cur_comp_info[0];
        return static_cast<std::uint64_t>(component.width_in_blocks) * static_cast<std::uint64_t>(component.v_samp_factor);
    }
    return static_cast<std::uint64_t>(cinfo.MCUs_per_row) * static_cast<std::uint64_t>(cinfo.blocks_in_MCU);
}

extern "C" {

// Called by the library before each step of its reading: a row of the scan at hand, or the markers
// after a scan. Counts the rows and their blocks, and cuts the data when they pass the bound.
void ScanWorkMonitor(j_common_ptr common)
{
    JpegScanLimitMonitor(common);
    if (!common->is_decompressor)
        return;
    auto* work = reinterpret_cast<ScanWork*>(common->progress);
    auto& cinfo = *reinterpret_cast<j_decompress_ptr>(common);
    // Between scans the row counter stands past the last row: no blocks are read in that step.
    if (!work->reading || work->cut || cinfo.input_iMCU_row >= cinfo.total_iMCU_rows)
        return;
    const std::uint64_t taken = work->source->fed - work->source->pub.bytes_in_buffer;
    if (!work->started) {
        work->started = true;
        work->firstScanAt = taken;
    }
    ++work->rows;
    work->scans = cinfo.input_scan_number;
    work->blocks += BlocksOfScanRow(cinfo);
    const std::uint64_t allowed = work->blocksPerPass + jpegwork::ScanBlocksPerByte * (taken - work->firstScanAt);
    if (work->blocks > allowed) {
        work->cut = true;
        work->source->cut = true;
        work->source->pub.bytes_in_buffer = 0;
        // A marker the library met and has yet to read (the next scan's header, when the data of
        // the scan at hand ended) becomes the end as well: its segment is no longer there.
        const int marker = cinfo.unread_marker;
        if (marker != 0 && (marker < JPEG_RST0 || marker > JPEG_RST0 + 7))
            cinfo.unread_marker = JPEG_EOI;
        // The picture lacks what the scans after the cut hold.
        WARNMS(common, JWRN_JPEG_EOF);
    }
}

} // extern "C"

// Watches the reading of the scans of the decompressor (after jpeg_read_header; the 500-scan limit
// holds as well).
void WatchScans(jpeg_decompress_struct& cinfo, ScanWork& work, JpegStreamSource& source)
{
    LimitJpegScans(cinfo, work.limit);
    work.limit.pub.progress_monitor = ScanWorkMonitor;
    work.source = &source;
    work.blocks = 0;
    work.firstScanAt = 0;
    work.rows = 0;
    work.scans = 0;
    work.reading = false;
    work.started = false;
    work.cut = false;
    std::uint64_t perMcu = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        perMcu += static_cast<std::uint64_t>(cinfo.comp_info[c].h_samp_factor) *
                  static_cast<std::uint64_t>(cinfo.comp_info[c].v_samp_factor);
    const std::uint64_t mcuWidth = static_cast<std::uint64_t>(cinfo.max_h_samp_factor) * DCTSIZE;
    const std::uint64_t mcusPerRow = (cinfo.image_width + mcuWidth - 1) / std::max<std::uint64_t>(mcuWidth, 1);
    work.rowsPerScan = cinfo.total_iMCU_rows;
    work.blocksPerPass = mcusPerRow * cinfo.total_iMCU_rows * perMcu;
}

// jpeg_start_decompress, which reads every scan of a multi-scan file, under the scan bound.
void StartDecompress(jpeg_decompress_struct& cinfo, ScanWork& work)
{
    work.reading = true;
    jpeg_start_decompress(&cinfo);
    work.reading = false;
}

// Everything a decoding routine needs, outside the frame that calls setjmp.
struct DecodeJob {
    JpegErrorManager errors;
    ScanWork scans;
    jpeg_decompress_struct cinfo;
    JpegStreamSource source;
    TruncationCut cut;
    bool multiScan = false;
    // The full-quality decode defines every byte of the layer: stored rows from this one on are
    // filled with opaque black when it stops early, where the orientation places them.
    std::uint32_t undefinedFrom = 0;
    int orientation = 1;
    std::uint32_t storedWidth = 0;
    std::uint32_t storedHeight = 0;
    // The decode has begun giving rows (the scans of a multi-scan file are read).
    bool decoding = false;
    // The pixel read's working memory is bounded by the file's bytes, below the limit of any picture.
    bool memoryOfBytes = false;
};

// Reads rows until row has been read into scanline; false when the rows from the cut on are
// reached first (row is then not decoded).
bool ReadThrough(DecodeJob& job, JDIMENSION row, JSAMPARRAY scanline)
{
    while (job.cinfo.output_scanline <= row) {
        if (job.cut.Reached(job.cinfo, job.source, job.errors))
            return false;
        jpeg_read_scanlines(&job.cinfo, scanline, 1);
        readwork::Add(readwork::JpegRowsDecoded, 1);
    }
    return true;
}

// The pixel word of samples all at the middle level, as a missing block decodes; alpha 0.
std::uint32_t MissingBlockWord(int components)
{
    static const JSAMPLE kMiddle[4] = {128, 128, 128, 128};
    return components == 4 ? CmykToWord(kMiddle) : 0x808080u;
}

struct HeaderInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
    int densityUnit = 0;
    unsigned xDensity = 0;
    unsigned yDensity = 0;
    // The blocks of every component, and how they are coded.
    std::uint64_t blocks = 0;
    bool arithmetic = false;
    bool progressive = false;
    bool multiScan = false;
};

// What the blocks of a JPEG picture need of its scans' bytes (JpegEntropyBytesOf: segments outside the
// scans hold no block). A Huffman code is a bit at least: a
// block of a single scan takes two (its first coefficient's and the end of its block), and a
// progressive file's scans of first coefficients one for each block (the scans after it may pass
// over whole runs of blocks in a few bits). Arithmetic coding can code a flat picture's blocks in
// almost nothing (a genuine picture of 16384 x 16384 in 125 bytes): its fill is found by decoding
// (JPGLoader::FilledJpegPixels), and a multi-scan file's by the memory its coefficients are given.
GFillDemand FillDemandOf(const HeaderInfo& info)
{
    if (info.arithmetic)
        return {0, 0};
    return {info.progressive ? info.blocks / 8 : info.blocks / 4, 0};
}

// Reads the header at the stream's position. ImgOk or ImgLibraryError.
GImageStatus ReadHeaderInfo(DecodeJob& job, GStream& stream, HeaderInfo& info)
{
    job.cinfo.err = InitJpegErrors(job.errors);
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        return ImgLibraryError;
    }
    jpeg_create_decompress(&job.cinfo);
    AttachSource(job.cinfo, job.source, stream);
    jpeg_read_header(&job.cinfo, TRUE);
    info.width = job.cinfo.image_width;
    info.height = job.cinfo.image_height;
    info.components = job.cinfo.num_components;
    for (int c = 0; c < job.cinfo.num_components; ++c)
        info.blocks += static_cast<std::uint64_t>(job.cinfo.comp_info[c].width_in_blocks)
                       * job.cinfo.comp_info[c].height_in_blocks;
    info.arithmetic = job.cinfo.arith_code != 0;
    info.progressive = job.cinfo.progressive_mode != 0;
    info.multiScan = jpeg_has_multiple_scans(&job.cinfo) != 0;
    if (job.cinfo.saw_JFIF_marker) {
        info.densityUnit = job.cinfo.density_unit;
        info.xDensity = job.cinfo.X_density;
        info.yDensity = job.cinfo.Y_density;
    }
    jpeg_destroy_decompress(&job.cinfo);
    return ImgOk;
}

// The largest DCT reduction (1, 2, 4 or 8) that still covers the box: the smallest reduction not
// below the asked scale.
unsigned ScaleDenominator(std::uint64_t width, std::uint64_t height, std::uint64_t boxWidth, std::uint64_t boxHeight)
{
    if (width <= boxWidth && height <= boxHeight)
        return 1;
    // The larger of the two ratios: box height / height when width x box height >= height x box width.
    const bool byHeight = width * boxHeight >= height * boxWidth;
    const std::uint64_t side = byHeight ? height : width;
    const std::uint64_t box = byHeight ? boxHeight : boxWidth;
    for (unsigned d : {8u, 4u, 2u}) {
        if (side >= d * box)
            return d;
    }
    return 1;
}

// The status of a decode the library ended: a picture whose working memory would pass the limit
// (the coefficients of a progressive file) is out of memory, unless the limit was that of the
// file's bytes for a pixel read (the file holds far less than its picture: damaged); memory the
// system did not give is out of memory; anything else a library error.
GImageStatus FailureOf(const DecodeJob& job)
{
    if (job.errors.pub.msg_code == JERR_OUT_OF_MEMORY)
        return ImgNoMemory;
    if (job.errors.pub.msg_code != JERR_NO_BACKING_STORE)
        return ImgLibraryError;
    return job.memoryOfBytes ? ImgLibraryError : ImgNoMemory;
}

// Bounds the library's working memory: the whole-picture buffers that progressive and multi-scan
// files need count against it, and a picture that would pass it fails before they are allocated.
void LimitJpegMemory(jpeg_decompress_struct& cinfo, std::uint64_t bytes)
{
    cinfo.mem->max_memory_to_use = static_cast<long>(bytes);
}

// The library's own tables and row buffers, taken before the coefficients and counted against the
// same limit.
constexpr std::uint64_t kJpegLibraryOwnMemory = std::uint64_t{1} << 20;

// The working memory a decode of the JPEG data at the stream's position may take, within cap: the
// coefficients its entropy-coded data justifies (jpegwork::CoefficientMemory), and the library's
// own memory beside them, so that a file coded as densely as its format allows still decodes.
std::uint64_t JpegWorkingMemoryOf(GStream& stream, std::uint64_t cap)
{
    return std::min(cap, jpegwork::CoefficientMemory(JpegEntropyBytesOf(stream), cap) + kJpegLibraryOwnMemory);
}


// Decodes a reduced copy into the request's box. ImgOk, ImgLibraryError, or ThumbnailTooSmall on
// the embedded-thumbnail attempt when the decoded picture already fits the box.
GImageStatus DecodeReducedCopy(DecodeJob& job, GStream& stream, ThumbnailRequest& request, bool embeddedAttempt)
{
    job.cinfo.err = InitJpegErrors(job.errors);
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        return FailureOf(job);
    }
    jpeg_create_decompress(&job.cinfo);
    LimitJpegMemory(job.cinfo, JpegWorkingMemoryOf(stream, ImagePreviewMaxBytes));
    AttachSource(job.cinfo, job.source, stream);
    jpeg_read_header(&job.cinfo, TRUE);
    WatchScans(job.cinfo, job.scans, job.source);

    job.cinfo.scale_num = 1;
    job.cinfo.scale_denom = ScaleDenominator(job.cinfo.image_width, job.cinfo.image_height,
                                             static_cast<std::uint64_t>(request.boxWidth),
                                             static_cast<std::uint64_t>(request.boxHeight));
    // A reduction decodes fast; a copy at the picture's own scale decodes as the open does (the
    // library's exact transform, smoothed chroma and blocks), so its pixels are the open's.
    if (job.cinfo.scale_denom > 1) {
        job.cinfo.dct_method = JDCT_IFAST;
        job.cinfo.do_fancy_upsampling = FALSE;
        job.cinfo.do_block_smoothing = FALSE;
    }
    const int components = job.cinfo.num_components;
    if (components == 1 || components == 3)
        job.cinfo.out_color_space = JCS_EXT_BGRX;
    else if (components == 4)
        job.cinfo.out_color_space = JCS_CMYK;
    job.multiScan = jpeg_has_multiple_scans(&job.cinfo);
    StartDecompress(job.cinfo, job.scans);

    const std::uint32_t outWidth = job.cinfo.output_width;
    const std::uint32_t outHeight = job.cinfo.output_height;
    if (embeddedAttempt && outWidth <= static_cast<std::uint32_t>(request.boxWidth)
        && outHeight <= static_cast<std::uint32_t>(request.boxHeight)) {
        jpeg_destroy_decompress(&job.cinfo);
        return JPGLoader::ThumbnailTooSmall;
    }

    std::int32_t resultWidth = 0;
    std::int32_t resultHeight = 0;
    FitThumbnail(outWidth, outHeight, request.boxWidth, request.boxHeight, resultWidth, resultHeight);
    request.resultWidth = resultWidth;
    request.resultHeight = resultHeight;
    const ThumbnailSampler sampler(outWidth, outHeight, resultWidth, resultHeight);

    // One scanline from the library's pool, and one row of words.
    const std::size_t rowStride = static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(job.cinfo.output_components);
    JSAMPARRAY scanline = (*job.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job.cinfo), JPOOL_IMAGE,
                                                         static_cast<JDIMENSION>(std::max<std::size_t>(rowStride, 4)), 1);
    auto* words = static_cast<std::uint32_t*>((*job.cinfo.mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(&job.cinfo), JPOOL_IMAGE, static_cast<std::size_t>(outWidth) * 4));
    std::memset(words, 0, static_cast<std::size_t>(outWidth) * 4);

    job.cut.Begin(job.cinfo, job.source);
    for (std::int32_t j = 0; j < resultHeight; ++j) {
        std::uint32_t* target = request.buffer + static_cast<std::size_t>(j) * static_cast<std::size_t>(request.boxWidth);
        if (!ReadThrough(job, static_cast<JDIMENSION>(sampler.SourceRow(j)), scanline)) {
            std::fill_n(target, resultWidth, MissingBlockWord(components));
            continue;
        }
        const JSAMPLE* row = scanline[0];
        if (components == 1 || components == 3) {
            std::memcpy(words, row, static_cast<std::size_t>(outWidth) * 4);
            for (std::uint32_t i = 0; i < outWidth; ++i)
                words[i] &= 0x00FFFFFFu;
        } else if (components == 4) {
            for (std::uint32_t i = 0; i < outWidth; ++i)
                words[i] = CmykToWord(row + 4 * i);
        }
        sampler.SampleRow(words, target);
    }
    // The rows after the last sampled one are not decoded.
    jpeg_destroy_decompress(&job.cinfo);
    return ImgOk;
}

// A reduced copy in the request's box brought to width x height (a pixel more or less in either
// direction) by taking the nearest of its pixels.
void ResizeReducedCopy(ThumbnailRequest& request, std::int32_t width, std::int32_t height)
{
    if (request.resultWidth == width && request.resultHeight == height)
        return;
    const auto box = static_cast<std::size_t>(request.boxWidth);
    std::vector<std::uint32_t> copy(request.buffer, request.buffer + static_cast<std::size_t>(request.resultHeight) * box);
    const ThumbnailSampler sampler(request.resultWidth, request.resultHeight, width, height);
    for (std::int32_t j = 0; j < height; ++j)
        sampler.SampleRow(copy.data() + static_cast<std::size_t>(sampler.SourceRow(j)) * box,
                          request.buffer + static_cast<std::size_t>(j) * box);
    request.resultWidth = width;
    request.resultHeight = height;
}

// Where the decoded pixel (x, y) of a stored picture of width x height goes in the upright layer
// for an EXIF orientation: word index origin + x * dx + y * dy.
struct OrientedPlacement {
    std::int64_t origin = 0;
    std::int64_t dx = 1;
    std::int64_t dy = 0;

    OrientedPlacement(int orientation, std::int64_t width, std::int64_t height)
    {
        // Orientations 5 to 8 turn the picture: the layer is height pixels wide.
        const std::int64_t w = width, h = height;
        switch (orientation) {
        case 2: origin = w - 1; dx = -1; dy = w; break;                 // mirrored left to right
        case 3: origin = (h - 1) * w + w - 1; dx = -1; dy = -w; break;  // turned 180 degrees
        case 4: origin = (h - 1) * w; dx = 1; dy = -w; break;           // mirrored top to bottom
        case 5: origin = 0; dx = h; dy = 1; break;                      // transposed
        case 6: origin = h - 1; dx = h; dy = -1; break;                 // turned 90 degrees clockwise
        case 7: origin = (w - 1) * h + h - 1; dx = -h; dy = -1; break;  // transversed
        case 8: origin = (w - 1) * h; dx = -h; dy = 1; break;           // turned 90 degrees anticlockwise
        default: origin = 0; dx = 1; dy = w; break;
        }
    }
};

// The reduced copy of a stored picture (width x height words, rows stride words apart) turned
// upright for an EXIF orientation into rows of targetStride words (height x width for
// orientations 5 to 8).
void TurnCopyUpright(const std::uint32_t* stored, std::int32_t width, std::int32_t height, std::size_t stride,
                     int orientation, std::uint32_t* target, std::size_t targetStride)
{
    const bool turned = orientation >= 5 && orientation <= 8;
    const std::int64_t uprightWidth = turned ? height : width;
    const OrientedPlacement place(orientation, width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int64_t at = place.origin + place.dx * x + place.dy * y;
            target[static_cast<std::size_t>(at / uprightWidth) * targetStride + static_cast<std::size_t>(at % uprightWidth)] =
                stored[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
        }
    }
}

// Stored rows decoded before they are placed in a layer turned by an EXIF orientation: as many as
// 8 MB of band holds, from 16 to 256. Each band placed passes over every row of a turned layer (a
// page of memory each), so the fewer bands the better.
constexpr std::size_t kOrientedBandBytes = std::size_t{8} << 20;
constexpr std::uint32_t kOrientedBandRowsLeast = 16;
constexpr std::uint32_t kOrientedBandRowsMost = 256;

// The words from one band row to the next: whole cache lines of 16 words, an odd count of them, so
// that a column of the band does not fall into one set of the cache (as rows of 2^n lines do).
std::size_t JpegBandStride(std::uint32_t width)
{
    std::size_t lines = (static_cast<std::size_t>(width) + 15) / 16;
    if (lines % 2 == 0)
        ++lines;
    return lines * 16;
}

// Places rows stored rows of width words (the band, rows stride words apart, from stored row top
// on) where the upright layer has them: along the layer's rows when a stored row stays a row, else
// a stored column (one word of each band row, adjacent in the layer) at a time.
void PlaceJpegBand(const std::uint32_t* band, std::size_t stride, std::uint32_t width, std::uint32_t top,
               std::uint32_t rows, const OrientedPlacement& place, std::uint32_t* words)
{
    if (place.dy == 1 || place.dy == -1) {
        // Four stored rows by four stored columns at a time, turned in registers: each of the four
        // layer rows they land in takes four adjacent words in one store.
        const std::ptrdiff_t step = place.dy;
        const auto columnOf = [&](std::uint32_t i) {
            return words + place.origin + static_cast<std::int64_t>(i) * place.dx + static_cast<std::int64_t>(top) * place.dy;
        };
        const std::uint32_t wholeColumns = width & ~3u;
        const std::uint32_t wholeRows = rows & ~3u;
        for (std::uint32_t i = 0; i < wholeColumns; i += 4) {
            std::uint32_t* columns[4] = {columnOf(i), columnOf(i + 1), columnOf(i + 2), columnOf(i + 3)};
            for (std::uint32_t r = 0; r < wholeRows; r += 4) {
                const std::uint32_t* from = band + static_cast<std::size_t>(r) * stride + i;
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + stride));
                __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * stride));
                __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * stride));
                // Rows a..d of columns 0..3 into columns 0..3 of rows a..d.
                const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
                const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
                __m128i turned[4] = {_mm_unpacklo_epi64(ab0, cd0), _mm_unpackhi_epi64(ab0, cd0),
                                     _mm_unpacklo_epi64(ab1, cd1), _mm_unpackhi_epi64(ab1, cd1)};
                for (int j = 0; j < 4; ++j) {
                    if (step == 1) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns[j] + r), turned[j]);
                    } else {
                        // Descending: the four words reversed, from the lowest address.
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns[j] - static_cast<std::ptrdiff_t>(r) - 3),
                                         _mm_shuffle_epi32(turned[j], _MM_SHUFFLE(0, 1, 2, 3)));
                    }
                }
            }
            for (std::uint32_t r = wholeRows; r < rows; ++r) {
                for (int j = 0; j < 4; ++j)
                    columns[j][step * static_cast<std::ptrdiff_t>(r)] = band[static_cast<std::size_t>(r) * stride + i + j];
            }
        }
        for (std::uint32_t i = wholeColumns; i < width; ++i) {
            std::uint32_t* column = columnOf(i);
            for (std::uint32_t r = 0; r < rows; ++r)
                column[step * static_cast<std::ptrdiff_t>(r)] = band[static_cast<std::size_t>(r) * stride + i];
        }
        return;
    }
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::int64_t rowStart = place.origin + static_cast<std::int64_t>(top + r) * place.dy;
        const std::uint32_t* from = band + static_cast<std::size_t>(r) * stride;
        for (std::uint32_t i = 0; i < width; ++i)
            words[rowStart + static_cast<std::int64_t>(i) * place.dx] = from[i];
    }
}

// The full-quality decode into the layer's memory; the file must still have the layer's size
// (with its sides exchanged for orientations 5 to 8). An orientation other than 1 places each
// decoded pixel where the upright picture has it, so the layer holds the picture upright.
// Rows from the job's first undefined row on become opaque black, as a decode that stops early
// leaves them.
void FillUndecodedRows(const DecodeJob& job, GLayerDesc& layer)
{
    auto* words = reinterpret_cast<std::uint32_t*>(layer.pixels);
    if (job.orientation >= 2 && job.orientation <= 8) {
        const OrientedPlacement place(job.orientation, job.storedWidth, job.storedHeight);
        for (std::uint32_t y = job.undefinedFrom; y < job.storedHeight; ++y) {
            for (std::uint32_t x = 0; x < job.storedWidth; ++x)
                words[place.origin + static_cast<std::int64_t>(x) * place.dx + static_cast<std::int64_t>(y) * place.dy] =
                    0xFF000000u;
        }
        return;
    }
    const std::size_t from = static_cast<std::size_t>(job.undefinedFrom) * layer.width;
    const std::size_t end = static_cast<std::size_t>(layer.height) * layer.width;
    if (from < end)
        std::fill(words + from, words + end, 0xFF000000u);
}

// The pixel read's decompressor over the JPEG data at the stream's position, up to the start of
// its decoding: created with its working memory bounded, the header read, the scans watched and
// the output chosen (B, G, R and alpha 255, or CMYK). The job's error jump must be set.
void BeginPixelDecode(DecodeJob& job, GStream& stream)
{
    jpeg_create_decompress(&job.cinfo);
    const std::uint64_t memory = JpegWorkingMemoryOf(stream, ImageMaxWorkBytes);
    job.memoryOfBytes = memory < ImageMaxWorkBytes;
    LimitJpegMemory(job.cinfo, memory);
    AttachSource(job.cinfo, job.source, stream);
    jpeg_read_header(&job.cinfo, TRUE);
    WatchScans(job.cinfo, job.scans, job.source);
    const int components = job.cinfo.num_components;
    if (components == 1 || components == 3)
        job.cinfo.out_color_space = JCS_EXT_BGRA; // the library sets every alpha byte to 255
    else if (components == 4)
        job.cinfo.out_color_space = JCS_CMYK;
    job.multiScan = jpeg_has_multiple_scans(&job.cinfo);
}

// Whether the pixel read of the JPEG data at the stream's position would be refused for its
// working memory, found without reading a scan: a multi-scan file holds every block's
// coefficients, and the library takes that memory (or refuses it) as its decoding starts, before
// the scans are read. In buffered-image mode the start takes the same memory and stops there, so
// the memory is refused here exactly when the pixel read would refuse it. The library allocates
// the coefficients without touching them: taking them costs no pass over the picture. ImgOk
// for a single-scan file (it holds no such buffers) and for one whose memory is granted.
GImageStatus CheckPixelMemory(DecodeJob& job, GStream& stream)
{
    job.cinfo.err = InitJpegErrors(job.errors);
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        return FailureOf(job);
    }
    BeginPixelDecode(job, stream);
    if (job.multiScan) {
        job.cinfo.buffered_image = TRUE;
        jpeg_start_decompress(&job.cinfo);
    }
    jpeg_destroy_decompress(&job.cinfo);
    return ImgOk;
}

GImageStatus DecodePixels(DecodeJob& job, GStream& stream, GLayerDesc& layer, GProgressListener* progress,
                          int orientation)
{
    job.cinfo.err = InitJpegErrors(job.errors);
    job.undefinedFrom = 0;
    job.decoding = false;
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        // A file refused before its first row (its header, or working memory beyond the limit)
        // leaves the layer as it was: the read gives it up, and filling it would cost a pass over
        // a picture that may be a gigabyte.
        if (job.decoding)
            FillUndecodedRows(job, layer);
        return FailureOf(job);
    }
    BeginPixelDecode(job, stream);
    const bool turned = orientation >= 5 && orientation <= 8;
    if (job.cinfo.image_width != (turned ? layer.height : layer.width)
        || job.cinfo.image_height != (turned ? layer.width : layer.height)) {
        jpeg_destroy_decompress(&job.cinfo);
        return ImgInvalidHeader; // refused before decoding: the layer is left as it was
    }
    const int components = job.cinfo.num_components;
    StartDecompress(job.cinfo, job.scans);
    job.decoding = true;

    const std::uint32_t width = job.cinfo.output_width;
    const std::uint32_t height = job.cinfo.output_height;
    const std::size_t rowStride = static_cast<std::size_t>(width) * static_cast<std::size_t>(job.cinfo.output_components);
    JSAMPARRAY scanline = (*job.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job.cinfo), JPOOL_IMAGE,
                                                         static_cast<JDIMENSION>(std::max<std::size_t>(rowStride, 4)), 1);
    if (progress)
        progress->Begin(height);
    job.cut.Begin(job.cinfo, job.source);
    if (orientation >= 2 && orientation <= 8) {
        // Stored rows land across the layer: a decode that stops early leaves opaque black where
        // the stored rows it did not place go.
        job.orientation = orientation;
        job.storedWidth = width;
        job.storedHeight = height;
        const OrientedPlacement place(orientation, width, height);
        auto* words = reinterpret_cast<std::uint32_t*>(layer.pixels);
        // The stored rows are decoded a band at a time and the band placed whole: a turned
        // picture's stored row is a column of the layer, and placing a band's rows column by
        // column writes each layer row's few words of the band together, instead of one word in
        // every layer row for each stored row.
        const std::size_t stride = JpegBandStride(width);
        const std::uint32_t bandRows = std::min<std::uint32_t>(
            height, static_cast<std::uint32_t>(std::clamp<std::size_t>(kOrientedBandBytes / (stride * sizeof(std::uint32_t)),
                                                                       kOrientedBandRowsLeast, kOrientedBandRowsMost)));
        auto* band = static_cast<std::uint32_t*>((*job.cinfo.mem->alloc_large)(
            reinterpret_cast<j_common_ptr>(&job.cinfo), JPOOL_IMAGE, stride * bandRows * sizeof(std::uint32_t)));
        const bool direct = components == 1 || components == 3;
        for (std::uint32_t top = 0; top < height; top += bandRows) {
            const std::uint32_t rows = std::min(bandRows, height - top);
            for (std::uint32_t r = 0; r < rows; ++r) {
                if (progress)
                    progress->Step(top + r);
                std::uint32_t* out = band + static_cast<std::size_t>(r) * stride;
                if (job.cut.Reached(job.cinfo, job.source, job.errors)) {
                    std::fill(out, out + width, MissingBlockWord(components) | 0xFF000000u);
                    continue;
                }
                readwork::Add(readwork::JpegRowsDecoded, 1);
                if (direct) {
                    // Straight into the band: bytes B, G, R and alpha 255.
                    JSAMPROW into = reinterpret_cast<JSAMPROW>(out);
                    jpeg_read_scanlines(&job.cinfo, &into, 1);
                    continue;
                }
                jpeg_read_scanlines(&job.cinfo, scanline, 1);
                const JSAMPLE* row = scanline[0];
                for (std::uint32_t i = 0; i < width; ++i)
                    out[i] = (components == 4 ? CmykToWord(row + 4 * i) : 0u) | 0xFF000000u;
            }
            PlaceJpegBand(band, stride, width, top, rows, place, words);
            job.undefinedFrom = top + rows;
        }
        if (job.cinfo.output_scanline >= job.cinfo.output_height)
            jpeg_finish_decompress(&job.cinfo);
        jpeg_destroy_decompress(&job.cinfo);
        return ImgOk;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        if (progress)
            progress->Step(y);
        auto* out = reinterpret_cast<std::uint32_t*>(layer.pixels) + static_cast<std::size_t>(y) * width;
        if (job.cut.Reached(job.cinfo, job.source, job.errors)) {
            std::fill(out, out + width, MissingBlockWord(components) | 0xFF000000u);
            job.undefinedFrom = y + 1;
            continue;
        }
        readwork::Add(readwork::JpegRowsDecoded, 1);
        if (components == 1 || components == 3) {
            // Straight into the row: bytes B, G, R and alpha 255.
            JSAMPROW direct = reinterpret_cast<JSAMPROW>(out);
            jpeg_read_scanlines(&job.cinfo, &direct, 1);
        } else {
            jpeg_read_scanlines(&job.cinfo, scanline, 1);
            const JSAMPLE* row = scanline[0];
            for (std::uint32_t i = 0; i < width; ++i)
                out[i] = (components == 4 ? CmykToWord(row + 4 * i) : 0u) | 0xFF000000u;
        }
        job.undefinedFrom = y + 1;
    }
    // A cut decode leaves rows the library never gave out: it is ended without finishing. So is a
    // damaged one: what follows its damage is no marker the library could finish on.
    if (job.cinfo.output_scanline >= job.cinfo.output_height && !job.errors.damaged)
        jpeg_finish_decompress(&job.cinfo);
    jpeg_destroy_decompress(&job.cinfo);
    return ImgOk;
}

// The share of a watched scan's rows that the bounds of its decode (TruncationCut) let it reach at
// most, known before it is decoded: every block goes through a coefficient position at least, and
// the MCUs stop at those its restart intervals hold; the two rows of blocks past a cut added.
double JpegReachableShare(const jpeg_decompress_struct& cinfo, const ArithmeticWork& work)
{
    const double perMcu = std::max(cinfo.blocks_in_MCU, 1);
    const double mcus = std::min(static_cast<double>(work.allowed) / perMcu + 1, static_cast<double>(work.mcusAllowed));
    const double rows = mcus / std::max<JDIMENSION>(cinfo.MCUs_per_row, 1) + 2.0 + 2.0 * cinfo.max_v_samp_factor;
    return std::min(1.0, rows / std::max<JDIMENSION>(cinfo.MCU_rows_in_scan, 1));
}

// For an arithmetic-coded single-scan file: the share of its rows that its data decodes before it
// ends or is cut (TruncationCut), found by decoding it at an eighth of its size; 1 for any other
// file (whose fill its demand tells), 0 when the library fails. When the share its bounds let it
// reach is below needed, that share, without decoding (the read is refused whatever the decode
// would find).
double DecodedShare(DecodeJob& job, GStream& stream, double needed)
{
    job.cinfo.err = InitJpegErrors(job.errors);
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        return 0;
    }
    jpeg_create_decompress(&job.cinfo);
    LimitJpegMemory(job.cinfo, JpegWorkingMemoryOf(stream, ImagePreviewMaxBytes));
    AttachSource(job.cinfo, job.source, stream);
    jpeg_read_header(&job.cinfo, TRUE);
    if (!job.cinfo.arith_code || jpeg_has_multiple_scans(&job.cinfo)) {
        jpeg_destroy_decompress(&job.cinfo);
        return 1;
    }
    job.cinfo.dct_method = JDCT_IFAST;
    job.cinfo.do_fancy_upsampling = FALSE;
    job.cinfo.do_block_smoothing = FALSE;
    job.cinfo.scale_num = 1;
    job.cinfo.scale_denom = 8;
    jpeg_start_decompress(&job.cinfo);
    const std::size_t rowStride =
        static_cast<std::size_t>(job.cinfo.output_width) * static_cast<std::size_t>(job.cinfo.output_components);
    JSAMPARRAY scanline = (*job.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job.cinfo), JPOOL_IMAGE,
                                                         static_cast<JDIMENSION>(std::max<std::size_t>(rowStride, 4)), 1);
    job.cut.Begin(job.cinfo, job.source);
    if (job.cut.watch) {
        const double reachable = JpegReachableShare(job.cinfo, job.cut.work);
        if (reachable < needed) {
            jpeg_destroy_decompress(&job.cinfo);
            return reachable;
        }
    }
    while (job.cinfo.output_scanline < job.cinfo.output_height
           && !job.cut.Reached(job.cinfo, job.source, job.errors)) {
        jpeg_read_scanlines(&job.cinfo, scanline, 1);
        readwork::Add(readwork::JpegRowsDecoded, 1);
    }
    const double share =
        static_cast<double>(job.cinfo.output_scanline) / std::max<JDIMENSION>(job.cinfo.output_height, 1);
    jpeg_destroy_decompress(&job.cinfo);
    return share;
}

// What the decode read of a multi-scan file's scans.
JPGLoader::ScanReading ScanReadingOf(const DecodeJob& job)
{
    JPGLoader::ScanReading reading;
    if (!job.multiScan)
        return reading;
    reading.scans = job.scans.scans;
    reading.rows = job.scans.rows;
    reading.rowsPerScan = job.scans.rowsPerScan;
    reading.cut = job.scans.cut;
    return reading;
}

struct EncodeJob {
    JpegErrorManager errors;
    jpeg_compress_struct cinfo;
    JpegStreamDestination destination;
};

struct EncodeSettings {
    const GLayerDesc* layer;
    int quality;
    bool progressive;
    std::uint32_t xDpi;
    std::uint32_t yDpi;
    const std::uint8_t* app1;     // APP1 data after the length field, or null
    unsigned app1Length;
    GProgressListener* progress;
};

GImageStatus EncodePixels(EncodeJob& job, GStream& stream, const EncodeSettings& settings)
{
    job.cinfo.err = InitJpegErrors(job.errors);
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_compress(&job.cinfo);
        return ImgLibraryError;
    }
    jpeg_create_compress(&job.cinfo);
    AttachDestination(job.cinfo, job.destination, stream);
    const GLayerDesc& layer = *settings.layer;
    job.cinfo.image_width = layer.width;
    job.cinfo.image_height = layer.height;
    // The layer's own B, G, R, A bytes are the input: the library takes red, green and blue from them.
    job.cinfo.input_components = 4;
    job.cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&job.cinfo);
    jpeg_set_quality(&job.cinfo, settings.quality, TRUE);
    if (settings.progressive)
        jpeg_simple_progression(&job.cinfo);
    job.cinfo.write_JFIF_header = settings.app1 ? FALSE : TRUE;
    job.cinfo.density_unit = 1;
    job.cinfo.X_density = static_cast<UINT16>(settings.xDpi);
    job.cinfo.Y_density = static_cast<UINT16>(settings.yDpi);
    job.cinfo.dct_method = JDCT_ISLOW;
    for (int c = 0; c < job.cinfo.num_components; ++c) {
        job.cinfo.comp_info[c].h_samp_factor = 1;
        job.cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&job.cinfo, TRUE);
    if (settings.app1)
        jpeg_write_marker(&job.cinfo, JPEG_APP0 + 1, settings.app1, settings.app1Length);
    if (settings.progress)
        settings.progress->Begin(layer.height);
    for (std::uint32_t y = 0; y < layer.height; ++y) {
        if (settings.progress)
            settings.progress->Step(y);
        JSAMPROW row = layer.pixels + static_cast<std::size_t>(y) * layer.width * 4;
        jpeg_write_scanlines(&job.cinfo, &row, 1);
    }
    jpeg_finish_compress(&job.cinfo);
    jpeg_destroy_compress(&job.cinfo);
    return ImgOk;
}

} // namespace

JPGLoader::JPGLoader()
{
    m_saveParams.SetBool("Progressive", false);
    m_saveParams.SetBool("HoldExif", true);
}

GImageStatus JPGLoader::ReadJpegHeader(GStream& stream, GImage& image, ThumbnailRequest* request,
                                       bool useEmbeddedThumbnail)
{
    const std::int32_t start = stream.Tell();
    auto job = std::make_unique<DecodeJob>();
    HeaderInfo info;
    GImageStatus status = ReadHeaderInfo(*job, stream, info);
    if (status != ImgOk)
        return status;

    switch (info.densityUnit) {
    case 1:
        image.SetResolution(info.xDensity, info.yDensity);
        break;
    case 2:
        image.SetResolution(static_cast<std::uint32_t>(DpcmToDpi(static_cast<int>(info.xDensity))),
                            static_cast<std::uint32_t>(DpcmToDpi(static_cast<int>(info.yDensity))));
        break;
    default:
        image.SetResolution(0, 0);
        break;
    }
    if (info.components == 1)
        image.SetColorMode(208);
    else if (info.components == 3)
        image.SetColorMode(24);
    else if (info.components == 4)
        image.SetColorMode(400);
    GLayerDesc layer;
    layer.width = info.width;
    layer.height = info.height;
    image.AddLayer(layer);
    image.SetFillDemand(FillDemandOf(info));
    if (!request)
        return ImgOk;
    // A reduced copy decodes the picture now: refuse sizes no reader allocates for.
    status = CheckImageSize(info.width, info.height);
    if (status != ImgOk)
        return status;

    // The embedded thumbnail stands in for a reduction of the picture: only when the picture does
    // not fit the box, and only when the thumbnail has the picture's shape (its copy within a pixel
    // of the picture's in each direction; some cameras keep a thumbnail of another shape). The copy
    // is then made the size the picture's own would be.
    std::int32_t wantedWidth = 0;
    std::int32_t wantedHeight = 0;
    FitThumbnail(info.width, info.height, request->boxWidth, request->boxHeight, wantedWidth, wantedHeight);
    const bool reduced = info.width > static_cast<std::uint32_t>(request->boxWidth)
                         || info.height > static_cast<std::uint32_t>(request->boxHeight);
    if (useEmbeddedThumbnail && reduced && image.GetExif()) {
        const std::int64_t offset = image.GetExif()->GetThumbnailOffset();
        if (offset > 0 && stream.Seek(static_cast<std::int32_t>(offset), 0)) {
            GImage thumbnail(nullptr);
            if (ReadJpegHeader(stream, thumbnail, request, false) == ImgOk
                && std::abs(request->resultWidth - wantedWidth) <= 1 && std::abs(request->resultHeight - wantedHeight) <= 1) {
                ResizeReducedCopy(*request, wantedWidth, wantedHeight);
                return ImgOk;
            }
            request->resultWidth = 0;
            request->resultHeight = 0;
        }
    }
    if (!stream.Seek(start, 0))
        return ImgReadWriteError;
    status = DecodeReducedCopy(*job, stream, *request, !useEmbeddedThumbnail);
    m_scanReading = ScanReadingOf(*job);
    if (status != ImgOk) {
        request->resultWidth = 0;
        request->resultHeight = 0;
    }
    return status;
}

GImageStatus JPGLoader::ReadJpegPixels(GStream& stream, GImage& image)
{
    if (image.GetLayers().size() != 1)
        return ImgLayerCount;
    GLayerDesc& layer = image.GetLayers()[0];
    if (layer.bitsPerPixel != 32)
        return ImgNot32Bit;
    if (!layer.pixels)
        return ImgNoPixelMemory;
    auto job = std::make_unique<DecodeJob>();
    const GImageStatus status = DecodePixels(*job, stream, layer, image.GetProgressListener(), m_orientation);
    m_scanReading = ScanReadingOf(*job);
    if (status == ImgOk && job->errors.damaged) {
        // A multi-scan file reads every scan before its first row, and a picture turned upright
        // from its EXIF orientation has its stored rows across: the row says nothing there.
        ReadDefect defect;
        defect.damaged = true;
        defect.rows = layer.height;
        defect.rowsRead = job->multiScan || m_orientation >= 5
                              ? 0
                              : std::min<std::uint32_t>(job->errors.damageRow, layer.height);
        SetReadDefect(defect);
    }
    return status;
}

std::uint64_t JPGLoader::FilledJpegPixels(GStream& stream, const GImage& image)
{
    std::uint64_t pixels = 0;
    for (const GLayerDesc& layer : image.GetLayers())
        pixels += layer.PixelCount();
    const std::uint64_t byDemand = ::FilledPixels(pixels, image.GetFillDemand(), JpegEntropyBytesOf(stream));
    // A picture within what a read may leave unfilled is not decoded to find out.
    if (pixels <= UnfilledMaxPixels)
        return byDemand;
    auto job = std::make_unique<DecodeJob>();
    const double needed = static_cast<double>(pixels - UnfilledMaxPixels) / static_cast<double>(pixels);
    const double share = DecodedShare(*job, stream, needed);
    return std::min(byDemand, static_cast<std::uint64_t>(static_cast<double>(pixels) * share));
}

GImageStatus JPGLoader::CheckJpegPixelMemory(GStream& stream)
{
    auto job = std::make_unique<DecodeJob>();
    return CheckPixelMemory(*job, stream);
}

GImageStatus JPGLoader::WriteJpeg(GStream& stream, GImage& image)
{
    if (image.GetLayers().size() != 1)
        return ImgLayerCount;
    const GLayerDesc& layer = image.GetLayers()[0];
    if (layer.bitsPerPixel != 32)
        return ImgNot32Bit;
    if (!layer.pixels || layer.width == 0 || layer.height == 0)
        return ImgInvalidHeader;

    bool holdExif = true;
    m_saveParams.GetBool("HoldExif", holdExif);
    bool progressive = false;
    m_saveParams.GetBool("Progressive", progressive);
    std::int32_t quality = 75;
    m_saveParams.GetInt("Quality", quality);

    EncodeSettings settings{&layer, quality, progressive, image.GetXResolution(), image.GetYResolution(),
                            nullptr, 0, image.GetProgressListener()};
    ExifTags* exif = image.GetExif();
    if (holdExif && exif && exif->GetBlock()) {
        std::uint8_t* block = exif->ReleaseBlock();
        const std::uint32_t thumbnailLength = UpdateExifBlock(block, layer.pixels, static_cast<int>(layer.width),
                                                              static_cast<int>(layer.height), 0, true);
        exif->AdoptBlock(block);
        GString text;
        text.Format("%u", layer.width);
        exif->SetTag(40962, "ExifImageWidth", text);
        text.Format("%u", layer.height);
        exif->SetTag(40963, "ExifImageHeight", text);
        if (thumbnailLength != 0) {
            text.Format("%u", thumbnailLength);
            exif->SetTag(514, "JpegIFByteCount", text);
        }
        // No JFIF marker goes with the EXIF block: the block's own resolution entries carry the
        // picture's resolution.
        SetExifBlockResolution(exif->GetBlock(), image.GetXResolution(), image.GetYResolution());
        const std::uint32_t length = exif->GetBlockLength();
        if (length >= 2) {
            settings.app1 = exif->GetBlock() + 2;
            settings.app1Length = length - 2;
        }
    }
    auto job = std::make_unique<EncodeJob>();
    return EncodePixels(*job, stream, settings);
}

GImageLoaderJPG::GImageLoaderJPG()
{
    m_saveParams.SetInt("Quality", 75);
}

GString GImageLoaderJPG::GetName() const
{
    constexpr int kJpegNameStringId = 50799;
    return LoadGStr(kJpegNameStringId);
}

GImageStatus JPGLoader::ReadUprightCopy(GStream& stream, GImage& image, ThumbnailRequest& request, int orientation)
{
    const bool turned = orientation >= 5 && orientation <= 8;
    ThumbnailRequest stored;
    stored.boxWidth = turned ? request.boxHeight : request.boxWidth;
    stored.boxHeight = turned ? request.boxWidth : request.boxHeight;
    std::vector<std::uint32_t> copy;
    try {
        copy.resize(static_cast<std::size_t>(request.boxWidth) * static_cast<std::size_t>(request.boxHeight));
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    stored.buffer = copy.data();
    const GImageStatus status = ReadJpegHeader(stream, image, &stored, true);
    if (status != ImgOk || stored.resultWidth <= 0 || stored.resultHeight <= 0)
        return status;
    TurnCopyUpright(copy.data(), stored.resultWidth, stored.resultHeight, static_cast<std::size_t>(stored.boxWidth),
                    orientation, request.buffer, static_cast<std::size_t>(request.boxWidth));
    request.resultWidth = turned ? stored.resultHeight : stored.resultWidth;
    request.resultHeight = turned ? stored.resultWidth : stored.resultHeight;
    return ImgOk;
}

void JPGLoader::ApplyExifOrientation(GImage& image)
{
    ExifTags* exif = image.GetExif();
    if (!exif || !exif->GetBlock() || image.GetLayers().size() != 1)
        return;
    const int orientation = ExifBlockOrientation(exif->GetBlock());
    if (orientation == 1)
        return;
    m_orientation = orientation;
    GLayerDesc& layer = image.GetLayers()[0];
    if (orientation >= 5)
        std::swap(layer.width, layer.height);
    // The picture is upright now: its EXIF data says so, and a save writes orientation 1.
    SetExifBlockOrientation(exif->GetBlock(), 1);
    exif->SetTag(274, "Orientation", "Top-Left");
}

GImageStatus GImageLoaderJPG::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    m_orientation = 1;
    const bool keepExif = image.GetReadExif();
    if (keepExif || request) {
        auto* exif = new ExifTags();
        exif->Read(stream);
        image.SetExif(exif);
    }
    // A picture read with its EXIF data is shown upright as its orientation tag says: its size and
    // pixels, and its reduced copy (made of the picture as stored, in a box turned with it).
    const ExifTags* exif = image.GetExif();
    const int orientation = keepExif && exif && exif->GetBlock() ? ExifBlockOrientation(exif->GetBlock()) : 1;
    const GImageStatus status = request && orientation != 1 ? ReadUprightCopy(stream, image, *request, orientation)
                                                            : ReadJpegHeader(stream, image, request, true);
    // Without a JFIF resolution the EXIF block's own tells it (a file saved with its EXIF block
    // carries no JFIF marker).
    std::uint32_t xDpi = 0;
    std::uint32_t yDpi = 0;
    if (status == ImgOk && image.GetXResolution() == 0 && image.GetExif() &&
        ExifBlockResolution(image.GetExif()->GetBlock(), xDpi, yDpi))
        image.SetResolution(xDpi, yDpi);
    if (status == ImgOk && keepExif)
        ApplyExifOrientation(image);
    if (!keepExif && image.GetExif()) {
        // The record served only to find an embedded thumbnail.
        delete image.GetExif();
        image.SetExif(nullptr);
    }
    return status;
}

GImageStatus GImageLoaderJPG::ReadStreamPixels(GStream& stream, GImage& image)
{
    return ReadJpegPixels(stream, image);
}

bool GImageLoaderJPG::DefinesEveryPixel(const GImageSource& source, const GImage& image) const
{
    // The pixel read then reaches the full-quality decode, which fills the whole layer on every
    // path (ReadJpegPixels' own checks refuse the same images).
    const GLayerDescs& layers = image.GetLayers();
    return source.stream && layers.size() == 1 && layers[0].bitsPerPixel == 32 && layers[0].pixels;
}

GImageStatus GImageLoaderJPG::CheckPixelRead(const GImageSource& source, const GImage& image)
{
    if (!source.stream || image.GetLayers().size() != 1)
        return ImgOk;
    const std::int32_t start = source.stream->Tell();
    const GImageStatus status = CheckJpegPixelMemory(*source.stream);
    source.stream->Seek(start, 0);
    return status;
}

std::uint64_t GImageLoaderJPG::FilledPixels(const GImageSource& source, const GImage& image)
{
    if (!source.stream)
        return GImageLoader::FilledPixels(source, image);
    const std::int32_t start = source.stream->Tell();
    const std::uint64_t filled = FilledJpegPixels(*source.stream, image);
    source.stream->Seek(start, 0);
    return filled;
}

GImageStatus GImageLoaderJPG::WriteStream(GStream& stream, GImage& image)
{
    return WriteJpeg(stream, image);
}
