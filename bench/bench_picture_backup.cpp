// The whole-picture backup of the operations that change every layer (Picture::SaveBackup into a
// temporary file, Picture::RestoreBackup from it) of a 24-megapixel picture of three layers
// (6000 x 4000 each, with the selection 312 MB), beside a plain write and read of the same number
// of bytes, from and to buffers of the same sizes, to and from a temporary file in the same folder.
// Each side flushes after writing and nothing more; the files are deleted with their streams.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GTmpFileStream.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr std::int64_t kLayerBytes = std::int64_t(kWidth) * kHeight * 4;

std::unique_ptr<LW::Picture> MakePicture()
{
    auto picture = std::make_unique<LW::Picture>(GSize(kWidth, kHeight));
    for (int i = 0; i < 2; ++i)
        picture->InsertLayer(new LW::Object(GPoint(0, 0), GSize(kWidth, kHeight), picture.get()), -1);
    for (int i = 0; i < picture->GetLayerCount(); ++i) {
        std::uint32_t* bits = picture->GetLayer(i)->GetPixMap()->GetBits();
        for (std::size_t k = 0; k < std::size_t(kWidth) * kHeight; ++k)
            bits[k] = static_cast<std::uint32_t>(k * 2654435761u) | 0xFF000000u;
    }
    return picture;
}

// The bytes a backup holds: the samples of the selection and the pixels of every layer.
constexpr std::int64_t kBackupBytes = std::int64_t(kWidth) * kHeight + 3 * kLayerBytes;

void BM_SaveBackup(benchmark::State& state)
{
    auto picture = MakePicture();
    for (auto _ : state) {
        GTmpFileStream s;
        if (!picture->SaveBackup(s) || !s.Flush())
            state.SkipWithError("backup failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBackupBytes);
}

void BM_RestoreBackup(benchmark::State& state)
{
    auto picture = MakePicture();
    GTmpFileStream s;
    if (!picture->SaveBackup(s) || !s.Flush())
        state.SkipWithError("backup failed");
    for (auto _ : state) {
        if (!s.Seek(0, 0) || !picture->RestoreBackup(s))
            state.SkipWithError("restore failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBackupBytes);
}

// The same bytes, from four buffers of their own as the picture's maps are (one buffer written
// three times copies faster than three distinct ones), in four plain transfers.
struct PlainBuffers {
    std::vector<unsigned char> selection = std::vector<unsigned char>(std::size_t(kWidth) * kHeight, 0x11);
    std::vector<std::vector<unsigned char>> layers = std::vector<std::vector<unsigned char>>(
        3, std::vector<unsigned char>(static_cast<std::size_t>(kLayerBytes), 0x5A));

    bool Write(GStream& s)
    {
        bool ok = s.Write(selection.data(), kWidth * kHeight) == kWidth * kHeight;
        for (auto& layer : layers)
            ok = ok && s.Write(layer.data(), std::int32_t(kLayerBytes)) == kLayerBytes;
        return ok;
    }
    bool Read(GStream& s)
    {
        bool ok = s.Read(selection.data(), kWidth * kHeight) == kWidth * kHeight;
        for (auto& layer : layers)
            ok = ok && s.Read(layer.data(), std::int32_t(kLayerBytes)) == kLayerBytes;
        return ok;
    }
};

void BM_PlainWrite(benchmark::State& state)
{
    PlainBuffers buffers;
    for (auto _ : state) {
        GTmpFileStream s;
        if (!buffers.Write(s) || !s.Flush())
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBackupBytes);
}

void BM_PlainRead(benchmark::State& state)
{
    PlainBuffers buffers;
    GTmpFileStream s;
    if (!buffers.Write(s) || !s.Flush())
        state.SkipWithError("write failed");
    for (auto _ : state) {
        if (!s.Seek(0, 0) || !buffers.Read(s))
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBackupBytes);
}

} // namespace

BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveBackup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RestoreBackup)->Unit(benchmark::kMillisecond)->UseRealTime();
