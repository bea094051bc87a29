// The shell's file operation on many files beside the system's own tools: copying 1,000 files
// (2 GB in all) beside `cp -a`, moving them to another file system (/dev/shm) beside `mv`, moving
// 1,000 small files within one file system beside `mv`, and deleting 1,000 files to the trash
// beside trash-cli's `trash-put`. The total size can be made
// smaller for a quick run with LW_BENCH_FILEOPS_MB (megabytes in all).
#include "bench/BenchSupport.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinFileOperation.h"
#include "platform/win32/WinPath.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace bench;

// Times bulk copying, moving and deleting through SHFileOperationA against shell tools. In each
// benchmark, argument 0 selects FileOpsRun and argument 1 the tool, and both work on files made by
// FileOpsFill. A steady clock is started just before the operation and read just after it, and
// that span is handed over as the iteration time, so filling and cleaning up do not count. The
// moves and the delete use up their source, which is therefore filled again in each iteration.
constexpr int kFileOpsCount = 1000;

// The size of one file, rounded down: the default 2048 MB gives 2,147,483,648 / 1000 = 2,147,483
// bytes. Text that is not a number reads as 0 and is raised to 1 MB, or 1,048 bytes a file, so the
// size is never zero or negative.
std::size_t FileOpsBytesEach()
{
    long long megabytes = 2048;
    if (const char* text = std::getenv("LW_BENCH_FILEOPS_MB"))
        megabytes = std::max(1LL, std::atoll(text));
    return static_cast<std::size_t>(megabytes) * 1024 * 1024 / kFileOpsCount;
}

void FileOpsFill(const std::string& folder, std::size_t bytesEach)
{
    std::filesystem::create_directories(folder);
    std::string block(bytesEach, '\0');
    // The product alone would repeat every 256 bytes; the shifted term changes every 128 bytes and
    // breaks that up. The block starts 0, 131, 6.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 131) ^ (i >> 7));
    // Each stream is a temporary, so the file is flushed and closed before the next one is opened.
    for (int i = 0; i < kFileOpsCount; ++i)
        std::ofstream(folder + "/f" + std::to_string(i) + ".jpg", std::ios::binary) << block;
}

int FileOpsRun(UINT func, const std::string& sourceFolder, const std::string& destination, WORD flags)
{
    std::string list;
    // The shell expects a list in which each path ends in a null and one more null ends the list:
    // "a\0b\0\0". Reading the folder is part of the measured time, as the tools also have to find
    // their files.
    for (const auto& entry : std::filesystem::directory_iterator(sourceFolder))
        list += lwplatform::FromHostPath(entry.path().string()) + '\0';
    list += '\0';
    // The destination is a list of the same form: the null added here and the one from c_str() end
    // it. With no destination, as for a delete, the list is empty.
    const std::string to = destination.empty() ? std::string(1, '\0') : lwplatform::FromHostPath(destination) + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = func;
    op.pFrom = list.c_str();
    op.pTo = to.c_str();
    // Without this flag the operation could stop to ask a question and wait for an answer.
    op.fFlags = flags | FOF_NOCONFIRMATION;
    return SHFileOperationA(&op);
}

double FileOpsSeconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Copies the files into a fresh folder: by the file operation (0) or by `cp -a` (1).
void BM_FileOpsCopy(benchmark::State& state)
{
    TempFolder temp("fileops-copy");
    const std::size_t each = FileOpsBytesEach();
    FileOpsFill(temp.Host() + "/src", each);
    int round = 0;
    for (auto _ : state) {
        // A new folder name for each round, so no copy meets files of the same name.
        const std::string dest = temp.Host() + "/dst" + std::to_string(round++);
        std::filesystem::create_directories(dest);
        const auto start = std::chrono::steady_clock::now();
        if (state.range(0) == 0)
            FileOpsRun(FO_COPY, temp.Host() + "/src", dest, 0);
        else
            RunTool({"/bin/sh", "-c", "cp -a \"$0\"/. \"$1\"/", temp.Host() + "/src", dest});
        state.SetIterationTime(FileOpsSeconds(start));
        std::filesystem::remove_all(dest);
    }
    // Total bytes over the iterations, from which the library works out a rate.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileOpsCount *
                            static_cast<std::int64_t>(each));
    state.SetLabel(state.range(0) == 0 ? "file operation" : "cp -a");
}

// Moves the files to /dev/shm: by the file operation (0) or by `mv` (1).
void BM_FileOpsMoveAcross(benchmark::State& state)
{
    struct stat tmpStat, shmStat;
    // On a single file system a move is just a rename and no data is copied, so the comparison
    // would mean nothing; equal device numbers therefore skip the benchmark.
    if (stat("/tmp", &tmpStat) != 0 || stat("/dev/shm", &shmStat) != 0 || tmpStat.st_dev == shmStat.st_dev) {
        state.SkipWithError("/dev/shm is not another file system");
        return;
    }
    TempFolder temp("fileops-move");
    const std::string shm = lwplatform::ClaimPrivateFolder("/dev/shm/lw-bench-fileops");
    const std::size_t each = FileOpsBytesEach();
    for (auto _ : state) {
        // The iteration time is set by hand below; the pause keeps the filling out of the CPU time
        // that the library measures itself.
        state.PauseTiming();
        FileOpsFill(temp.Host() + "/src", each);
        std::filesystem::create_directories(shm + "/dst");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (state.range(0) == 0)
            FileOpsRun(FO_MOVE, temp.Host() + "/src", shm + "/dst", 0);
        else
            RunTool({"/bin/sh", "-c", "mv \"$0\"/* \"$1\"/", temp.Host() + "/src", shm + "/dst"});
        state.SetIterationTime(FileOpsSeconds(start));
        std::filesystem::remove_all(shm + "/dst");
        std::filesystem::remove_all(temp.Host() + "/src");
    }
    // This folder is not held by a TempFolder, so it is removed by hand.
    std::filesystem::remove_all(shm);
    state.SetLabel(state.range(0) == 0 ? "file operation" : "mv");
}

// Moves 1,000 small files into another folder of the same file system (renames): by the file
// operation (0) or by `mv` (1).
void BM_FileOpsMoveWithin(benchmark::State& state)
{
    TempFolder temp("fileops-rename");
    for (auto _ : state) {
        state.PauseTiming();
        // Small files are enough, since a rename does not touch their contents. The size setting
        // from the environment has no effect here.
        FileOpsFill(temp.Host() + "/src", 4096);
        std::filesystem::create_directories(temp.Host() + "/dst");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (state.range(0) == 0)
            FileOpsRun(FO_MOVE, temp.Host() + "/src", temp.Host() + "/dst", 0);
        else
            RunTool({"/bin/sh", "-c", "mv \"$0\"/* \"$1\"/", temp.Host() + "/src", temp.Host() + "/dst"});
        state.SetIterationTime(FileOpsSeconds(start));
        std::filesystem::remove_all(temp.Host() + "/dst");
        std::filesystem::remove_all(temp.Host() + "/src");
    }
    state.SetLabel(state.range(0) == 0 ? "file operation" : "mv");
}

// Deletes 1,000 small files to the trash: by the file operation (0) or by `trash-put` (1).
void BM_FileOpsDeleteToTrash(benchmark::State& state)
{
    if (state.range(0) == 1 && !HaveTool("/usr/bin/trash-put")) {
        state.SkipWithError("trash-put is not installed");
        return;
    }
    TempFolder temp("fileops-trash");
    // Moves the trash into the temporary folder, away from the user's own. The 1 replaces any
    // value already set.
    setenv("XDG_DATA_HOME", (temp.Host() + "/data").c_str(), 1);
    for (auto _ : state) {
        FileOpsFill(temp.Host() + "/src", 4096);
        const auto start = std::chrono::steady_clock::now();
        if (state.range(0) == 0)
            FileOpsRun(FO_DELETE, temp.Host() + "/src", std::string(), FOF_ALLOWUNDO);
        else
            RunTool({"/bin/sh", "-c", "XDG_DATA_HOME=\"$1\" trash-put \"$0\"/*", temp.Host() + "/src",
                     temp.Host() + "/data"});
        state.SetIterationTime(FileOpsSeconds(start));
        // Emptying the trash each time keeps the next round from meeting trashed files of the same
        // names.
        std::filesystem::remove_all(temp.Host() + "/data");
        std::filesystem::remove_all(temp.Host() + "/src");
    }
    state.SetLabel(state.range(0) == 0 ? "file operation" : "trash-put");
}

} // namespace

// Each benchmark is registered twice, once per argument, with a fixed two iterations. Manual time
// makes the library report the spans passed to SetIterationTime.
BENCHMARK(BM_FileOpsCopy)->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileOpsMoveAcross)->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileOpsMoveWithin)->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileOpsDeleteToTrash)->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
