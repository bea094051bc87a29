// Frames of messages from other processes: arbitrary bytes arrive on a local socket and are read
// as one frame (header, announced size, data); a frame that is read must encode back to the same
// bytes.
#include "platform/win32/WinRemoteMessage.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    const ssize_t written = size ? write(fds[0], data, size) : 0;
    close(fds[0]);
    lwplatform::MessageFrame frame;
    const bool ok =
        written == static_cast<ssize_t>(size) &&
        lwplatform::ReadMessageFrame(fds[1], std::chrono::steady_clock::now() + std::chrono::seconds(1), frame);
    close(fds[1]);
    if (!ok)
        return 0;
    if (frame.data.size() > lwplatform::kMaxMessageFrameData)
        std::abort();
    const std::vector<unsigned char> again = lwplatform::EncodeMessageFrame(frame);
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0)
        std::abort();
    return 0;
}
