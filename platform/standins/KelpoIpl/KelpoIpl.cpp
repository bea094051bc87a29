// Resizing of 8-bit pictures. Sample positions map pixel centres: a target pixel x samples the
// source at (x + 0.5) * xSrc / xDst - 0.5, clamped to the picture. Nearest neighbour takes the
// pixel under that point, linear interpolates the 2 x 2 pixels around it, cubic the 4 x 4 pixels
// around it (Catmull-Rom weights, results clamped to 0..255) and super-sampling averages the
// source area a target pixel covers, weighting partly covered pixels by their share.
#include "platform/standins/KelpoIpl/KelpoIpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct Plane {
    const IplImageHeader* header;
    int Row(int y) const { return header->origin == IPL_ORIGIN_BL ? header->height - 1 - y : y; }
    const unsigned char* At(int x, int y) const
    {
        return header->data + static_cast<std::int64_t>(Row(y)) * header->rowStep
             + static_cast<std::int64_t>(x) * header->channels;
    }
};

bool Usable(const IplImageHeader* h)
{
    return h && h->data && (h->channels == 1 || h->channels == 3) && h->depth == IPL_DEPTH_8U && h->width > 0
        && h->height > 0 && h->rowStep >= h->width * h->channels;
}

double CubicWeight(double t)
{
    t = std::fabs(t);
    if (t < 1.0)
        return (1.5 * t - 2.5) * t * t + 1.0;
    if (t < 2.0)
        return ((-0.5 * t + 2.5) * t - 4.0) * t + 2.0;
    return 0.0;
}

// Sample positions and weights of one axis, flat: target index i uses the taps first[i] up to
// first[i + 1] (source indices with weights summing to 1).
struct Taps {
    std::vector<int> first;
    std::vector<int> index;
    std::vector<float> weight;
};

Taps AxisTaps(int targetSize, int sourceSize, double sourcePerTarget, int interpolation)
{
    Taps taps;
    taps.first.reserve(static_cast<std::size_t>(targetSize) + 1);
    auto clampIndex = [&](long i) { return static_cast<int>(std::clamp<long>(i, 0, sourceSize - 1)); };
    auto add = [&](long i, double w) {
        taps.index.push_back(clampIndex(i));
        taps.weight.push_back(static_cast<float>(w));
    };
    for (int x = 0; x < targetSize; ++x) {
        taps.first.push_back(static_cast<int>(taps.index.size()));
        const double centre = (x + 0.5) * sourcePerTarget - 0.5;
        if (interpolation == IPL_INTER_NN) {
            add(std::lround(std::floor(centre + 0.5)), 1.0);
        } else if (interpolation == IPL_INTER_CUBIC) {
            const long base = static_cast<long>(std::floor(centre));
            for (long i = base - 1; i <= base + 2; ++i)
                add(i, CubicWeight(centre - static_cast<double>(i)));
        } else if (interpolation == IPL_INTER_SUPER && sourcePerTarget > 1.0) {
            const double from = x * sourcePerTarget;
            const double to = std::min((x + 1) * sourcePerTarget, static_cast<double>(sourceSize));
            for (long i = static_cast<long>(std::floor(from)); i < to; ++i) {
                const double cover = std::min(to, i + 1.0) - std::max(from, static_cast<double>(i));
                if (cover > 0)
                    add(i, cover / (to - from));
            }
        } else {
            const double c = std::clamp(centre, 0.0, static_cast<double>(sourceSize - 1));
            const long base = static_cast<long>(std::floor(c));
            const double frac = c - static_cast<double>(base);
            add(base, 1.0 - frac);
            if (frac > 0)
                add(base + 1, frac);
        }
    }
    taps.first.push_back(static_cast<int>(taps.index.size()));
    return taps;
}

// Samples as floats, looked up rather than converted one by one.
const float* SampleValues()
{
    static const auto* values = [] {
        auto* v = new float[256];
        for (int i = 0; i < 256; ++i)
            v[i] = static_cast<float>(i);
        return v;
    }();
    return values;
}

unsigned char RoundSample(float v)
{
    return static_cast<unsigned char>(static_cast<int>(std::clamp(v, 0.0f, 255.0f) + 0.5f));
}

// sums += w * row, over n samples.
void AddWeighted(float* sums, const float* row, float w, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 w4 = _mm_set1_ps(w);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(sums + i, _mm_add_ps(_mm_loadu_ps(sums + i), _mm_mul_ps(w4, _mm_loadu_ps(row + i))));
#endif
    for (; i < n; ++i)
        sums[i] += w * row[i];
}

// out = the rows weighted and summed, rounded to the nearest sample value and clamped to 0..255.
void SumRows(const float* const* rows, const float* weights, int count, unsigned char* out, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen samples at a time; packing saturates to 0..255.
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
    for (; i + 16 <= n; i += 16) {
        __m128 s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (int t = 0; t < count; ++t) {
            const __m128 w = _mm_set1_ps(weights[t]);
            const float* row = rows[t] + i;
            s0 = _mm_add_ps(s0, _mm_mul_ps(w, _mm_loadu_ps(row)));
            s1 = _mm_add_ps(s1, _mm_mul_ps(w, _mm_loadu_ps(row + 4)));
            s2 = _mm_add_ps(s2, _mm_mul_ps(w, _mm_loadu_ps(row + 8)));
            s3 = _mm_add_ps(s3, _mm_mul_ps(w, _mm_loadu_ps(row + 12)));
        }
        const auto rounded = [&](__m128 v) { return _mm_cvttps_epi32(_mm_add_ps(_mm_max_ps(v, zero), half)); };
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(rounded(s0), rounded(s1)),
                                               _mm_packs_epi32(rounded(s2), rounded(s3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
#endif
    for (; i < n; ++i) {
        float sum = 0;
        for (int t = 0; t < count; ++t)
            sum += weights[t] * rows[t][i];
        out[i] = RoundSample(sum);
    }
}

template <int Channels>
void Nearest(const Plane& from, const IplImageHeader* target, const Taps& columns, const Taps& rows)
{
    for (int y = 0; y < target->height; ++y) {
        const unsigned char* in = from.At(0, rows.index[static_cast<std::size_t>(y)]);
        unsigned char* out = target->data + static_cast<std::int64_t>(Plane{target}.Row(y)) * target->rowStep;
        for (int x = 0; x < target->width; ++x)
            std::memcpy(out + x * Channels, in + columns.index[static_cast<std::size_t>(x)] * Channels, Channels);
    }
}

// One source row filtered across into the target's width.
template <int Channels>
void Across(const unsigned char* in, const Taps& columns, int width, float* out)
{
    const float* value = SampleValues();
    const int* first = columns.first.data();
    const int* index = columns.index.data();
    const float* weight = columns.weight.data();
    for (int x = 0; x < width; ++x) {
        float sums[Channels] = {};
        for (int t = first[x]; t < first[x + 1]; ++t) {
            const unsigned char* p = in + index[t] * Channels;
            for (int c = 0; c < Channels; ++c)
                sums[c] += weight[t] * value[p[c]];
        }
        for (int c = 0; c < Channels; ++c)
            out[x * Channels + c] = sums[c];
    }
}

// Source rows filtered across, kept while the next target rows may use them again (enlarging
// reads each source row for several target rows). A few rows at most: reducing strongly reads
// many rows per target row, each for one or two target rows only.
class AcrossRows {
public:
    AcrossRows(const Plane& from, const Taps& columns, int width)
        : m_from(from), m_columns(columns), m_width(width)
    {
    }
    const float* Row(int index)
    {
        for (Entry& e : m_entries)
            if (e.index == index)
                return e.samples.data();
        Entry* slot = nullptr;
        if (m_entries.size() < static_cast<std::size_t>(kKept)) {
            m_entries.push_back(Entry{-1, std::vector<float>(static_cast<std::size_t>(m_width) * m_from.header->channels)});
            slot = &m_entries.back();
        } else {
            slot = &*std::min_element(m_entries.begin(), m_entries.end(),
                                      [](const Entry& a, const Entry& b) { return a.index < b.index; });
        }
        slot->index = index;
        if (m_from.header->channels == 3)
            Across<3>(m_from.At(0, index), m_columns, m_width, slot->samples.data());
        else
            Across<1>(m_from.At(0, index), m_columns, m_width, slot->samples.data());
        return slot->samples.data();
    }

    // Rows kept; the rows of one target row stay in place while it reads no more than these.
    static constexpr int kKept = 8;

private:
    struct Entry {
        int index;
        std::vector<float> samples;
    };
    const Plane& m_from;
    const Taps& m_columns;
    int m_width;
    std::vector<Entry> m_entries;
};

} // namespace

extern "C" int iplResize(const IplImageHeader* source, IplImageHeader* target, int xDst, int xSrc, int yDst,
                         int ySrc, int interpolation)
{
    if (!Usable(source) || !Usable(target) || source->channels != target->channels || xDst <= 0 || xSrc <= 0
        || yDst <= 0 || ySrc <= 0)
        return -1;
    const Taps columns = AxisTaps(target->width, source->width, static_cast<double>(xSrc) / xDst, interpolation);
    const Taps rows = AxisTaps(target->height, source->height, static_cast<double>(ySrc) / yDst, interpolation);
    const Plane from{source};
    if (interpolation == IPL_INTER_NN) {
        if (source->channels == 3)
            Nearest<3>(from, target, columns, rows);
        else
            Nearest<1>(from, target, columns, rows);
        return 0;
    }
    // Separably: source rows across first, then the target row as the weighted sum of those rows.
    const std::size_t samples = static_cast<std::size_t>(target->width) * source->channels;
    AcrossRows across(from, columns, target->width);
    std::vector<float> sums;
    for (int y = 0; y < target->height; ++y) {
        const int first = rows.first[static_cast<std::size_t>(y)];
        const int count = rows.first[static_cast<std::size_t>(y) + 1] - first;
        unsigned char* out = target->data + static_cast<std::int64_t>(Plane{target}.Row(y)) * target->rowStep;
        if (count <= AcrossRows::kKept) {
            const float* sources[AcrossRows::kKept];
            for (int t = 0; t < count; ++t)
                sources[t] = across.Row(rows.index[static_cast<std::size_t>(first + t)]);
            SumRows(sources, rows.weight.data() + first, count, out, samples);
            continue;
        }
        // More rows than are kept: summed one by one.
        sums.assign(samples, 0.0f);
        for (int t = first; t < first + count; ++t)
            AddWeighted(sums.data(), across.Row(rows.index[static_cast<std::size_t>(t)]),
                        rows.weight[static_cast<std::size_t>(t)], samples);
        const float* summed = sums.data();
        const float unit = 1.0f;
        SumRows(&summed, &unit, 1, out, samples);
    }
    return 0;
}
