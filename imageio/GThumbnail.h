// Reduced copies of a picture, made during the header read for previews: the request box, the fit
// rule and the nearest-neighbour sampling steps. All arithmetic is 64-bit so no size overflows.
#pragma once

#include <cstdint>

// The box of a reduced copy. The buffer holds boxWidth x boxHeight pixels (0xAARRGGBB words);
// boxWidth is also the row stride. The codec writes the size of the copy into the results
// (0 x 0 when it ignores the request).
struct ThumbnailRequest {
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
    std::uint32_t* buffer = nullptr;
    std::int32_t resultWidth = 0;
    std::int32_t resultHeight = 0;

    // A usable request: both box sides positive and a buffer.
    bool IsValid() const { return boxWidth > 0 && boxHeight > 0 && buffer != nullptr; }
};

// The fit rule: a picture of width x height that exceeds the box shrinks with its aspect ratio
// (integer division), each side then capped to the box and at least 1. A picture that fits keeps
// its size. Sides of 0 or below give 1 x 1.
void FitThumbnail(std::int64_t width, std::int64_t height, std::int64_t boxWidth, std::int64_t boxHeight,
                  std::int32_t& resultWidth, std::int32_t& resultHeight);

// Sampling of a picture of width x height into resultWidth x resultHeight: output column i takes
// source column (i x stepX) >> 16, output row j source row (j x stepY) >> 16.
class ThumbnailSampler {
public:
    ThumbnailSampler(std::int64_t width, std::int64_t height, std::int32_t resultWidth, std::int32_t resultHeight);

    std::int64_t StepX() const { return m_stepX; }
    std::int64_t StepY() const { return m_stepY; }
    std::int32_t ResultWidth() const { return m_resultWidth; }
    std::int32_t ResultHeight() const { return m_resultHeight; }

    std::int64_t SourceRow(std::int64_t outputRow) const { return (outputRow * m_stepY) >> 16; }
    std::int64_t SourceColumn(std::int64_t outputColumn) const { return (outputColumn * m_stepX) >> 16; }
    // The first output column that takes source column x, or -1 when none does. A copy made by
    // FitThumbnail never enlarges, so no other output column takes it.
    std::int64_t OutputColumn(std::int64_t x) const;

    // Samples one source row of m_width 32-bit pixels into resultWidth output pixels; columns
    // outside the source give 0.
    void SampleRow(const std::uint32_t* sourceRow, std::uint32_t* outputRow) const;

private:
    std::int64_t m_width;
    std::int64_t m_height;
    std::int32_t m_resultWidth;
    std::int32_t m_resultHeight;
    std::int64_t m_stepX;
    std::int64_t m_stepY;
};
