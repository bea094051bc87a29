// Pictures opened for outside editors: the skin editor's picture (kind 3) and the template
// editor's (kind 4). A template-editor host hears, by WM_COPYDATA to its window, which rectangle
// the user selects (code 1) and when the picture's window becomes active (code 4). Both name
// themselves by their file name, as every picture does.
#pragma once

#include "document/CommandProtocol.h"
#include "document/Picture.h"
#include "platform/win32/WinTypes.h"

namespace LW {

class GcEditorPicture : public Picture {
public:
    explicit GcEditorPicture(const GSize& size) : Picture(size) {}
    std::uint8_t GetKind() const override { return 3; }
};

class TemplateEditorPicture : public Picture {
public:
    // Codes (dwData) of the messages to the host, and the field the file name is sent in.
    static constexpr ULONG_PTR kSelectionCode = Protocol::kReplySelection;
    static constexpr ULONG_PTR kActivatedCode = Protocol::kReplyActivated;
    static constexpr ULONG_PTR kClosingCode = Protocol::kReplyClosing;
    static constexpr std::size_t kFileNameField = Protocol::kPathField;
    // How long a host may take to answer before it counts as gone.
    static constexpr UINT kHostTimeoutMs = 5000;

    explicit TemplateEditorPicture(const GSize& size) : Picture(size) {}
    std::uint8_t GetKind() const override { return 4; }

    void SetHostWindow(HWND window) { hostWindow = window; }
    HWND GetHostWindow() const { return hostWindow; }

    // The rectangle (left, top, right, bottom as little-endian int32) and the file name: 276
    // bytes. Returns the host's answer.
    int SendSelection(const GRect& r);
    // The file name: 260 bytes. Returns the host's answer.
    int SendActivated();
    // No payload: the program ends. Returns the host's answer.
    int SendClosing() { return SendToHost(kClosingCode, nullptr, 0); }

private:
    // Sends the bytes with the code to the host with the main window as sender; the host's
    // answer, or 0 when there is no such window or it has not answered in time.
    int SendToHost(ULONG_PTR code, const unsigned char* bytes, DWORD size);

    HWND hostWindow = nullptr;
};

} // namespace LW
