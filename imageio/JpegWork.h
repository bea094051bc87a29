// What decoding JPEG data may cost, by the bytes it holds: shared by the JPEG codec's decodes and by
// the TIFF codec, whose library decodes JPEG strips and tiles with the JPEG library itself.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Walks the markers of the stream (a table-only stream gives no frame). With frameOnly the walk
// stops at the frame header, so a stream need only be read that far for its kind.
StreamShape ShapeOf(const std::uint8_t* data, std::size_t length, bool frameOnly);

} // namespace jpegwork
