// The vector passes of the soften, written once for any lane width. PixChannelSoften.cpp includes
// this file once per instruction set, inside a namespace of its own, after defining
//   SOFTEN_LANES  the target attribute every function here carries;
//   L             the lane type: D and F (vectors of kD doubles and kF floats), kColumnBlocks,
//                 and the operations used below.
// It relies on ColumnRows, ColumnRowsFast, SoftenExactRow, SoftenSettleByLevels,
// SoftenSettleBlockByRanges, FixSoftenBlock, RowPassScalar and kSoftenRowsAtOnce from the including
// file. No include guard: it is meant to be read twice.

// ---- The column passes -------------------------------------------------------------------------

// The sums of either kind: double, each term added to the sum as the formula does, or float, each
// term fused into it.
struct ColumnsInDouble {
    using V = typename L::D;
    static constexpr int kN = L::kD;
    static constexpr int kBlocks = L::kColumnBlocks;
    SOFTEN_LANES __attribute__((always_inline)) static inline V Zero() { return L::ZeroD(); }
    SOFTEN_LANES __attribute__((always_inline)) static inline V Widen(const unsigned char* p) { return L::WidenD(p); }
    SOFTEN_LANES __attribute__((always_inline)) static inline V Set1(double k) { return L::Set1D(k); }
    SOFTEN_LANES __attribute__((always_inline)) static inline V Add(V acc, V v, V k) { return L::AddD(acc, L::MulD(v, k)); }
    SOFTEN_LANES __attribute__((always_inline)) static inline void Store(double* p, V v) { L::StoreD(p, v); }
};

struct ColumnsInFloat {
    using V = typename L::F;
    static constexpr int kN = L::kF;
    static constexpr int kBlocks = 2;
    SOFTEN_LANES __attribute__((always_inline)) static inline V Zero() { return L::ZeroF(); }
    SOFTEN_LANES __attribute__((always_inline)) static inline V Widen(const unsigned char* p) { return L::WidenF(p); }
    SOFTEN_LANES __attribute__((always_inline)) static inline V Set1(float k) { return L::Set1F(k); }
    SOFTEN_LANES __attribute__((always_inline)) static inline V Add(V acc, V v, V k) { return L::FmaF(v, k, acc); }
    SOFTEN_LANES __attribute__((always_inline)) static inline void Store(float* p, V v) { L::StoreF(p, v); }
};

// The outputs' sums of A vectors of columns from c on. The sums start at +0: every term is >= +0,
// and +0 + a == a, the same value as starting from the first term. With T > 0 the group is a full
// one (see FullColumnGroup): output m sums the rows m..m+T-1 with the weights k[0..T-1], held
// broadcast, and every test of which rows an output takes folds away; with T == 0 they come from j.
template <class Ops, int A, int T, class Job>
SOFTEN_LANES __attribute__((always_inline)) inline void ColumnRow(const Job& j, size_t c, int r,
                                                                  const typename Ops::V* k,
                                                                  typename Ops::V (&acc)[kSoftenRowsAtOnce][A])
{
    const unsigned char* p = j.rows[r] + c;
    typename Ops::V v[A];
    #pragma GCC unroll 8
    for (int a = 0; a < A; ++a)
        v[a] = Ops::Widen(p + Ops::kN * a);
    #pragma GCC unroll 8
    for (int m = 0; m < kSoftenRowsAtOnce; ++m) {
        const unsigned i = static_cast<unsigned>(r - (T > 0 ? m : j.first[m]));
        if (i < static_cast<unsigned>(T > 0 ? T : j.taps[m])) {
            const typename Ops::V km = T > 0 ? k[i] : Ops::Set1(j.weights[m][i]);
            #pragma GCC unroll 8
            for (int a = 0; a < A; ++a)
                acc[m][a] = Ops::Add(acc[m][a], v[a], km);
        }
    }
}

template <class Ops, int A, int T, class Job>
SOFTEN_LANES inline void ColumnBlock(const Job& j, size_t c, const typename Ops::V* k)
{
    typename Ops::V acc[kSoftenRowsAtOnce][A];
    #pragma GCC unroll 8
    for (int m = 0; m < kSoftenRowsAtOnce; ++m)
        #pragma GCC unroll 8
        for (int a = 0; a < A; ++a)
            acc[m][a] = Ops::Zero();
    if constexpr (T > 0) {
        #pragma GCC unroll 64
        for (int r = 0; r < T + kSoftenRowsAtOnce - 1; ++r)
            ColumnRow<Ops, A, T>(j, c, r, k, acc);
    } else {
        for (int r = 0; r < j.count; ++r)
            ColumnRow<Ops, A, T>(j, c, r, k, acc);
    }
    #pragma GCC unroll 8
    for (int m = 0; m < kSoftenRowsAtOnce; ++m)
        if (T > 0 || j.taps[m] > 0)
            #pragma GCC unroll 8
            for (int a = 0; a < A; ++a)
                Ops::Store(j.col[m] + c + Ops::kN * a, acc[m][a]);
}

// The last columns one at a time, in the vector function's own instruction set.
template <class T, class Job>
SOFTEN_LANES void ColumnRest(const Job& j, size_t c, size_t w)
{
    for (int m = 0; m < kSoftenRowsAtOnce; ++m) {
        const unsigned char* const* rows = j.rows + (j.taps[m] > 0 ? j.first[m] : 0);
        for (size_t x = c; x < w && j.taps[m] > 0; ++x) {
            T a = rows[0][x] * j.weights[m][0];
            for (int i = 1; i < j.taps[m]; ++i)
                a += rows[i][x] * j.weights[m][i];
            j.col[m][x] = a;
        }
    }
}

// A group whose kSoftenRowsAtOnce outputs all have T taps, output m from row m on, with one set
// of weights: the rows of the picture away from its top and bottom edges.
template <class Job>
bool FullColumnGroup(const Job& j, int n)
{
    for (int m = 0; m < kSoftenRowsAtOnce; ++m)
        if (j.taps[m] != n || j.first[m] != m || j.weights[m] != j.weights[0])
            return false;
    return j.count == n + kSoftenRowsAtOnce - 1;
}

template <int T, class Job>
bool FullColumnGroup(const Job& j)
{
    return FullColumnGroup(j, T);
}

template <class Ops, int T, class Job>
SOFTEN_LANES inline void ColumnBlocks(const Job& j, size_t w)
{
    typename Ops::V k[T > 0 ? T : 1];
    for (int i = 0; i < T; ++i)
        k[i] = Ops::Set1(j.weights[0][i]);
    constexpr size_t wide = static_cast<size_t>(Ops::kN * Ops::kBlocks);
    size_t c = 0;
    for (; c + wide <= w; c += wide) {
        ColumnBlock<Ops, Ops::kBlocks, T>(j, c, k);
        if (j.ahead)
            j.ahead->Tick();
    }
    for (; c + Ops::kN <= w; c += Ops::kN)
        ColumnBlock<Ops, 1, T>(j, c, k);
}

// A full group of n >= kSoftenRowsAtOnce taps (FullColumnGroup for n): row r adds its tap r - m
// to output m, so the rows kSoftenRowsAtOnce-1 .. n-1 add to every output without a test, and only
// the first and last few rows to some. Each output adds its terms in the order ColumnBlock does.
template <class Ops, int A, class Job>
SOFTEN_LANES inline void FullColumnBlock(const Job& j, size_t c, int n)
{
    constexpr int M = kSoftenRowsAtOnce;
    const auto* k = j.weights[0];
    typename Ops::V acc[M][A];
    #pragma GCC unroll 8
    for (int m = 0; m < M; ++m)
        #pragma GCC unroll 8
        for (int a = 0; a < A; ++a)
            acc[m][a] = Ops::Zero();
    typename Ops::V v[A];
    for (int r = 0; r < n + M - 1; ++r) {
        const unsigned char* p = j.rows[r] + c;
        #pragma GCC unroll 8
        for (int a = 0; a < A; ++a)
            v[a] = Ops::Widen(p + Ops::kN * a);
        if (r >= M - 1 && r < n) {
            #pragma GCC unroll 8
            for (int m = 0; m < M; ++m) {
                const typename Ops::V km = Ops::Set1(k[r - m]);
                #pragma GCC unroll 8
                for (int a = 0; a < A; ++a)
                    acc[m][a] = Ops::Add(acc[m][a], v[a], km);
            }
            continue;
        }
        #pragma GCC unroll 8
        for (int m = 0; m < M; ++m) {
            if (r - m < 0 || r - m >= n)
                continue;
            const typename Ops::V km = Ops::Set1(k[r - m]);
            #pragma GCC unroll 8
            for (int a = 0; a < A; ++a)
                acc[m][a] = Ops::Add(acc[m][a], v[a], km);
        }
    }
    #pragma GCC unroll 8
    for (int m = 0; m < M; ++m)
        #pragma GCC unroll 8
        for (int a = 0; a < A; ++a)
            Ops::Store(j.col[m] + c + Ops::kN * a, acc[m][a]);
}

// The taps of a full group of kSoftenRowsAtOnce or more taps, else 0.
template <class Job>
int FullColumnTaps(const Job& j)
{
    const int n = j.taps[0];
    return n >= kSoftenRowsAtOnce && FullColumnGroup(j, n) ? n : 0;
}

// The full groups of radius 2, the most used radius, have a pass of their own; the other full
// groups one of any number of taps.
template <class Ops, class T, class Job>
SOFTEN_LANES inline void ColumnPass(const Job& j, size_t w)
{
    constexpr int kFullTaps = 5;
    if (FullColumnGroup<kFullTaps>(j)) {
        ColumnBlocks<Ops, kFullTaps>(j, w);
    } else if (const int n = FullColumnTaps(j)) {
        // As many vectors a row as leave room for the sums of all the outputs.
        constexpr int A = L::kF == 16 ? 4 : 2;
        size_t c = 0;
        for (; c + static_cast<size_t>(Ops::kN * A) <= w; c += static_cast<size_t>(Ops::kN * A)) {
            FullColumnBlock<Ops, A>(j, c, n);
            if (j.ahead)
                j.ahead->Tick();
        }
        for (; c + Ops::kN <= w; c += Ops::kN)
            FullColumnBlock<Ops, 1>(j, c, n);
    } else {
        ColumnBlocks<Ops, 0>(j, w);
    }
    const size_t vectors = w / Ops::kN * Ops::kN;
    ColumnRest<T>(j, vectors, w);
}

SOFTEN_LANES void ColumnRowsPassD(const ColumnRows& j, size_t w)
{
    ColumnPass<ColumnsInDouble, double>(j, w);
}

SOFTEN_LANES void ColumnRowsPassF(const ColumnRowsFast& j, size_t w)
{
    ColumnPass<ColumnsInFloat, float>(j, w);
}

// ---- The exact passes in double ----------------------------------------------------------------

SOFTEN_LANES void RowPassD(const double* pad, const double* k, int taps, double s2v, int width, unsigned char* out)
{
    if (!(s2v > 0.001)) {
        std::memset(out, 0, static_cast<size_t>(width));
        return;
    }
    const typename L::D s2 = L::Set1D(s2v);
    const typename L::D inv = L::Set1D(1.0 / s2v);
    constexpr int step = 4 * L::kD;
    int x = 0;
    for (; x + step <= width; x += step) {
        const double* p = pad + x;
        typename L::D kt = L::Set1D(k[0]);
        typename L::D a[4];
        #pragma GCC unroll 4
        for (int v = 0; v < 4; ++v)
            a[v] = L::MulD(L::LoadD(p + L::kD * v), kt);
        for (int t = 1; t < taps; ++t) {
            kt = L::Set1D(k[t]);
            #pragma GCC unroll 4
            for (int v = 0; v < 4; ++v)
                a[v] = L::AddD(a[v], L::MulD(L::LoadD(p + t + L::kD * v), kt));
        }
        L::QuotientBytes(a, inv, s2, out + x);
    }
    // The scalar rest is compiled without AVX: clear the vector registers' upper halves first.
    _mm256_zeroupper();
    RowPassScalar(pad + x, k, taps, s2v, width - x, out + x);
}

// ---- The approximation in float ----------------------------------------------------------------

// B outputs from pad + x: their bytes stored, the lanes whose quotient lies too near a whole
// number to be sure of its truncation returned as bits. The `taps` weights are k, or with T > 0
// (then taps == T) the T vectors kv, k's weights broadcast.
template <int B, int T>
SOFTEN_LANES inline std::uint64_t RowBlockFast(const float* p, const float* k, const typename L::F* kv, int taps,
                                               typename L::F bound, unsigned char* out)
{
    constexpr int V = B / L::kF;
    typename L::F a[V];
    typename L::F kt = T > 0 ? kv[0] : L::Set1F(k[0]);
    #pragma GCC unroll 8
    for (int v = 0; v < V; ++v)
        a[v] = L::MulF(L::LoadF(p + L::kF * v), kt);
    #pragma GCC unroll 64
    for (int t = 1; t < (T > 0 ? T : taps); ++t) {
        kt = T > 0 ? kv[t] : L::Set1F(k[t]);
        #pragma GCC unroll 8
        for (int v = 0; v < V; ++v)
            a[v] = L::FmaF(L::LoadF(p + t + L::kF * v), kt, a[v]);
    }
    std::uint64_t near = 0;
    #pragma GCC unroll 8
    for (int v = 0; v < V; ++v)
        near |= static_cast<std::uint64_t>(L::TruncBytes(a[v], bound, out + L::kF * v)) << (L::kF * v);
    return near;
}

// An output row from the padded float column sums; lanes the approximation cannot decide are
// settled by FixSoftenBlock from the source samples. T as for RowBlockFast.
template <int T>
SOFTEN_LANES void RowPassFTaps(const float* pad, const float* k, int taps, float boundv, int width,
                               unsigned char* out, const SoftenExactRow& e)
{
    const typename L::F bound = L::Set1F(boundv);
    typename L::F kv[T > 0 ? T : 1];
    for (int t = 0; t < T; ++t)
        kv[t] = L::Set1F(k[t]);
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        if (e.ahead)
            e.ahead->Tick();
        if (std::uint64_t near = RowBlockFast<64, T>(pad + x, k, kv, taps, bound, out + x)) {
            // A few lanes in doubt among lanes the float sums settled (noise, edges): summing them
            // costs less than looking for flat windows and levels around them.
            if (__builtin_popcountll(near) <= kSoftenFewLanes) {
                for (int b = 0; b < 64; b += 16)
                    if (const unsigned bits = static_cast<unsigned>(near >> b) & 0xFFFFu)
                        SumSoftenLanesExactly(e, x + b, bits, out + x + b);
                continue;
            }
            // Windows of one or two levels first: in smooth gradients they are most of the lanes
            // the float sums leave in doubt.
            if (e.rangeLo) {
                near &= ~SoftenSettleBlockByRanges(e, x, near, out + x);
                if (near == 0)
                    continue;
            } else if (e.levels && e.radius <= kSoftenLevelsMaxRadius) {
                std::uint64_t flat = 0;
                const std::uint64_t settled = SoftenSettleByLevels(e, x, out + x, flat);
                e.flat->flatLanes += __builtin_popcountll(flat & near);
                e.flat->stepLanes += __builtin_popcountll(settled & ~flat & near);
                near &= ~settled;
                if (near == 0)
                    continue;
            }
            FixSoftenBlock(e, x, 64, near, out + x);
        }
    }
    for (; x + 16 <= width; x += 16)
        if (const std::uint64_t near = RowBlockFast<16, T>(pad + x, k, kv, taps, bound, out + x))
            FixSoftenBlock(e, x, 16, near, out + x);
    if (x < width)
        FixSoftenBlock(e, x, width - x, (std::uint64_t{1} << (width - x)) - 1, out + x);
}

// Radius 2, the most used radius, has a pass of its own.
SOFTEN_LANES void RowPassF(const float* pad, const float* k, int taps, float boundv, int width, unsigned char* out,
                           const SoftenExactRow& e)
{
    if (taps == 5)
        RowPassFTaps<5>(pad, k, taps, boundv, width, out, e);
    else
        RowPassFTaps<0>(pad, k, taps, boundv, width, out, e);
}
