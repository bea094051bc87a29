// The vector units each side of a benchmark runs on, written into the program's JSON report
// ("context": vector_ours, vector_opencv, vector_vips, vector_magick), so that bench/compare.py
// can name them beside its figures. Included by BenchSupport.h: every program that times a peer
// reports them.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "effects/NeighbourKernels.h"
#include "effects/PixelPath.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core/utility.hpp>
#endif
#ifdef LW_HAVE_VIPS
extern "C" int vips_vector_isenabled(void);
#endif

namespace bench {

// Ours: the widest path of the hand-written kernels and the instruction set the kernels written
// once for every width were dispatched to.
inline std::string OurVectorUnits()
{
    const char* path = "portable";
    switch (ActivePixelPath()) {
    case PixelPath::Avx512: path = "AVX-512"; break;
    case PixelPath::Avx2: path = "AVX2"; break;
    case PixelPath::Scalar: break;
    }
    const std::string unit = nbkernels::KernelUnitName();
    const std::string once = unit == "AVX3" ? "AVX-512" : unit == "EMU128" ? "portable" : unit;
    return std::string(path) + " (per-width kernels), " + once + " (one-source kernels)";
}

#ifdef LW_HAVE_OPENCV
// OpenCV: the widest of the instruction sets its build dispatches to (or has for a baseline) that
// it enables on this processor.
inline std::string OpenCVVectorUnit()
{
    std::string built;
    std::istringstream info(cv::getBuildInformation());
    for (std::string line; std::getline(info, line);)
        if (line.find("Baseline:") != std::string::npos || line.find("Dispatched code generation:") != std::string::npos)
            built += " " + line.substr(line.find(':') + 1) + " ";
    const struct {
        const char* name;
        int feature;
    } widest[] = {{"AVX512_ICL", CV_CPU_AVX512_ICL}, {"AVX512_SKX", CV_CPU_AVX512_SKX}, {"AVX2", CV_CPU_AVX2},
                  {"AVX", CV_CPU_AVX},               {"SSE4_2", CV_CPU_SSE4_2},         {"SSE4_1", CV_CPU_SSE4_1},
                  {"SSE2", CV_CPU_SSE2}};
    for (const auto& w : widest)
        if (built.find(std::string(" ") + w.name + " ") != std::string::npos && cv::checkHardwareSupport(w.feature))
            return w.name;
    return "portable";
}
#endif

inline bool NoteVectorUnits()
{
    benchmark::AddCustomContext("vector_ours", OurVectorUnits());
#ifdef LW_HAVE_OPENCV
    benchmark::AddCustomContext("vector_opencv", OpenCVVectorUnit());
#endif
#ifdef LW_HAVE_VIPS
    benchmark::AddCustomContext("vector_vips", vips_vector_isenabled() ? "its vector paths on" : "portable");
#endif
#ifdef LW_HAVE_MAGICK
    benchmark::AddCustomContext("vector_magick", "no vector dispatch of its own");
#endif
    return true;
}

// Noted once per program, before its benchmarks run.
inline const bool kVectorUnitsNoted = NoteVectorUnits();

} // namespace bench
