// Selection networks: the comparators of a sorting network for N values (Batcher's odd-even merge
// sort, cut to N), pruned to those that decide the value of rank K (counting from 0). Run on
// vectors of bytes with byte-wise minimum and maximum, a network picks the rank-K byte of N
// vectors in every byte lane at once: over 32-bit pixels, the rank-K value of each colour channel
// of a neighbourhood for 8 (AVX2) or 16 (AVX-512) pixels side by side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <immintrin.h>

#include "effects/PixelPath.h"

namespace ranknet {

struct Pair {
    int a; // takes the smaller value
    int b; // takes the larger value
};

constexpr int PowerOfTwoAbove(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// The odd-even merge sort of the next power of two; comparators reaching beyond N are left out
// (those places would hold values above all others, which no comparator moves).
template <int N>
constexpr int SortPairs(Pair* out)
{
    const int n = PowerOfTwoAbove(N);
    int count = 0;
    for (int p = 1; p < n; p *= 2)
        for (int k = p; k >= 1; k /= 2)
            for (int j = k % p; j + k < n; j += 2 * k)
                for (int i = 0; i < k && i + j + k < n; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < N) {
                        if (out)
                            out[count] = {i + j, i + j + k};
                        ++count;
                    }
    return count;
}

// The comparators that decide rank K, in network order: walking back from the end, a
// comparator is kept when one of its places is still needed, and then both are.
template <int N, int K>
struct Network {
    static constexpr int kAll = SortPairs<N>(nullptr);

    static constexpr std::pair<std::array<Pair, kAll>, int> Prune()
    {
        std::array<Pair, kAll> all{};
        SortPairs<N>(all.data());
        bool needed[N] = {};
        needed[K] = true;
        bool keep[kAll] = {};
        int kept = 0;
        for (int i = kAll - 1; i >= 0; --i) {
            if (!needed[all[i].a] && !needed[all[i].b])
                continue;
            keep[i] = true;
            needed[all[i].a] = needed[all[i].b] = true;
            ++kept;
        }
        std::array<Pair, kAll> out{};
        int at = 0;
        for (int i = 0; i < kAll; ++i)
            if (keep[i])
                out[at++] = all[i];
        return {out, kept};
    }

    static constexpr int kCount = Prune().second;
    static constexpr std::array<Pair, kCount> Pairs()
    {
        std::array<Pair, kCount> p{};
        const auto pruned = Prune().first;
        for (int i = 0; i < kCount; ++i)
            p[i] = pruned[i];
        return p;
    }
    static constexpr std::array<Pair, kCount> kPairs = Pairs();
};

// The whole sorting network of N values.
template <int N>
struct Sorter {
    static constexpr int kCount = SortPairs<N>(nullptr);
    static constexpr std::array<Pair, kCount> Pairs()
    {
        std::array<Pair, kCount> p{};
        SortPairs<N>(p.data());
        return p;
    }
    static constexpr std::array<Pair, kCount> kPairs = Pairs();
};

LW_TARGET_AVX2 inline void Compare(__m256i& a, __m256i& b)
{
    const __m256i lo = _mm256_min_epu8(a, b);
    b = _mm256_max_epu8(a, b);
    a = lo;
}

LW_TARGET_AVX512 inline void Compare(__m512i& a, __m512i& b)
{
    const __m512i lo = _mm512_min_epu8(a, b);
    b = _mm512_max_epu8(a, b);
    a = lo;
}

template <int N, int K, std::size_t... I>
LW_TARGET_AVX2 inline __m256i Run(__m256i (&v)[N], std::index_sequence<I...>)
{
    (Compare(v[Network<N, K>::kPairs[I].a], v[Network<N, K>::kPairs[I].b]), ...);
    return v[K];
}

template <int N, int K, std::size_t... I>
LW_TARGET_AVX512 inline __m512i Run(__m512i (&v)[N], std::index_sequence<I...>)
{
    (Compare(v[Network<N, K>::kPairs[I].a], v[Network<N, K>::kPairs[I].b]), ...);
    return v[K];
}

template <int N, std::size_t... I>
LW_TARGET_AVX512 inline void RunSort(__m512i (&v)[N], std::index_sequence<I...>)
{
    (Compare(v[Sorter<N>::kPairs[I].a], v[Sorter<N>::kPairs[I].b]), ...);
}

// Sorts the N vectors lane by lane: afterwards v[k] holds every lane's rank-k byte.
template <int N>
LW_TARGET_AVX512 inline void Sort(__m512i (&v)[N])
{
    RunSort<N>(v, std::make_index_sequence<Sorter<N>::kCount>());
}

// The rank-K byte of the N vectors in every lane (the vectors are reordered).
template <int N, int K>
LW_TARGET_AVX2 inline __m256i Select(__m256i (&v)[N])
{
    return Run<N, K>(v, std::make_index_sequence<Network<N, K>::kCount>());
}

template <int N, int K>
LW_TARGET_AVX512 inline __m512i Select(__m512i (&v)[N])
{
    return Run<N, K>(v, std::make_index_sequence<Network<N, K>::kCount>());
}

} // namespace ranknet

namespace ranknet {

// The (2R+1) x (2R+1) neighbourhood of the 8 (16) pixels from (x, y) on, as N = (2R+1)^2 vectors:
// vector k holds the pixels at row offset k / (2R+1) - R and column offset k % (2R+1) - R. The
// whole neighbourhood lies within the map. Unrolled, so the vectors stay in registers.
template <int R, int N, std::size_t... K>
LW_TARGET_AVX2 inline void LoadWindow(const std::uint32_t* centre, std::size_t width, __m256i (&v)[N],
                                      std::index_sequence<K...>)
{
    constexpr std::ptrdiff_t side = 2 * R + 1;
    const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(width);
    ((v[K] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
          centre + (static_cast<std::ptrdiff_t>(K) / side - R) * w + (static_cast<std::ptrdiff_t>(K) % side - R)))),
     ...);
}

template <int R, int N, std::size_t... K>
LW_TARGET_AVX512 inline void LoadWindow(const std::uint32_t* centre, std::size_t width, __m512i (&v)[N],
                                        std::index_sequence<K...>)
{
    constexpr std::ptrdiff_t side = 2 * R + 1;
    const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(width);
    ((v[K] = _mm512_loadu_si512(centre + (static_cast<std::ptrdiff_t>(K) / side - R) * w +
                                (static_cast<std::ptrdiff_t>(K) % side - R))),
     ...);
}

template <int R, int N>
LW_TARGET_AVX2 inline void LoadWindow(const std::uint32_t* src, std::size_t width, int x, int y, __m256i (&v)[N])
{
    static_assert(N == (2 * R + 1) * (2 * R + 1));
    LoadWindow<R>(src + static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x), width, v,
                  std::make_index_sequence<N>());
}

template <int R, int N>
LW_TARGET_AVX512 inline void LoadWindow(const std::uint32_t* src, std::size_t width, int x, int y, __m512i (&v)[N])
{
    static_assert(N == (2 * R + 1) * (2 * R + 1));
    LoadWindow<R>(src + static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x), width, v,
                  std::make_index_sequence<N>());
}

} // namespace ranknet
