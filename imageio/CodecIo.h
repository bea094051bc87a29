// Pieces shared by the stream codecs that decode rows top to bottom: a buffered byte reader over a
// stream, the store of one 32-bit pixel, and the two row destinations of a read (a reduced copy
// sampled into a request's box, or the rows of the picture's layer with progress steps).
#pragma once

#include "document/GProgressListener.h"
#include "imageio/GImageStatus.h"
#include "imageio/GLayerDesc.h"
#include "imageio/GThumbnail.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

class GStream;

namespace codecio {

constexpr std::size_t kChunkBytes = 1u << 20; // raw rows moved by one stream call

// Reading through a buffer: file streams read unbuffered, and byte-wise formats go byte by byte.
class ByteReader {
public:
    explicit ByteReader(GStream& stream);

    // The next byte, or -1 at the end of the data.
    int Get()
    {
        if (m_pos == m_end && !Fill())
            return -1;
        return m_buffer[m_pos++];
    }

    // Exactly count bytes, else false.
    bool Read(std::uint8_t* dst, std::size_t count);

    bool Skip(std::uint64_t count);

    // Bytes still to come, or -1 when the stream cannot tell.
    std::int64_t BytesLeft() const;

private:
    bool Fill();

    GStream& m_stream;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};

inline void StorePixel(std::uint8_t* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// The reduced copy of a width x height picture into request's box. decode(rowTarget, rowDone)
// decodes the rows top to bottom: rowTarget(row) gives where a row of 32-bit pixels goes, or null
// when the copy does not take it; rowDone(row) follows every row.
template <class Decode>
GImageStatus DecodeThumbnail(std::int64_t width, std::int64_t height, ThumbnailRequest& request, Decode decode)
{
    FitThumbnail(width, height, request.boxWidth, request.boxHeight, request.resultWidth, request.resultHeight);
    const ThumbnailSampler sampler(width, height, request.resultWidth, request.resultHeight);
    std::vector<std::uint32_t> row;
    try {
        row.resize(static_cast<std::size_t>(width));
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    // Rows come top to bottom, so the output rows are met in order.
    std::int32_t next = 0;
    const auto target = [&](std::int64_t r) -> std::uint8_t* {
        return next < sampler.ResultHeight() && sampler.SourceRow(next) == r
                   ? reinterpret_cast<std::uint8_t*>(row.data())
                   : nullptr;
    };
    const auto done = [&](std::int64_t r) {
        if (next < sampler.ResultHeight() && sampler.SourceRow(next) == r) {
            sampler.SampleRow(row.data(), request.buffer + next * static_cast<std::int64_t>(request.boxWidth));
            ++next;
        }
    };
    return decode(target, done);
}

// The rows of a width x height picture straight into layer's 32-bit pixels, with a progress step
// after each row; decode as for DecodeThumbnail.
template <class Decode>
GImageStatus DecodeIntoLayer(GLayerDesc& layer, GProgressListener* progress, std::int64_t width, std::int64_t height,
                             Decode decode)
{
    if (progress)
        progress->Begin(static_cast<unsigned>(height));
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 4u;
    const auto target = [&](std::int64_t r) { return layer.pixels + static_cast<std::uint64_t>(r) * rowBytes; };
    const auto done = [&](std::int64_t r) {
        if (progress)
            progress->Step(static_cast<unsigned>(r + 1));
    };
    return decode(target, done);
}

} // namespace codecio
