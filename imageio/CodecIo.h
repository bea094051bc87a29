// Pieces shared by the stream codecs that decode rows top to bottom: a buffered byte reader over a
// stream, the store of one 32-bit pixel, and the two row destinations of a read (a reduced copy
// sampled into a request's box, or the rows of the picture's layer with progress steps).
#pragma once

#include "document/GProgressListener.h"
#include "imageio/GImageStatus.h"
#include "imageio/GLayerDesc.h"
#include "imageio/GThumbnail.h"
#include "platform/win32/WinBusy.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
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

// The columns a decoded row delivers. Slot i of a destination row takes source column Column(i);
// SlotOf(x) is the slot of source column x, or -1 when the row does not take it. A full read takes
// every column; a reduced copy only the sampled ones, so its rows cost the box's width, not the
// picture's.
struct AllColumns {
    std::int64_t width;
    std::int64_t Count() const { return width; }
    std::int64_t Column(std::int64_t slot) const { return slot; }
    std::int64_t SlotOf(std::int64_t x) const { return x >= 0 && x < width ? x : -1; }
};

struct SampledColumns {
    const ThumbnailSampler* sampler;
    std::int64_t Count() const { return sampler->ResultWidth(); }
    std::int64_t Column(std::int64_t slot) const { return sampler->SourceColumn(slot); }
    std::int64_t SlotOf(std::int64_t x) const { return sampler->OutputColumn(x); }
};

// A decoded row is a tick of the long work running on the thread (a read on the GUI thread keeps the
// program on the screen while it lasts).
inline void TickOfDecodedRow()
{
    lwplatform::BusyWork::TickCurrent();
}

// The reduced copy of a width x height picture into request's box. decode(rowTarget, rowDone)
// decodes the rows top to bottom: rowTarget(row) gives where a row of 32-bit pixels goes, or null
// when the copy does not take it; rowDone(row) follows every row. A decode that also takes a
// column set, decode(rowTarget, rowDone, columns), gets SampledColumns and writes only the slots
// of the sampled columns straight into the box (slots it leaves stay 0); the other form decodes
// whole rows into a row of the picture's width.
template <class Decode>
GImageStatus DecodeThumbnail(std::int64_t width, std::int64_t height, ThumbnailRequest& request, Decode decode)
{
    FitThumbnail(width, height, request.boxWidth, request.boxHeight, request.resultWidth, request.resultHeight);
    const ThumbnailSampler sampler(width, height, request.resultWidth, request.resultHeight);
    // Rows come top to bottom, so the output rows are met in order.
    std::int32_t next = 0;
    const auto sampled = [&](std::int64_t r) { return next < sampler.ResultHeight() && sampler.SourceRow(next) == r; };
    const auto outputRow = [&](std::int32_t j) { return request.buffer + j * static_cast<std::int64_t>(request.boxWidth); };
    const auto boxTarget = [&](std::int64_t r) -> std::uint8_t* {
        return sampled(r) ? reinterpret_cast<std::uint8_t*>(outputRow(next)) : nullptr;
    };
    const auto boxDone = [&](std::int64_t r) {
        TickOfDecodedRow();
        if (sampled(r))
            ++next;
    };
    if constexpr (std::is_invocable_v<Decode&, decltype(boxTarget)&, decltype(boxDone)&, SampledColumns>) {
        for (std::int32_t j = 0; j < sampler.ResultHeight(); ++j)
            std::fill_n(outputRow(j), sampler.ResultWidth(), 0u);
        return decode(boxTarget, boxDone, SampledColumns{&sampler});
    } else {
        std::vector<std::uint32_t> row;
        try {
            row.resize(static_cast<std::size_t>(width));
        } catch (const std::bad_alloc&) {
            return ImgNoMemory;
        }
        const auto target = [&](std::int64_t r) -> std::uint8_t* {
            return sampled(r) ? reinterpret_cast<std::uint8_t*>(row.data()) : nullptr;
        };
        const auto done = [&](std::int64_t r) {
            TickOfDecodedRow();
            if (sampled(r)) {
                sampler.SampleRow(row.data(), outputRow(next));
                ++next;
            }
        };
        return decode(target, done);
    }
}

// The rows of a width x height picture straight into layer's 32-bit pixels, with a progress step
// after each row; decode as for DecodeThumbnail (the three-argument form gets AllColumns).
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
    if constexpr (std::is_invocable_v<Decode&, decltype(target)&, decltype(done)&, AllColumns>)
        return decode(target, done, AllColumns{width});
    else
        return decode(target, done);
}

} // namespace codecio
