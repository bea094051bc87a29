// The free-rotation dialog's live preview: one redraw (layout and every row) of a two-layer
// 24-megapixel picture turned by 13 degrees into a 600 x 500 preview, on one thread, beside
// OpenCV warpAffine with nearest-neighbour sampling making the same 600 x 500 view of each layer
// through the same inverse mapping. The peer reports ours/peer (below 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/RotatePreview.h"
#include "bench/BenchPicture.h"
#include "bench/BenchSupport.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench::OurSeconds;
using bench::ReportRatio;

constexpr int kW = 6000;
constexpr int kH = 4000;
constexpr int kPreviewW = 600;
constexpr int kPreviewH = 500;
constexpr double kAngle = 13.0 * 3.14159265358979323846 / 180.0;

// The background and a second layer over the whole picture, both photo-like.
LW::Picture& TwoLayerPicture()
{
    static const std::unique_ptr<LW::Picture> picture = [] {
        const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kW, kH);
        const std::vector<std::uint32_t> turned = bench::TurnedPixels(pixels);
        return bench::MakePicture(kW, kH, pixels, &turned);
    }();
    return *picture;
}

RotatePreviewState PreviewState()
{
    RotatePreviewState state;
    state.picture = &TwoLayerPicture();
    state.angle = kAngle;
    state.background = 0xEBECEE;
    state.shadow = 0xA0A0A0;
    state.highlight = 0xFFFFFF;
    state.crop = true;
    return state;
}

void BM_RotatePreview(benchmark::State& state)
{
    RotatePreviewState preview = PreviewState();
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(kPreviewW) * kPreviewH);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < kPreviewH; ++r) {
            if (r == 0)
                RotatePreviewLayout(preview, kPreviewW, kPreviewH);
            RotatePreviewRow(preview, r, kPreviewW, rows.data() + static_cast<std::size_t>(r) * kPreviewW);
        }
        benchmark::DoNotOptimize(rows.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    OurSeconds()["1"] = total / runs;
    state.counters["threads"] = 1;
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCV_WarpAffineNearest(benchmark::State& state)
{
    cv::setNumThreads(1);
    RotatePreviewState preview = PreviewState();
    RotatePreviewLayout(preview, kPreviewW, kPreviewH);
    // The preview's inverse mapping as a matrix from preview pixels to picture pixels.
    const double det = preview.e1x * preview.e2y - preview.e1y * preview.e2x;
    cv::Mat m(2, 3, CV_64F);
    m.at<double>(0, 0) = kW * preview.e2y / det;
    m.at<double>(0, 1) = -kW * preview.e2x / det;
    m.at<double>(0, 2) = kW * (preview.ay * preview.e2x - preview.ax * preview.e2y) / det;
    m.at<double>(1, 0) = -kH * preview.e1y / det;
    m.at<double>(1, 1) = kH * preview.e1x / det;
    m.at<double>(1, 2) = kH * (preview.ax * preview.e1y - preview.ay * preview.e1x) / det;
    const LW::Picture& picture = TwoLayerPicture();
    const cv::Mat layers[2] = {
        cv::Mat(kH, kW, CV_8UC4, picture.GetLayer(0)->GetPixMap()->GetBits()),
        cv::Mat(kH, kW, CV_8UC4, picture.GetLayer(1)->GetPixMap()->GetBits()),
    };
    cv::Mat out[2] = {cv::Mat(kPreviewH, kPreviewW, CV_8UC4), cv::Mat(kPreviewH, kPreviewW, CV_8UC4)};
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 2; ++i)
            cv::warpAffine(layers[i], out[i], m, out[i].size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                           cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
        benchmark::DoNotOptimize(out[1].data);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    ReportRatio(state, "1", total / runs, 1);
}
#endif

} // namespace

BENCHMARK(BM_RotatePreview)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV_WarpAffineNearest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
#endif
