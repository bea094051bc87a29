// What decoding JPEG data may cost, by the bytes it holds: shared by the JPEG codec's decodes and by
// the TIFF codec, whose library decodes JPEG strips and tiles with the JPEG library itself. And the
// one walk over a JPEG stream's markers, which every reader of JPEG data goes through (the JPEG and
// scrambled files, JPEG strips and tiles, the skins' pictures, the lossless transforms).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GStream;

namespace jpegwork {

// The blocks the scans of a decode may pass over: one pass over the picture (a first scan may hold
// a few bytes for every block: arithmetic coding) and this many for every byte of scan data. Each
// scan passes over every block it codes whatever data it brings, so a small file of hundreds of
// scans without data would make the library pass over a large picture hundreds of times. Genuine
// files stay far inside: a Huffman-coded scan of the blocks' first coefficients spends a bit on
// every block, photographs spend bytes on each block in every scan, and a flat picture of libjpeg's
// standard scan scripts passes over about 50 blocks a byte.
constexpr std::uint64_t ScanBlocksPerByte = 256;

// The working memory of a decode of JPEG data of fileBytes bytes (negative: not known), within cap.
// A multi-scan file holds all its blocks' coefficients at once, 128 bytes a block; a Huffman-coded
// file spends at least a bit on each block's first coefficient, so n bytes hold the data of at most
// 8n blocks, 1 KB of coefficients a byte (a flat picture comes close), and 16 MB in any case. An
// arithmetic-coded file may code a flat picture in fewer bytes still, but a photograph spends
// bytes on every block whatever the coding: a file far smaller than its picture's blocks need is a
// flat drawing, cut short to almost nothing or a lie (empty scans), and its coefficients are held
// to the same 1 KB a byte (60 KB of file, 60 MB of coefficients).
std::uint64_t CoefficientMemory(std::int64_t fileBytes, std::uint64_t cap);

// What the markers of one JPEG stream say of its decoding: its frame was found, its scans, the
// blocks of one pass over the frame (whole MCUs of every component), and whether it is progressive
// (its coefficients are all held at once).
struct StreamShape {
    bool frame = false;
    bool progressive = false;
    int scans = 0;
    std::uint64_t blocks = 0;
    // The bytes of the scans' entropy-coded data (with the markers inside it) walked: segments
    // outside the scans hold no block.
    std::uint64_t entropyBytes = 0;
};

// Bytes walked in order.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next stretch of bytes, valid until the next call: its length, 0 at the end.
    virtual std::size_t Fetch(const std::uint8_t*& bytes) = 0;
    // Passes over count bytes after those fetched: false when fewer are left.
    virtual bool Skip(std::uint64_t count) = 0;
    // The bytes left after those fetched, -1 when not known.
    virtual std::int64_t Left() const = 0;
};

// Bytes held in memory: one stretch.
class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}
    std::size_t Fetch(const std::uint8_t*& bytes) override;
    bool Skip(std::uint64_t count) override;
    std::int64_t Left() const override;

private:
    const std::uint8_t* m_data;
    std::size_t m_length;
};

// The bytes of a stream from its position on, read a buffer at a time; a skip seeks.
class StreamSource final : public ByteSource {
public:
    explicit StreamSource(GStream& stream);
    std::size_t Fetch(const std::uint8_t*& bytes) override;
    bool Skip(std::uint64_t count) override;
    std::int64_t Left() const override;

private:
    GStream& m_stream;
    std::vector<std::uint8_t> m_buffer;
};

// A marker the walk met.
struct Marker {
    std::uint8_t code = 0;
    std::uint64_t at = 0;         // position of the 0xFF just before its code (fill bytes come first)
    std::uint64_t extraneous = 0; // bytes before it that are neither a marker, a segment nor scan data
    bool segment = false;         // a length field and a body follow it (all but 0x00, TEM, RSTn, SOI, EOI)
    std::uint32_t bodyLength = 0; // the segment's bytes after its length field
};

// The walk over a JPEG stream's markers, as the JPEG library reads them: a marker is one or more
// 0xFF bytes (those before the last are fill) and its code; a segment's length field counts
// itself. A scan's entropy-coded data runs from its header to the next marker that is neither a
// stuffed byte (0xFF 0x00) nor a restart marker; fill bytes 0xFF before a code are padding, also
// inside a scan, so a stuffed byte or a restart marker counts two bytes of data however many fill
// bytes stand before it. The walk passes over the scans' data itself; the segments' bodies are
// read only when asked for.
class MarkerWalk {
public:
    explicit MarkerWalk(ByteSource& source) : m_source(source) {}

    // The next marker; false at the end of the bytes (inside a scan's data too), after the end
    // marker, or at a segment whose length field is below 2 or that runs past the end (Cut()).
    bool Next(Marker& marker);

    // The body of the segment Next gave last, bodyLength bytes valid until the next call of Next;
    // null when the bytes end first.
    const std::uint8_t* Body();

    // Of the walk so far: the scans begun, the bytes of their entropy-coded data (stuffed bytes and
    // restart markers counted two each, fill bytes not at all) and their restart markers.
    int Scans() const { return m_scans; }
    std::uint64_t EntropyBytes() const { return m_entropyBytes; }
    std::uint64_t Restarts() const { return m_restarts; }
    // The walk stopped at a segment whose length field is below 2 or that runs past the end.
    bool Cut() const { return m_cut; }

private:
    bool NextByte(std::uint8_t& byte);
    bool Refill();
    std::uint64_t Position() const;
    bool PassOver(std::uint64_t count);
    bool WalkScanData();

    ByteSource& m_source;
    const std::uint8_t* m_window = nullptr; // the stretch fetched last
    const std::uint8_t* m_p = nullptr;
    const std::uint8_t* m_end = nullptr;
    std::uint64_t m_windowAt = 0;           // position of m_window[0]
    std::vector<std::uint8_t> m_body;
    std::uint64_t m_bodyLeft = 0;           // of the last segment, not yet passed over
    bool m_scanFollows = false;             // the last segment was a scan header
    bool m_ended = false;
    bool m_cut = false;
    bool m_pending = false;                 // the scan data's walk met the next marker
    std::uint8_t m_pendingCode = 0;
    std::uint64_t m_pendingAt = 0;
    int m_scans = 0;
    std::uint64_t m_entropyBytes = 0;
    std::uint64_t m_restarts = 0;
};

// Walks the markers of the stream (a table-only stream gives no frame). With frameOnly the walk
// stops at the frame header, so a stream need only be read that far for its kind.
StreamShape ShapeOf(const std::uint8_t* data, std::size_t length, bool frameOnly);

} // namespace jpegwork
