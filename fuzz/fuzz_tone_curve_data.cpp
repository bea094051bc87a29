// The tone curve's "Data" parameter on arbitrary bytes, as a parameter set from a script or a
// preset brings it: the effect takes the sound curve records in front and keeps its state for the
// rest; whatever it took must apply, and what it gives back must read the same. The first byte
// chooses the mode, the rest is the data; the channels are also read straight from the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/FxToneCurve.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GParamSet.h"

namespace {

bool SameCurves(const ToneCurveParams& a, const ToneCurveParams& b)
{
    for (int c = 0; c < 4; ++c)
        if (std::memcmp(a.curves[c].Table(), b.curves[c].Table(), 256) != 0 ||
            !(a.curves[c].Points() == b.curves[c].Points()))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    SetPixelThreadCount(1);
    FxToneCurve fx;
    GParamSet set;
    set.SetInt("Mode", data[0]);
    set.SetUCharArray("Data", data + 1, static_cast<int>(size - 1));
    fx.SetParams(set);
    const ToneCurveParams taken = fx.Values();
    for (const CurveChannel& c : taken.curves) {
        if (c.Points().size() < 2 || c.Points().size() > 20)
            std::abort();
        for (const GPoint& p : c.Points())
            if (p.x < 0 || p.x > 255 || p.y < 0 || p.y > 255)
                std::abort();
    }
    PixMapARGB32 src(GSize(16, 4)), dst(GSize(16, 4));
    for (int i = 0; i < 64; ++i)
        src.GetBits()[i] = 0x01030507u * static_cast<std::uint32_t>(i);
    if (!fx.Apply(GRect(0, 0, 16, 4), dst, src, nullptr))
        std::abort();
    GParamSet out;
    fx.GetParams(out);
    FxToneCurve back;
    back.SetParams(out);
    if (!SameCurves(back.Values(), taken))
        std::abort();

    // The channels one after another straight from the bytes; a rebuild of what was read stays
    // inside the table.
    GMemStream stream(data + 1, static_cast<std::int32_t>(size - 1));
    CurveChannel channel;
    while (channel.Read(stream)) {
        channel.RebuildTable(CurveChannel::kSmooth);
        channel.RebuildTable(CurveChannel::kStraight);
        channel.Smooth();
    }
    return 0;
}
