// The updater the program hands over to for an online update. There is no update server here:
// it reads the hand-off block, checks it (every text slot terminated, the program's process alive,
// a window named) and answers the program's window with command 101 (update cancelled, the program
// carries on). It sends nothing anywhere else. For tests, LW_UPDATER_ANSWER=100 makes it answer
// 100 (update finished) and LW_UPDATER_ANSWER=none makes it end without answering.
// Exit code: 0 after answering (or when told not to), 1 when the block is missing or fails a check.
#include "platform/win32/WinSync.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinUser.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kBlockName = "Lumidarwell-Updater";
constexpr std::size_t kUserSize = 4104;
constexpr std::size_t kHeaderSize = 4; // the attach count before the user area
constexpr std::size_t kSlotSize = 1024;
constexpr std::size_t kWindowOffset = 4096;
constexpr std::size_t kProcessIdOffset = 4100;

// A copy of the block's user area taken under its lock; false when there is no block.
bool ReadBlock(unsigned char* out)
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, kBlockName);
    if (!mapping)
        return false;
    const auto* view = static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, kHeaderSize + kUserSize));
    if (!view) {
        CloseHandle(mapping);
        return false;
    }
    HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, (std::string(kBlockName) + "-Mutex").c_str());
    if (mutex)
        WaitForSingleObject(mutex, 5000);
    std::memcpy(out, view + kHeaderSize, kUserSize);
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return true;
}

bool ProcessAlive(std::uint32_t pid)
{
    return pid != 0 && pid <= 0x7FFFFFFFu && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool BlockIsSound(const unsigned char* block)
{
    for (std::size_t slot = 0; slot < 4; ++slot) {
        if (!std::memchr(block + slot * kSlotSize, 0, kSlotSize))
            return false;
    }
    return lw::LoadLE32(block + kWindowOffset) != 0 && ProcessAlive(lw::LoadLE32(block + kProcessIdOffset));
}

} // namespace

int main()
{
    static unsigned char block[kUserSize];
    if (!ReadBlock(block) || !BlockIsSound(block))
        return 1;
    const char* answer = std::getenv("LW_UPDATER_ANSWER");
    const std::string told = answer ? answer : "";
    if (told == "none")
        return 0;
    COPYDATASTRUCT data{told == "100" ? 100u : 101u, 0, nullptr};
    SendMessageA(lwplatform::WindowFromHandleValue(lw::LoadLE32(block + kWindowOffset)), WM_COPYDATA, 0,
                 reinterpret_cast<LPARAM>(&data));
    return 0;
}
