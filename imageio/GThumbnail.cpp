/*
 * Works out the size of a reduced copy and picks the source pixels for it in 16.16 fixed point, so
 * rows and columns can be sampled without floating point.
 */
#include "imageio/GThumbnail.h"

#include <algorithm>

void FitThumbnail(std::int64_t width, std::int64_t height, std::int64_t boxWidth, std::int64_t boxHeight,
                  std::int32_t& resultWidth, std::int32_t& resultHeight)
{
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) {
        resultWidth = 1;
        resultHeight = 1;
        return;
    }
    std::int64_t w = width;
    std::int64_t h = height;
    if (width > boxWidth || height > boxHeight) {
        // Sides fit in 32 bits, so the products fit in 64.
        if (width * boxHeight < height * boxWidth) {
            w = boxHeight * width / height;
            h = boxHeight;
        } else {
            w = boxWidth;
            h = boxWidth * height / width;
        }
    }
    // Integer division can reach 0, as for 10000 x 1 in that box, so each side is raised to 1.
    w = std::clamp<std::int64_t>(std::min(w, boxWidth), 1, INT32_MAX);
    h = std::clamp<std::int64_t>(std::min(h, boxHeight), 1, INT32_MAX);
    resultWidth = static_cast<std::int32_t>(w);
    resultHeight = static_cast<std::int32_t>(h);
}

ThumbnailSampler::ThumbnailSampler(std::int64_t width, std::int64_t height, std::int32_t resultWidth,
                                   std::int32_t resultHeight)
    : m_width(std::max<std::int64_t>(width, 0)),
      m_height(std::max<std::int64_t>(height, 0)),
      m_resultWidth(std::max(resultWidth, 1)),
      m_resultHeight(std::max(resultHeight, 1)),
      m_stepX((m_width << 16) / m_resultWidth),
      m_stepY((m_height << 16) / m_resultHeight)
{
}

std::int64_t ThumbnailSampler::OutputColumn(std::int64_t x) const
{
    if (x < 0 || x >= m_width || m_stepX <= 0)
        return -1;
    // The smallest i with (i x stepX) >> 16 >= x.
    const std::int64_t i = ((x << 16) + m_stepX - 1) / m_stepX;
    // Reducing 10 columns to 4 gives a step of 2.5: column 5 maps to output 2, while column 1
    // yields candidate 1, which samples column 2, hence -1.
    return i < m_resultWidth && SourceColumn(i) == x ? i : -1;
}

void ThumbnailSampler::SampleRow(const std::uint32_t* sourceRow, std::uint32_t* outputRow) const
{
    for (std::int32_t i = 0; i < m_resultWidth; ++i) {
        const std::int64_t column = SourceColumn(i);
        outputRow[i] = column < m_width ? sourceRow[column] : 0u;
    }
}
