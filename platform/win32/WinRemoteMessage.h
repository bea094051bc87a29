// Messages sent to a window of another process of ours. Every process that uses the window system
// claims its window-handle tag in a per-user folder of mode 0700 (a lock file held for the life of
// the process) and listens there on a local socket named after the tag. A sender connects to the
// socket of the handle's tag, checks that the listener runs as the same user, writes one frame and
// waits for the answer; the listener checks the same of the sender and hands the message to its
// GUI thread as a sent message. One connection carries one message; at most eight are served at
// once (the others wait to be accepted), a connection whose header has not come within a second is
// closed (silent connections never hold the channel for long), and once none is left the memory
// their frames took is given back. A start removes the lock files and sockets that ended processes left in the folder
// (a lock nobody holds; the claim files say which machine made them).
//
// A frame, little-endian: target window handle (4 bytes), message (4), wParam (8), dwData (8),
// cbData (4), then cbData bytes (at most 1 MiB). The answer: status (4 bytes, 1 when the window
// procedure ran), result (8).
#pragma once

#include "platform/win32/WinTypes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lwplatform {

inline constexpr std::size_t kMessageFrameHeaderSize = 28;
inline constexpr std::uint32_t kMaxMessageFrameData = 1u << 20;

struct MessageFrame {
    std::uint32_t window = 0;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::uint64_t dwData = 0;
    std::vector<unsigned char> data;
};

// The bytes of a frame; data longer than the cap is not encoded (empty result).
std::vector<unsigned char> EncodeMessageFrame(const MessageFrame& frame);

// Reads one frame from a connected socket, waiting at most until `headerDeadline` for its header
// and until `deadline` for all of it; false on a short, over-long or late frame. No more than the
// header and the data it announces (within the cap) are read; the data's memory grows with the
// bytes received, so a sender that announces much and sends little holds little (after a failure
// `frame.data` holds what arrived).
bool ReadMessageFrame(int fd, std::chrono::steady_clock::time_point headerDeadline,
                      std::chrono::steady_clock::time_point deadline, MessageFrame& frame);
// The same with one deadline for header and data.
bool ReadMessageFrame(int fd, std::chrono::steady_clock::time_point deadline, MessageFrame& frame);

// How long a connection may stay before its frame's header has arrived: a sender writes its whole
// frame at once, so a connection silent for longer holds a served slot for nothing and is closed.
inline constexpr int kMessageHeaderTimeoutMs = 1000;

// Requests on a window of another process that its window system carries out itself (the window
// procedure does not see them): whether the window exists (answer 1), ShowWindow with the command
// in wParam, SetForegroundWindow (each answers what the call returned).
inline constexpr UINT kRemoteProbeWindow = 0x4C570001u;
inline constexpr UINT kRemoteShowWindow = 0x4C570002u;
inline constexpr UINT kRemoteSetForeground = 0x4C570003u;
// How long such a request may take before the other process counts as hung.
inline constexpr int kRemoteRequestTimeoutMs = 5000;

// Whether a message may travel to another process: WM_COPYDATA, whose data is copied, and the
// window requests above.
bool IsRemoteMessage(UINT message);
bool IsRemoteWindowRequest(UINT message);

// Whether the handle names a window of another live process of ours.
bool IsOtherProcessWindow(HWND window);
// Carries out a window request on a window of another process; false when it is not such a window
// or the request was not delivered (process or window gone, another user, time-out).
bool RequestOtherProcessWindow(HWND window, UINT request, WPARAM wParam, LRESULT* result);

// The folder of the message sockets (created 0700; empty when it cannot be made safe).
std::string MessageSocketFolder();

// Sends the message to a window of another process and waits for its answer; without a time-out
// (timeoutMs < 0) it waits until the receiver answers or ends. While the GUI thread waits, messages
// sent to its own windows are delivered. False when it was not delivered (no such process or
// window, another user's socket, refused message, time-out: the last error tells).
bool SendRemoteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs, LRESULT* result);

namespace test {

// Makes the same-user check of both ends of a connection in this process see `uid` as the other
// end's user (a connection of another user, staged without a second user); a negative value
// restores the real credentials.
void FakePeerUid(long long uid);

} // namespace test

namespace detail {

// Hands a message from another process to the GUI thread as a sent message and waits for its
// answer. A message still waiting when the sender has gone (senderGone) is withdrawn. False when
// it was not delivered (withdrawn, or the window no longer exists).
bool DeliverFromOutside(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        const std::function<bool()>& senderGone, LRESULT* result);
// Delivers the messages waiting for the GUI thread (called by it).
void ServeSentMessages();
// Has the GUI thread run the job where it delivers sent messages (from any thread; returns at once).
void QueueGuiJob(std::function<void()> job);
// Readable (an event counter) whenever a message has been queued for the GUI thread; -1 when none
// could be made.
int SentWakeFd();

// Claims a window-handle tag for this process, starting at `preferred`, and starts listening on
// its socket; `preferred` itself when no socket folder can be made (messages from other processes
// then cannot arrive).
WORD ClaimProcessTag(WORD preferred);

} // namespace detail

} // namespace lwplatform
