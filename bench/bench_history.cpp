// The history with a whole-layer backup: Picture::Do, Undo and Redo of an operation that backs up
// one 24-megapixel layer (6000 x 4000, 96 MB) of a 3-layer picture, beside a plain write of the
// same bytes to a new temporary file in the same folder (both sides flush the stream and nothing
// more, and both delete their file). Then the temporary disk held after 50 such actions, with the
// settings' default undo options (size limited to 200 MB) and with the limits off.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "document/Action.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/PicOp.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/UndoOptions.h"
#include "libs/GCL/GTmpFileStream.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr std::int32_t kBytes = kWidth * kHeight * 4;

// Changes a few pixels of layer 1 and backs up the whole layer.
class WholeLayerOp : public LW::PicOp {
public:
    explicit WholeLayerOp(LW::Picture* picture) : PicOp(picture) {}
    bool IsCalcReversible() const override { return false; }
    LW::OperationTarget GetTarget() const override { return LW::TargetLayer; }
    ClipRect GetRect() const override { return ClipRect(GRect(0, 0, kWidth, kHeight)); }
    int GetLayerIndex() const override { return 1; }
    bool BacksUpPixels() const override { return true; }
    bool Do() override
    {
        std::uint32_t* bits = Map().GetBits();
        for (int y = 0; y < kHeight; y += 64)
            bits[static_cast<std::size_t>(y) * kWidth] ^= 0x00FFFFFFu;
        NotifyChanged();
        return true;
    }
    bool Undo() override { return false; }
    bool SaveBackup(GTmpFileStream& s) override
    {
        return s.Write(Map().GetBytes(), kBytes) == kBytes && s.Flush();
    }
    bool RestoreBackup(GTmpFileStream& s) override
    {
        return s.Read(Map().GetBytes(), kBytes) == kBytes;
    }

private:
    PixMapARGB32& Map() { return *picture->GetLayer(1)->GetPixMap(); }
};

std::unique_ptr<LW::Picture> MakePicture(const LW::UndoOptions& options)
{
    auto picture = std::make_unique<LW::Picture>(GSize(kWidth, kHeight));
    for (int i = 0; i < 2; ++i)
        picture->InsertLayer(new LW::Object(GPoint(0, 0), GSize(kWidth, kHeight), picture.get()),
                             -1);
    for (int i = 0; i < picture->GetLayerCount(); ++i) {
        PixMapARGB32* map = picture->GetLayer(i)->GetPixMap();
        std::uint32_t* bits = map->GetBits();
        for (std::size_t k = 0; k < std::size_t(kWidth) * kHeight; ++k)
            bits[k] = static_cast<std::uint32_t>(k * 2654435761u) | 0xFF000000u;
    }
    picture->PushDefaultModalSession();
    picture->SetUndoOptions(options);
    return picture;
}

LW::UndoOptions FewSteps()
{
    LW::UndoOptions o;
    o.limitSteps = true;
    o.maxSteps = 2;
    return o;
}

void BM_PlainWrite(benchmark::State& state)
{
    std::vector<unsigned char> bytes(kBytes, 0x5A);
    for (auto _ : state) {
        GTmpFileStream s;
        if (s.Write(bytes.data(), kBytes) != kBytes || !s.Flush())
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes);
}

void BM_PictureDo(benchmark::State& state)
{
    auto picture = MakePicture(FewSteps());
    for (auto _ : state) {
        if (!picture->Do(new LW::PicOpAction(new WholeLayerOp(picture.get()))))
            state.SkipWithError("Do failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes);
}

void BM_PictureUndo(benchmark::State& state)
{
    auto picture = MakePicture(FewSteps());
    picture->Do(new LW::PicOpAction(new WholeLayerOp(picture.get())));
    for (auto _ : state) {
        if (!picture->Undo())
            state.SkipWithError("Undo failed");
        state.PauseTiming();
        picture->Redo();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes);
}

void BM_PictureRedo(benchmark::State& state)
{
    auto picture = MakePicture(FewSteps());
    picture->Do(new LW::PicOpAction(new WholeLayerOp(picture.get())));
    for (auto _ : state) {
        state.PauseTiming();
        picture->Undo();
        state.ResumeTiming();
        if (!picture->Redo())
            state.SkipWithError("Redo failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes);
}

// Temporary disk held by the history after 50 actions (megabytes, from the backup files' sizes).
void BM_DiskAfter50(benchmark::State& state)
{
    const bool limitsOn = state.range(0) != 0;
    double megabytes = 0;
    int kept = 0;
    for (auto _ : state) {
        auto picture =
            MakePicture(limitsOn ? LW::UndoOptions::SettingsDefaults() : LW::UndoOptions());
        for (int i = 0; i < 50; ++i)
            picture->Do(new LW::PicOpAction(new WholeLayerOp(picture.get())));
        megabytes = double(picture->GetByteCount()) / 1048576.0;
        kept = picture->GetStepCount();
    }
    state.counters["temp_MB"] = megabytes;
    state.counters["actions_kept"] = kept;
}

} // namespace

BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PictureDo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PictureUndo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PictureRedo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiskAfter50)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
