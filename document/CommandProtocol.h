// The window-message commands that drive a running main window, and the replies it sends back to
// a template-editor host. Each is one WM_COPYDATA message: dwData the number, the payload a fixed
// layout of 8-bit texts (NUL-terminated inside fixed-width fields) and little-endian 32-bit
// integers. This header holds the numbers, the field offsets and sizes, and the encoders and
// decoders both ends use.
//
// Commands (to the main window; wParam 0):
//   1 open, 2 print, 10 skin editor:  +0 path (260)                                   260 bytes
//   3 open and start an assistant:    +0 path (260), +260 int32 assistant number       264 bytes
//   4 DVD-layout alpha picture:       +0 path (260), +260 event name (256)             516 bytes
//   5 DVD-layout background picture:  +0 background path (260), +260 alpha path (260),
//                                     +520 event name (256)                            776 bytes
//   11 template-editor picture:       +0 path (260), +260 uint32 host window,
//                                     +264 int32 left, top, right, bottom              280 bytes
//   12 a file of command 1, 2 or 10 whose name no path field holds:
//                                     +0 uint32 the command it stands for (1, 2, 10),
//                                     +4 uint32 the name's form (NameForm), +8 the name,
//                                     terminated, at most 4096 bytes with it      9 to 4104 bytes
//   100 update finished, 101 update cancelled: any size, nothing read.
// A sender uses 12 only for a name that 1, 2 or 10 cannot carry, so a receiver that does not know
// it still gets every name it knew before.
// Replies (to a template-editor host; wParam the main window):
//   1 selection drawn:  +0 int32 left, top, right, bottom, +16 path (260)              276 bytes
//   3 program closing:  no payload
//   4 window activated, 5 load failed: +0 path (260)                                   260 bytes
#pragma once

#include "libs/GCL/GRect.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LW::Protocol {

// Command numbers.
inline constexpr std::uint32_t kOpen = 1;
inline constexpr std::uint32_t kPrint = 2;
inline constexpr std::uint32_t kAssistant = 3;
inline constexpr std::uint32_t kDvdLayoutAlpha = 4;
inline constexpr std::uint32_t kDvdLayoutBackground = 5;
inline constexpr std::uint32_t kSkinEditor = 10;
inline constexpr std::uint32_t kTemplateEditor = 11;
inline constexpr std::uint32_t kNamedFile = 12;
inline constexpr std::uint32_t kUpdateFinished = 100;
inline constexpr std::uint32_t kUpdateCancelled = 101;

// Reply numbers.
inline constexpr std::uint32_t kReplySelection = 1;
inline constexpr std::uint32_t kReplyClosing = 3;
inline constexpr std::uint32_t kReplyActivated = 4;
inline constexpr std::uint32_t kReplyLoadFailed = 5;

// Field sizes.
inline constexpr std::size_t kPathField = 260;
inline constexpr std::size_t kEventField = 256;
// Command 12's name: the host's longest path with its terminator.
inline constexpr std::size_t kLongNameField = 4096;
inline constexpr std::size_t kNamedFileHeaderSize = 8;

// The forms of command 12's name: a path in Windows form too long for a path field; an absolute
// host path that has no Windows form (a name element with a character Windows names cannot hold,
// bytes that are not UTF-8, a trailing dot or blank); the head of a name too long to be sent,
// which the receiver can only refuse.
enum class NameForm : std::uint32_t { WindowsPath = 0, HostPath = 1, TooLong = 2 };

// Field offsets of the commands.
inline constexpr std::size_t kPathOffset = 0;
inline constexpr std::size_t kAssistantOffset = 260;
inline constexpr std::size_t kAlphaEventOffset = 260;
inline constexpr std::size_t kAlphaPathOffset = 260;
inline constexpr std::size_t kBackgroundEventOffset = 520;
inline constexpr std::size_t kHostWindowOffset = 260;
inline constexpr std::size_t kRectangleOffset = 264;

// Field offsets of reply 1.
inline constexpr std::size_t kSelectionRectOffset = 0;
inline constexpr std::size_t kSelectionPathOffset = 16;

// Payload sizes.
inline constexpr std::size_t kPathPayloadSize = 260;
inline constexpr std::size_t kAssistantPayloadSize = 264;
inline constexpr std::size_t kDvdLayoutAlphaPayloadSize = 516;
inline constexpr std::size_t kDvdLayoutBackgroundPayloadSize = 776;
inline constexpr std::size_t kTemplateEditorPayloadSize = 280;
inline constexpr std::size_t kSelectionReplySize = 276;

// The smallest payload a received command must have to be carried out: its layout's size for the
// commands with a layout (command 12: its header and a terminator), 0 for 100, 101 and numbers
// without meaning.
std::size_t MinimumPayloadSize(std::uint64_t command);

// A command's fields. Which are used depends on the number (see the table above); for command 5
// `path` is the background file and `alphaPath` the alpha file; for command 12 `path` is the name,
// `standsFor` the command it stands for and `nameForm` the name's form.
struct Command {
    std::uint32_t number = 0;
    std::string path;
    std::uint32_t standsFor = 0;
    NameForm nameForm = NameForm::WindowsPath;
    std::string alphaPath;
    std::string eventName;
    std::int32_t assistant = 0;
    std::uint32_t hostWindow = 0;
    GRect rectangle;
};

// The payload of a command with a layout (1, 2, 3, 4, 5, 10, 11, 12); 100, 101 and other numbers
// give an empty payload. Nothing (nullopt) when a text does not fit its field with its terminator,
// or command 12 stands for a command other than 1, 2 and 10 or has a form not listed.
std::optional<std::vector<unsigned char>> EncodeCommand(const Command& command);

// Reads a received command. Nothing when the payload is shorter than the command's layout (or null
// with a non-zero size), or when a text field it uses has no terminator (a text must end inside its
// field; command 12's within the payload and its 4096 bytes). Texts end at their terminator; bytes
// behind the layout are ignored. Command 11's rectangle comes out normalised (left not above
// right, top not above bottom). Command 12 standing for another command than 1, 2 or 10, or with
// a form not listed, gives nothing.
std::optional<Command> DecodeCommand(std::uint64_t number, const void* data, std::size_t size);

// Reply 1: the rectangle and the path. Replies 4 and 5: the path. A path too long for its field
// is cut at a character boundary (replies name the picture the host knows; a cut name is still
// the best it can get).
std::vector<unsigned char> EncodeSelectionReply(const GRect& rectangle, std::string_view path);
std::vector<unsigned char> EncodePathReply(std::string_view path);

// A received reply, for the host's side: nothing when the payload is shorter than its layout or its
// path field has no terminator.
struct Reply {
    std::uint32_t number = 0;
    GRect rectangle;
    std::string path;
};
std::optional<Reply> DecodeReply(std::uint64_t number, const void* data, std::size_t size);

// The text of a field: up to its terminator, or the whole field when it has none.
std::string ReadTextField(const unsigned char* field, std::size_t fieldSize);
// Writes text and its terminator into a zeroed field; false (field untouched) when it does not fit.
bool WriteTextField(unsigned char* field, std::size_t fieldSize, std::string_view text);
// The longest head of text that fits a field with its terminator without cutting a UTF-8
// sequence in two.
std::string_view CutToField(std::string_view text, std::size_t fieldSize);

// Little-endian 32-bit integers.
void PutInt32(unsigned char* p, std::uint32_t value);
std::uint32_t GetInt32(const unsigned char* p);

} // namespace LW::Protocol
